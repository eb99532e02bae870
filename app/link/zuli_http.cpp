/*
 * Sends the suite link's requests to one base URL and turns each reply into a status and body, or
 * none. The get overloads and postJson cap the time limit, build on request() and await finish(),
 * which owns the reply, times it and counts it in pending_.
 */
#include "link/zuli_http.h"

#include "api/transfer.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>
#include <memory>

ZuliHttp::ZuliHttp(QNetworkAccessManager* client, QString baseUrl, QList<QSslCertificate> extraCa, QObject* parent)
    : QObject(parent), client_(client), baseUrl_(std::move(baseUrl)), extraCa_(std::move(extraCa)) {
  // A base ending in "/api//" is cut to "/api"; url("v1") and url("/v1") then both end in
  // "/api/v1".
  while (baseUrl_.endsWith(QLatin1Char('/')))
    baseUrl_.chop(1);
}

QUrl ZuliHttp::url(const QString& path) const {
  return QUrl(baseUrl_ + (path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + path);
}

QNetworkRequest ZuliHttp::request(const QString& path, int limitMs) const {
  QNetworkRequest req(url(path));
  // The client's cookie jar holds nothing the suite link may send, and keeps nothing it answers.
  req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  req.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // This timeout starts again whenever bytes move, so a slow trickle passes it; the timer in
  // finish() bounds the whole. A limit of 0 turns this one off but makes that timer fire at once.
  req.setTransferTimeout(limitMs);
  if (!extraCa_.isEmpty()) {
    // The extra CA is trusted in addition to the system's; verification stays on.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(extraCa_);
    req.setSslConfiguration(tls);
  }
  return req;
}

QCoro::Task<std::optional<ZuliAnswer>> ZuliHttp::get(QString path, int limitMs) {
  if (!client_)
    co_return std::nullopt;
  const int ms = limit(limitMs);
  co_return co_await finish(client_->get(request(path, ms)), ms);
}

QCoro::Task<std::optional<ZuliAnswer>> ZuliHttp::get(QString path, int limitMs, qint64 maxBytes) {
  if (!client_)
    co_return std::nullopt;
  const int ms = limit(limitMs);
  // finish() takes a negative maxBytes as unbounded, so a negative bound is raised to 0, which
  // lets only an empty body through.
  co_return co_await finish(client_->get(request(path, ms)), ms, std::max<qint64>(maxBytes, 0));
}

QCoro::Task<std::optional<ZuliAnswer>> ZuliHttp::postJson(QString path, QByteArray body, int limitMs) {
  if (!client_)
    co_return std::nullopt;
  const int ms = limit(limitMs);
  QNetworkRequest req = request(path, ms);
  req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
  req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  // The reply does not exist yet, so the body starts without a parent. Handed to the reply
  // afterwards, it stays alive for the upload and is deleted with it.
  auto* device = new transfer::OnceBody(std::move(body), nullptr);
  QNetworkReply* reply = client_->post(req, device);
  device->setParent(reply);
  co_return co_await finish(reply, ms);
}

QCoro::Task<std::optional<ZuliAnswer>> ZuliHttp::finish(QNetworkReply* reply, int limitMs, qint64 maxBytes) {
  // The coroutine goes on from inside the reply's finished signal: the reply is deleted
  // once that signal has returned, never within it.
  const auto later = [](QNetworkReply* r) { r->deleteLater(); };
  std::unique_ptr<QNetworkReply, decltype(later)> owned(reply, later);
  // The client may be deleted during the wait; pending_ is touched afterwards only if it still
  // exists.
  QPointer<ZuliHttp> self(this);
  ++pending_;
  // The limit covers the whole answer, not only the gaps between its pieces.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, reply, [reply] { transfer::stop(reply); });
  limit.start(limitMs);
  // A bounded body stops as soon as it announces or holds more than its limit.
  bool tooLarge = false;
  QMetaObject::Connection announced, arrived;
  if (maxBytes >= 0) {
    const auto check = [reply, maxBytes, &tooLarge] {
      // A missing Content-Length reads as 0, so then only the buffered bytes decide.
      const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
      if (!tooLarge && (length > maxBytes || reply->bytesAvailable() > maxBytes)) {
        tooLarge = true;
        transfer::stop(reply);
      }
    };
    // One byte beyond the bound may be buffered: with maxBytes 100, a waiting 101st byte shows the
    // excess, while exactly 100 passes.
    reply->setReadBufferSize(maxBytes + 1);
    announced = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    arrived = QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
  }
  co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
  // check refers to tooLarge in this coroutine's frame, and the reply outlives that frame, so its
  // handlers must go first. For an unbounded body both connections are empty.
  QObject::disconnect(announced);
  QObject::disconnect(arrived);
  limit.stop();
  if (self)
    --pending_;
  if (tooLarge || transfer::noAnswer(reply))
    co_return std::nullopt;
  co_return ZuliAnswer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

namespace zuli_http {

namespace {
QPointer<ZuliHttp>& slot() {
  static QPointer<ZuliHttp> http;
  return http;
}
}  // namespace

ZuliHttp* current() { return slot(); }
void setCurrent(ZuliHttp* http) { slot() = http; }

}  // namespace zuli_http
