#include "api/api.h"

#include "api/path_segment.h"
#include "api/transfer.h"
#include "base/json_text.h"
#include "base/json_writer.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QStringDecoder>

#include <memory>
#include <optional>

Api::Api(QString baseUrl, QList<QSslCertificate> extraCa, QObject* parent)
    : QObject(parent), baseUrl_(std::move(baseUrl)), extraCa_(std::move(extraCa)) {
  while (baseUrl_.endsWith(QLatin1Char('/')))
    baseUrl_.chop(1);
  client_.setAutoDeleteReplies(false);
}

QString Api::abs(const QString& path) const {
  if (path.isEmpty())
    return {};
  if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
    return path;
  return baseUrl_ + (path.startsWith(QLatin1Char('/')) ? QString() : QString::fromUtf8("/")) + path;
}

namespace {

// Form encoding of one component (UTF-8, percent-encoded, a space as "+"), so
// "+", "%", "&", "#" and spaces in a value arrive as typed.
QByteArray formEncode(const QString& s) {
  QByteArray out = s.toUtf8().toPercentEncoding(QByteArrayLiteral(" "));
  out.replace(' ', '+');
  return out;
}

QString formDecode(QByteArray part) {
  part.replace('+', ' ');
  return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// The body as a JSON object: none for malformed UTF-8, JSON that does not parse, or anything but an object.
std::optional<QJsonObject> objectOf(const QByteArray& body) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(body);
  if (utf8.hasError())
    return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (!doc.isObject())
    return std::nullopt;
  return doc.object();
}

int defaultPort(const QUrl& url) {
  return url.port(url.scheme() == QLatin1String("https") ? 443 : url.scheme() == QLatin1String("http") ? 80 : -1);
}

}  // namespace

QUrl Api::uri(const QString& path, const Query& query) const {
  const bool absolute = path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
  // Ids stay in their segment: an empty, "." or ".." segment is refused before any request.
  const QString ownPath = absolute ? QUrl(path).path(QUrl::FullyEncoded) : path;
  if (!(absolute && (ownPath.isEmpty() || ownPath == QLatin1String("/"))) && !path_segment::isWhole(ownPath))
    throw BadPath(path);
  QUrl url(abs(path));
  // The URI's own entries first (decoded), then the given ones; a key keeps its first place.
  Query merged;
  auto put = [&merged](const QString& key, const QString& value) {
    for (auto& item : merged)
      if (item.first == key) {
        item.second = value;
        return;
      }
    merged.append({key, value});
  };
  const QByteArray own = url.query(QUrl::FullyEncoded).toLatin1();
  if (!own.isEmpty())
    for (const QByteArray& item : own.split('&')) {
      if (item.isEmpty())
        continue;
      const int eq = item.indexOf('=');
      put(formDecode(eq < 0 ? item : item.left(eq)), eq < 0 ? QString() : formDecode(item.mid(eq + 1)));
    }
  for (const auto& [key, value] : query)
    put(key, value);
  merged.removeIf([](const auto& item) { return item.second.isEmpty(); });
  if (merged.isEmpty())
    return url;
  QByteArray encoded;
  for (const auto& [key, value] : merged) {
    if (!encoded.isEmpty())
      encoded += '&';
    encoded += formEncode(key) + '=' + formEncode(value);
  }
  url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
  return url;
}

bool Api::sameOrigin(const QUrl& url) const {
  const QUrl base(baseUrl_);
  return url.scheme() == base.scheme() && url.host() == base.host() && defaultPort(url) == defaultPort(base);
}

QNetworkRequest Api::request(const QUrl& url) const {
  QNetworkRequest req(url);
  req.setRawHeader("Accept", "application/json");
  // The session cookie goes to the backend's own origin only.
  if (token_ && sameOrigin(url))
    req.setRawHeader("Cookie", (cookieName_ + QLatin1Char('=') + *token_).toUtf8());
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // A transfer that receives no byte for this long ends as no answer rather than hanging its caller.
  req.setTransferTimeout(stallTimeoutMs_);
  if (!extraCa_.isEmpty()) {
    // The extra CA is trusted in addition to the system's; verification stays on.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(extraCa_);
    req.setSslConfiguration(tls);
  }
  return req;
}

QCoro::Task<QJsonObject> Api::get(QString path, Query query) {
  QNetworkReply* reply = client_.get(request(uri(path, query)));
  co_return co_await finish(reply, false);
}

QCoro::Task<QJsonObject> Api::getObject(QString path, Query query) {
  QNetworkReply* reply = client_.get(request(uri(path, query)));
  co_return co_await finish(reply, true);
}

QCoro::Task<QJsonObject> Api::postJson(QString path, QJsonObject body) {
  return post(std::move(path), QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QCoro::Task<QJsonObject> Api::postJson(QString path, OrderedJsonObject body) {
  return post(std::move(path), body.toJson());
}

QCoro::Task<QJsonObject> Api::post(QString path, QByteArray bytes) {
  QNetworkRequest req = request(uri(path, Query()));
  req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  req.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
  // Hand the body over as is (no rewindable copy), so the client cannot send it twice.
  req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  auto* device = new transfer::OnceBody(bytes, nullptr);
  QNetworkReply* reply = client_.post(req, device);
  device->setParent(reply);
  co_return co_await finish(reply, true);
}

QCoro::Task<QJsonObject> Api::finish(QNetworkReply* reply, bool strict) {
  std::unique_ptr<QNetworkReply> owned(reply);
  co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));

  if (transfer::noAnswer(reply))
    throw NoAnswer(reply->errorString());
  const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray body = reply->readAll();
  if (strict && code < 400) {
    // A redirect (a captive portal, a moved server) or a page that is not a JSON
    // object tells nothing about whether the request was done.
    if (code < 200 || code > 299)
      throw BadAnswer(QString::fromUtf8("status %1 is not an answer").arg(code));
    if (!objectOf(body))
      throw BadAnswer(QString::fromUtf8("the answer is not a JSON object"));
  }
  co_return decode(code, body);
}

namespace {

bool present(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

}  // namespace

QJsonObject Api::decode(int status, const QByteArray& body) {
  // Malformed UTF-8, JSON that does not parse, or anything but an object: {}.
  const QJsonObject answer = objectOf(body).value_or(QJsonObject());
  if (status < 400)
    return answer;

  const QJsonValue error = answer.value(QLatin1String("error"));
  const QJsonValue detail = answer.value(QLatin1String("detail"));
  const QJsonValue code = answer.value(QLatin1String("code"));
  QString message = present(error)    ? json_text::ofAny(error)
                    : present(detail) ? json_text::ofAny(detail)
                                      : QString::fromUtf8("Something went wrong (%1).").arg(status);
  throw ApiException(status, std::move(message), present(code) ? std::optional<QString>(json_text::ofAny(code)) : std::nullopt);
}
