#pragma once

#include "api/api_exception.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <optional>

class OrderedJsonObject;

// An ordered query map: entries are sent in the order given.
using Query = QList<QPair<QString, QString>>;

// The client of the backend (screens reach it through api_call.h, outcomes as values).
// Every request goes through get() and postJson(); an error answer arrives as
// ApiException, no answer at all as NoAnswer.
class Api : public QObject {
  Q_OBJECT
public:
  // `extraCa` is trusted in addition to the system's CAs (test and demo builds).
  explicit Api(QString baseUrl, QList<QSslCertificate> extraCa = {}, QObject* parent = nullptr);

  QCoro::Task<QJsonObject> get(QString path, Query query = {});
  // The same, but only a 2xx answer holding a JSON object counts: anything else
  // below 400 throws BadAnswer (for answers the app must not mistake for data).
  QCoro::Task<QJsonObject> getObject(QString path, Query query = {});
  // A POST succeeds only on a 2xx answer whose body is a JSON object; a redirect or
  // any other body throws BadAnswer, so no caller reports a success it did not get.
  QCoro::Task<QJsonObject> postJson(QString path, QJsonObject body);
  // The same with the body's keys sent in the order they were added (the sale JSON).
  QCoro::Task<QJsonObject> postJson(QString path, OrderedJsonObject body);

  // The absolute URL of a path ("" for an empty path).
  QString abs(const QString& path) const;
  // The URL with the query entries merged and empty values dropped.
  QUrl uri(const QString& path, const Query& query) const;

  QNetworkAccessManager* client() { return &client_; }
  const QString& baseUrl() const { return baseUrl_; }
  const QString& cookieName() const { return cookieName_; }
  const std::optional<QString>& token() const { return token_; }
  // The CAs trusted in addition to the system's.
  const QList<QSslCertificate>& extraCa() const { return extraCa_; }
  void setToken(std::optional<QString> token) { token_ = std::move(token); }

  // A transfer that receives no byte for this long ends as NoAnswer (60 s; tests shorten it).
  void setStallTimeout(int ms) { stallTimeoutMs_ = ms; }
  int stallTimeout() const { return stallTimeoutMs_; }

private:
  bool sameOrigin(const QUrl& url) const;
  QNetworkRequest request(const QUrl& url) const;
  // `strict`: a status below 400 counts only as a 2xx with a JSON object body.
  QCoro::Task<QJsonObject> finish(QNetworkReply* reply, bool strict);
  QCoro::Task<QJsonObject> post(QString path, QByteArray bytes);
  // The answer object of a status and body; throws ApiException for 400 and above.
  static QJsonObject decode(int status, const QByteArray& body);

  QNetworkAccessManager client_;
  QString baseUrl_;
  QString cookieName_ = QStringLiteral("zuli_session");
  std::optional<QString> token_;
  QList<QSslCertificate> extraCa_;
  int stallTimeoutMs_ = 60000;
};
