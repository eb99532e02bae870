#pragma once

// A real HTTPS backend on loopback for integration tests and demo runs.
//
// Adding an area's paths: create tests/backend/routes_<area>.cpp with
//
//     void register<Area>Routes(TestBackend& backend) {
//       backend.route("GET", "/api/v1/store/thing/{}", [&backend](const BackendRequest& r) {
//         return backend.withRight(r, "till", [&](const Caller& who) {
//           QJsonObject things = backend.data("thing");      // fixtures/thing.json
//           ...
//           return BackendReply::json(answer);  // or BackendReply::error(404, "Not found.")
//         });
//       });
//     }
//
// (snake_case area -> UpperCamel: routes_print_station.cpp -> registerPrintStationRoutes).
// The build finds every routes_*.cpp and calls its register function; nothing else
// needs editing. State lives in memory per TestBackend, seeded from
// tests/backend/fixtures/<name>.json through data(name) (a mutable reference).
//
// In a test:
//     TestBackend backend;                       // listens on 127.0.0.1, free port
//     Api api(backend.baseUrl(), backend.caCertificates());
//     backend.setFault("/api/v1/store/sale", BackendFault::dropAfterCommit());
//     ... backend.requests("/api/v1/store/sale").size() ...

#include <QHostAddress>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpSocket;
class BackendServer;

// One request as it arrived (also the entry of the request log).
struct BackendRequest {
  QString method;                                   // "GET", "POST", ...
  QString path;                                     // decoded path, no query
  QByteArray rawQuery;                              // the query exactly as sent, without "?"
  QList<QPair<QString, QString>> query;             // decoded form entries, in order
  QList<QPair<QByteArray, QByteArray>> headers;     // as sent
  QByteArray body;                                  // raw body bytes
  QStringList args;                                 // the path's "{}" segments (for the handler)

  // The first header of that name (case-insensitive); empty when absent.
  QByteArray header(const QByteArray& name) const;
  bool hasHeader(const QByteArray& name) const;
  // The value of a cookie in the Cookie header; none when absent.
  std::optional<QString> cookie(const QString& name) const;
  // A query value (decoded); empty when absent.
  QString queryValue(const QString& key) const;
  bool hasQuery(const QString& key) const;
  // The body parsed as a JSON object; none when it is not one.
  std::optional<QJsonObject> json() const;
};

struct BackendReply {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json";
  QList<QPair<QByteArray, QByteArray>> headers;  // further headers, e.g. "Location"
  // When set, these exact bytes go on the wire in place of a formatted answer (to
  // send headers of one's own or a body cut short); the connection then closes,
  // unless `keepOpen` leaves it hanging.
  std::optional<QByteArray> wire;
  bool keepOpen = false;
  // After `wire`: every `moreMs` the connection sends what `more` gives, until it gives
  // nothing (the connection then closes, unless `keepOpen`) or the client goes away. A
  // slow or endless body.
  std::function<QByteArray()> more;
  int moreMs = 0;

  static BackendReply json(const QJsonObject& body, int status = 200);
  static BackendReply json(const QJsonArray& body, int status = 200);
  // {"error": message[, "code": code]}
  static BackendReply error(int status, const QString& message, const QString& code = QString());
  static BackendReply raw(int status, QByteArray body, QByteArray contentType);
  // A redirect to `location` with a small HTML page, as a web server or captive portal sends it.
  static BackendReply redirect(int status, QByteArray location);
};

// A failure a test orders for one path (any method).
struct BackendFault {
  enum class Kind { Stall, DropAfterCommit, Answer, Delay, Hold };
  Kind kind = Kind::Answer;
  BackendReply reply;  // for Answer
  int delayMs = 0;     // for Delay; -1 for Hold

  // Accept the request and never answer.
  static BackendFault stall();
  // Run the handler (its state change stays), then close the connection without an answer.
  static BackendFault dropAfterCommit();
  // Answer with this instead of running the handler.
  static BackendFault answer(BackendReply reply);
  static BackendFault answer(int status, const QJsonObject& body);
  // Run the handler at once (its state change stays) but send its answer only after `ms`.
  static BackendFault delay(int ms);
  // Run the handler at once (its state change stays) but send its answer only when the
  // test calls TestBackend::releaseHeld for the path.
  static BackendFault hold();
};

// The signed-in user behind a request.
struct Caller {
  QString token;
  QJsonObject user;   // the user's fixture object
  QJsonObject store;  // the user's store fixture object
  QString username() const;
  QString storeSlug() const;
  bool owner() const;
  // The user's "can" list when the fixture has one; else till/checkin, and owner by "owner".
  bool can(const QString& right) const;
};

class TestBackend : public QObject {
  Q_OBJECT
public:
  using Handler = std::function<BackendReply(const BackendRequest&)>;

  // Listens on 127.0.0.1 at `port` (0: a free one) with the test CA's server certificate;
  // `untrusted` serves the certificate of the second, untrusted CA instead.
  explicit TestBackend(quint16 port = 0, bool untrusted = false, QObject* parent = nullptr);
  ~TestBackend() override;

  quint16 port() const { return port_; }
  // "https://127.0.0.1:<port>"
  QString baseUrl() const;
  // The same server by host name (another origin for the browser-style origin rules).
  QString localhostUrl() const;
  // The CA that signed the served certificate (the trusted one unless `untrusted`).
  QList<QSslCertificate> caCertificates() const;
  static QString caPath();           // PEM of the trusted test CA
  static QString untrustedCaPath();  // PEM of the second CA
  static QString fixtureDir();

  // Routes: `pattern` is a path whose "{}" segments match one path segment each.
  void route(const QString& method, const QString& pattern, Handler handler);

  // The in-memory state loaded from fixtures/<name>.json on first use.
  QJsonObject& data(const QString& name);

  // Sessions: tokens the backend has issued.
  static QString randomToken();
  QString issueToken(const QString& username);
  void revokeToken(const QString& token);
  std::optional<Caller> caller(const BackendRequest& request);
  // 401 without a valid session, 403 without the right, else the handler's reply.
  // An empty right only requires sign-in.
  BackendReply withRight(const BackendRequest& request, const QString& right,
                         const std::function<BackendReply(const Caller&)>& handler);
  // The fixture objects by key.
  std::optional<QJsonObject> user(const QString& username);
  std::optional<QJsonObject> store(const QString& slug);

  // Failure controls.
  void setFault(const QString& path, BackendFault fault, int times = -1);
  void clearFault(const QString& path);
  void clearFaults();
  // While set, new connections are refused (the port stays reserved) and open ones are closed.
  void setRefuseConnections(bool refuse);
  // Sends the answers held back by BackendFault::hold() for `path`, oldest first;
  // how many were sent.
  int releaseHeld(const QString& path);

  // Every request received, in order (also those answered by a fault).
  const QList<BackendRequest>& requests() const { return log_; }
  QList<BackendRequest> requests(const QString& path) const;
  void clearLog() { log_.clear(); }

private:
  friend class BackendServer;
  struct Route {
    QString method;
    QStringList segments;
    Handler handler;
  };
  struct ActiveFault {
    BackendFault fault;
    int remaining;
  };
  // Returns false to leave the connection without an answer; `drop` asks to close it,
  // `delayMs` to hold the answer back that long (below 0: until releaseHeld).
  bool handle(BackendRequest& request, BackendReply* reply, bool* drop, int* delayMs);
  void track(QTcpSocket* socket);

  std::unique_ptr<BackendServer> server_;
  quint16 port_ = 0;
  bool untrusted_ = false;
  QList<Route> routes_;
  std::map<QString, QJsonObject> data_;  // node-based: references from data() stay valid
  QHash<QString, QString> tokens_;  // token -> username
  QHash<QString, ActiveFault> faults_;
  QList<BackendRequest> log_;
  QList<QPointer<QTcpSocket>> sockets_;
  QList<QPair<QString, std::function<void()>>> held_;  // path -> sends its answer
};

// Every routes_*.cpp's register function; generated by the build.
void registerAllBackendRoutes(TestBackend& backend);

// Replies as columns of data-driven tests.
Q_DECLARE_METATYPE(BackendReply)
