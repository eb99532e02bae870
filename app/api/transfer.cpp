/*
 * Serves a request body that is read once from front to back, and tells whether a reply ended
 * without an HTTP answer.
 */
#include "api/transfer.h"

#include <QNetworkReply>

#include <cstring>

namespace transfer {

OnceBody::OnceBody(QByteArray data, QObject* parent) : QIODevice(parent), data_(std::move(data)) {
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 OnceBody::readData(char* out, qint64 max) {
  const qint64 n = qMin(max, qint64(data_.size()) - pos_);
  // With 10 bytes held and 8 read, a request for 4 gets 2; the next one gets -1, the end of the
  // data.
  if (n <= 0)
    return pos_ >= data_.size() ? -1 : 0;
  touched_ = true;
  memcpy(out, data_.constData() + pos_, size_t(n));
  pos_ += n;
  return n;
}

bool noAnswer(const QNetworkReply* reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError error = reply->error();
  // The range holds Qt's connection and proxy errors. An HTTP status such as 404 has a later code
  // and still counts as an answer.
  const bool transportFailure = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
                                error == QNetworkReply::ContentReSendError ||
                                error == QNetworkReply::ProtocolFailure;
  return !status.isValid() || transportFailure;
}

void stop(QNetworkReply* reply) {
  if (reply && !reply->isFinished() && reply->error() == QNetworkReply::NoError)
    reply->abort();
}

}  // namespace transfer
