#include "link/zuli_package_fetch.h"

#include "api/transfer.h"
#include "link/zuli_http.h"
#include "link/zuli_shared.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace {

// The state of one download. The reply's handlers work on this object only; the
// waiting coroutine is resumed from the event loop once the reply has finished,
// never from inside one of the reply's signals, and the object goes by deleteLater.
class PackageFetch : public ZuliDone {
public:
  PackageFetch(const QString& partPath, qint64 size, int headersMs, int stallMs,
               std::function<void(qint64, qint64)> progress)
      : part_(partPath), size_(size), stallMs_(stallMs), progress_(std::move(progress)) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(headersMs);
    QObject::connect(&quiet_, &QTimer::timeout, this,
                     [this] { fail(headed_ ? QStringLiteral("stalled") : QStringLiteral("no answer")); });
  }
  ~PackageFetch() override {
    if (reply_) {
      reply_->disconnect(this);
      transfer::stop(reply_);
      reply_->deleteLater();
    }
  }

  bool start(QNetworkAccessManager* client, const QNetworkRequest& request) {
    if (!part_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      error_ = QStringLiteral("cannot write");
      return false;
    }
    reply_ = client->get(request);
    QObject::connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { onHead(); });
    QObject::connect(reply_, &QNetworkReply::readyRead, this, [this] { onData(); });
    QObject::connect(reply_, &QNetworkReply::finished, this, [this] { onFinished(); });
    quiet_.start();
    return true;
  }

  bool over() const { return over_; }
  qint64 received() const { return received_; }
  qint64 contentLength() const { return contentLength_; }
  QByteArray digest() const { return digest_; }
  // The failure met, or the reply's own when it ended in an error.
  QString error() const {
    if (!error_.isEmpty())
      return error_;
    if (replyError_ != QNetworkReply::NoError)
      return received_ > 0 ? QStringLiteral("incomplete download") : replyErrorText_;
    return {};
  }

private:
  // Records a failure; nothing more is written. A reply that has answered with a status
  // other than 200 is left to end by itself: Qt may already be delivering its own error,
  // and an abort on top of that reports a second one.
  void refuse(const QString& why) {
    if (error_.isEmpty())
      error_ = why;
  }

  void fail(const QString& why) {
    refuse(why);
    // Aborted from the event loop, not from inside one of the reply's own signals (Qt
    // then reports the end twice); by then the reply may have finished by itself.
    QMetaObject::invokeMethod(
        this,
        [this] { transfer::stop(reply_); },
        Qt::QueuedConnection);
  }

  void onHead() {
    if (headed_ || !reply_)
      return;
    headed_ = true;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
      // The headers' time limit still runs and ends a body that never stops.
      refuse(QStringLiteral("HTTP ") + QString::number(status));
      return;
    }
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
      contentLength_ = length.toLongLong();
    expected_ = contentLength_ >= 0 ? contentLength_ : size_;
    quiet_.start(stallMs_);
  }

  // Writes what has arrived; false once the download has failed.
  bool take() {
    onHead();
    if (!error_.isEmpty() || !reply_)
      return false;
    const QByteArray piece = reply_->readAll();
    if (piece.isEmpty())
      return true;
    if (part_.write(piece) != piece.size()) {
      fail(QStringLiteral("cannot write"));
      return false;
    }
    hash_.addData(piece);
    received_ += piece.size();
    return true;
  }

  void onData() {
    if (!take())
      return;
    quiet_.start(stallMs_);
    if (expected_ > 0 && progress_)
      progress_(received_, expected_);
  }

  void onFinished() {
    if (over_)
      return;
    quiet_.stop();
    if (error_.isEmpty() && reply_->error() == QNetworkReply::NoError)
      take();
    replyError_ = reply_->error();
    replyErrorText_ = reply_->errorString();
    part_.close();
    digest_ = hash_.result().toHex();
    reply_->disconnect(this);
    reply_->deleteLater();
    reply_ = nullptr;
    over_ = true;
    QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
  }

  QFile part_;
  QPointer<QNetworkReply> reply_;
  QTimer quiet_;
  QCryptographicHash hash_{QCryptographicHash::Sha256};
  qint64 size_ = 0;
  int stallMs_ = 0;
  std::function<void(qint64, qint64)> progress_;
  bool headed_ = false;
  bool over_ = false;
  QString error_;
  QNetworkReply::NetworkError replyError_ = QNetworkReply::NoError;
  QString replyErrorText_;
  qint64 contentLength_ = -1;
  qint64 expected_ = 0;
  qint64 received_ = 0;
  QByteArray digest_;
};

QNetworkAccessManager* client() {
  // The downloads' own client: it lives as long as the process and never shares the
  // backend client's cookies.
  static QNetworkAccessManager* manager = new QNetworkAccessManager;
  return manager;
}

}  // namespace

namespace zuli_update {

QCoro::Task<Download> fetchPackage(ZuliUpdate update, QString path, int headersMs, int stallMs,
                                   std::function<void(qint64, qint64)> progress) {
  const QString partPath = path + QStringLiteral(".part");
  QNetworkRequest request{QUrl(update.zip)};
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (ZuliHttp* http = zuli_http::current(); http && !http->extraCa().isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(http->extraCa());
    request.setSslConfiguration(tls);
  }

  QPointer<PackageFetch> job = new PackageFetch(partPath, update.size, headersMs, stallMs, std::move(progress));
  if (job->start(client(), request) && !job->over())
    co_await qCoro(job.data(), &ZuliDone::finished);
  QString error = job->error();
  const qint64 received = job->received();
  // A body that ends early is never a package: it must match the registry's size, else
  // the answer's own length.
  if (error.isEmpty() && ((update.size > 0 && received != update.size) ||
                          (update.size == 0 && job->contentLength() >= 0 && received != job->contentLength())))
    error = QStringLiteral("incomplete download");
  if (error.isEmpty() && !update.sha256.isEmpty() && job->digest() != update.sha256.toLatin1())
    error = QStringLiteral("checksum mismatch");
  job->deleteLater();

  if (!error.isEmpty()) {
    QFile::remove(partPath);
    co_return Download{{}, error};
  }
  QFile::remove(path);
  if (!QFile::rename(partPath, path)) {
    QFile::remove(partPath);
    co_return Download{{}, QStringLiteral("cannot write")};
  }
  co_return Download{path, {}};
}

}  // namespace zuli_update
