#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The answer to one suite request: its HTTP status and its whole body.
struct ZuliAnswer {
  int status = 0;
  QByteArray body;
};

// The one way the suite link talks to the backend. Every request:
//  - goes to the backend's base URL + a path (a path may carry its own "?query",
//    already encoded); nothing else can be reached through it;
//  - carries no session cookie, no token and no other credential, even though the
//    URL is the backend's own origin (the client's cookie jar is neither read nor
//    written, and no header of its own is added to a GET);
//  - verifies TLS like the backend client (the system's CAs plus the build's extra CA);
//  - has a time limit for the whole answer; a request that has not finished by then
//    is cancelled, so a stalled transfer ends as "no answer";
//  - follows no redirect (a 3xx is an answer like any other);
//  - a POST goes out at most once: the client may not re-send its body after a dropped connection.
// The result is none when no answer arrived (no connection, TLS failure, time limit,
// a broken-off transfer), else the status and body, whatever the status.
//
//     auto answer = co_await zuli_http::current()->get(QStringLiteral("/api/v1/design?store=root"), 8000);
//     if (answer && answer->status == 200) ... answer->body ...
//
// Runs on the app's one QNetworkAccessManager, which must outlive it.
class ZuliHttp : public QObject {
  Q_OBJECT
public:
  ZuliHttp(QNetworkAccessManager* client, QString baseUrl, QList<QSslCertificate> extraCa = {},
           QObject* parent = nullptr);

  // The base URL without a trailing "/".
  const QString& baseUrl() const { return baseUrl_; }
  // The base URL followed by `path`.
  QUrl url(const QString& path) const;
  // The extra CA trusted beside the system's (the self-update's download uses it too).
  const QList<QSslCertificate>& extraCa() const { return extraCa_; }

  QCoro::Task<std::optional<ZuliAnswer>> get(QString path, int limitMs);
  // As get(), but a body that announces or grows past `maxBytes` is cut off as it
  // arrives and gives none.
  QCoro::Task<std::optional<ZuliAnswer>> get(QString path, int limitMs, qint64 maxBytes);
  // POSTs `body` with "Content-Type: application/json".
  QCoro::Task<std::optional<ZuliAnswer>> postJson(QString path, QByteArray body, int limitMs);

  // Tests: every time limit is at most `ms` (0: the limits as asked).
  void setLimitCap(int ms) { limitCap_ = ms; }
  // The requests under way.
  int pending() const { return pending_; }

private:
  QNetworkRequest request(const QString& path, int limitMs) const;
  QCoro::Task<std::optional<ZuliAnswer>> finish(QNetworkReply* reply, int limitMs, qint64 maxBytes = -1);
  int limit(int ms) const { return limitCap_ > 0 ? qMin(ms, limitCap_) : ms; }

  QPointer<QNetworkAccessManager> client_;
  QString baseUrl_;
  QList<QSslCertificate> extraCa_;
  int limitCap_ = 0;
  int pending_ = 0;
};

namespace zuli_http {

// The suite link's client, set once at start-up (tests set their own); null before that.
ZuliHttp* current();
void setCurrent(ZuliHttp* http);

}  // namespace zuli_http
