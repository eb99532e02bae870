#include "link/update/zuli_package_fetch.h"

#include "api/transfer.h"
#include "link/zuli_http.h"
#include "link/zuli_shared.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// How much of the body waits in memory before the client stops reading.
constexpr qint64 kReadBuffer = 256 * 1024;

// The state of one download. The reply's handlers work on this object only; the
// waiting coroutine is resumed from the event loop once the reply has finished,
// never from inside one of the reply's signals, and the object goes by deleteLater.
class PackageFetch : public ZuliDone {
public:
  PackageFetch(const QString& partPath, qint64 size, const zuli_update::DownloadLimits& limits,
               std::function<void(qint64, qint64)> progress)
      : part_(partPath), size_(size), limits_(limits), progress_(std::move(progress)) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(limits.headersMs);
    QObject::connect(&quiet_, &QTimer::timeout, this,
                     [this] { fail(headed_ ? QStringLiteral("stalled") : QStringLiteral("no answer")); });
    overall_.setSingleShot(true);
    QObject::connect(&overall_, &QTimer::timeout, this, [this] { fail(QStringLiteral("too slow")); });
  }
  ~PackageFetch() override {
    if (reply_) {
      reply_->disconnect(this);
      transfer::stop(reply_);
      reply_->deleteLater();
    }
  }

  bool start(QNetworkAccessManager* client, const QNetworkRequest& request, zuli_update::DownloadStop* stop) {
    // Unbuffered: what the ".part" file holds on disk is exactly what was taken.
    if (!part_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
      error_ = QStringLiteral("cannot write");
      return false;
    }
    reply_ = client->get(request);
    reply_->setReadBufferSize(kReadBuffer);
    QObject::connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { onHead(); });
    QObject::connect(reply_, &QNetworkReply::readyRead, this, [this] { onData(); });
    QObject::connect(reply_, &QNetworkReply::finished, this, [this] { onFinished(); });
    if (stop)
      QObject::connect(stop, &zuli_update::DownloadStop::stopRequested, this,
                       [this] { fail(QStringLiteral("cancelled")); });
    quiet_.start();
    // Until the answer announces a size, the registry's (or the largest a package may
    // have) sets the overall limit.
    clock_.start();
    overall_.start(limitMs(size_ > 0 ? std::min(size_, limits_.maxBytes) : limits_.maxBytes));
    if (stop && stop->stopped())
      fail(QStringLiteral("cancelled"));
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

  // The overall limit for a package of `bytes`, less the time already spent.
  int limitMs(qint64 bytes) const {
    const qint64 left = limits_.overallMs(bytes) - (clock_.isValid() ? clock_.elapsed() : 0);
    return int(std::clamp<qint64>(left, 0, std::numeric_limits<int>::max()));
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
    // The body may not pass any size announced for it, nor the largest a package may have.
    announced_ = contentLength_ >= 0 || size_ > 0;
    cap_ = limits_.maxBytes;
    if (contentLength_ >= 0)
      cap_ = std::min(cap_, contentLength_);
    if (size_ > 0)
      cap_ = std::min(cap_, size_);
    if (announced_ && std::max(contentLength_, size_) > limits_.maxBytes) {
      fail(QStringLiteral("too large"));
      return;
    }
    overall_.start(limitMs(cap_));
    quiet_.start(limits_.stallMs);
  }

  // Writes what has arrived; false once the download has failed.
  bool take() {
    onHead();
    if (!error_.isEmpty() || !reply_)
      return false;
    const QByteArray piece = reply_->readAll();
    if (piece.isEmpty())
      return true;
    if (piece.size() > cap_ - received_) {
      // Nothing of a body longer than announced is written.
      fail(announced_ ? QStringLiteral("larger than announced") : QStringLiteral("too large"));
      return false;
    }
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
    quiet_.start(limits_.stallMs);
    if (expected_ > 0 && progress_)
      progress_(received_, expected_);
  }

  void onFinished() {
    if (over_)
      return;
    quiet_.stop();
    overall_.stop();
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
  QTimer overall_;
  QElapsedTimer clock_;
  QCryptographicHash hash_{QCryptographicHash::Sha256};
  qint64 size_ = 0;
  zuli_update::DownloadLimits limits_;
  qint64 cap_ = 0;
  bool announced_ = false;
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

void DownloadStop::stop() {
  if (stopped_)
    return;
  stopped_ = true;
  Q_EMIT stopRequested();
}

QCoro::Task<Download> fetchPackage(ZuliUpdate update, QString path, DownloadLimits limits,
                                   std::function<void(qint64, qint64)> progress, DownloadStop* stop) {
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

  QPointer<PackageFetch> job = new PackageFetch(partPath, update.size, limits, std::move(progress));
  if (job->start(client(), request, stop) && !job->over())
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
