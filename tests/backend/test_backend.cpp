/*
 * Serves HTTPS on loopback and answers from registered routes whose state is JSON fixtures held in
 * memory. BackendServer turns each Qt request into a BackendRequest and passes it to
 * TestBackend::handle, which logs it, looks up a fault ordered for its path and then runs the
 * matching route. The reply comes back with a drop flag and a delay, and from these the server
 * decides to send now, on a timer, on releaseHeld, or not at all. Handlers run before that
 * decision, so a delayed, held or dropped answer has already changed the state. The routes,
 * sessions, faults, log and held answers belong to the TestBackend, and the server reaches them
 * through a plain pointer to it.
 */
#include "test_backend.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    qFatal("test backend: cannot read %s", qPrintable(path));
  return f.readAll();
}

// Route methods are compared with these strings exactly. HEAD is not folded into GET, so a HEAD
// request to a path with only a GET route gets 405.
QString methodName(QHttpServerRequest::Method m) {
  switch (m) {
  case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
  case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
  case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
  case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
  case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
  case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
  case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
  default: return QStringLiteral("OTHER");
  }
}

// Form decoding of one query component: "+" is a space, then percent-decoding as UTF-8.
QString formDecode(QByteArray part) {
  // The plus signs must go first: "a%2Bb+c" becomes "a%2Bb c" and then "a+b c". The other way
  // round, the decoded plus would turn into a space too.
  part.replace('+', ' ');
  return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// Empty parts are skipped, so "/a//b/" and "/a/b" both give [a, b], and "/" gives an empty list.
QStringList segmentsOf(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

}  // namespace

// The HTTP server proper; hands every parsed request to its TestBackend.
class BackendServer : public QAbstractHttpServer {
public:
  // The owner is not owned here. It holds this server in a unique_ptr, so the pointer stays valid
  // for the server's whole life.
  explicit BackendServer(TestBackend* owner) : owner_(owner) {}

protected:
  // Returns true on every path, even for a stall or a drop, because false would make Qt call
  // missingHandler and answer the request after all.
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    BackendRequest r;
    r.method = methodName(request.method());
    r.path = request.url().path(QUrl::FullyDecoded);
    r.rawQuery = request.url().query(QUrl::FullyEncoded).toLatin1();
    // Splitting an empty query would still give one empty item, and so a bogus entry with an empty
    // key.
    if (!r.rawQuery.isEmpty())
      for (const QByteArray& item : r.rawQuery.split('&')) {
        // Only the first "=" separates: "a=1=2" gives key "a" with value "1=2", and "flag" gives
        // key "flag" with an empty value.
        const int eq = item.indexOf('=');
        r.query.append({formDecode(eq < 0 ? item : item.left(eq)), eq < 0 ? QString() : formDecode(item.mid(eq + 1))});
      }
    r.headers = request.headers();
    r.body = request.body();

    BackendReply reply;
    bool drop = false;
    int delayMs = 0;
    // The route's handler runs inside this call. What follows affects only when and whether its
    // reply is sent.
    const bool answer = owner_->handle(r, &reply, &drop, &delayMs);
    if (drop) {
      // Close without a byte of answer; queued so the server finishes its own bookkeeping first.
      QPointer<QTcpSocket> s(socket);
      QTimer::singleShot(0, socket, [s] {
        if (s)
          s->abort();
      });
      return true;
    }
    if (!answer)
      return true;  // stalled: the connection stays open, unanswered
    // The responder can be moved but not copied, while the send closure is stored in std::function
    // and must be copyable. Sharing the responder solves that and keeps it alive until a late
    // send.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    QPointer<QTcpSocket> wireSocket(socket);
    // The reply is captured by value, since this may run long after handleRequest has returned.
    auto send = [responder, reply, wireSocket] {
      if (reply.wire) {
        if (wireSocket) {
          // These bytes bypass the responder, so status line, headers and framing are whatever the
          // reply holds. A wire that is set but empty also takes this branch. disconnectFromHost
          // lets pending bytes go out before closing, unlike the abort used for a drop.
          wireSocket->write(*reply.wire);
          if (reply.more)
            sendMore(wireSocket, reply);
          else if (!reply.keepOpen)
            wireSocket->disconnectFromHost();
        }
        return;
      }
      const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
      // The responder's one-call write has no place for further headers. With any present, the
      // answer is written piece by piece in wire order, and Content-Length must then be given by
      // hand.
      if (reply.headers.isEmpty()) {
        responder->write(reply.body, reply.contentType, status);
        return;
      }
      responder->writeStatusLine(status);
      responder->writeHeader("Content-Type", reply.contentType);
      responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
      for (const auto& [name, value] : reply.headers)
        responder->writeHeader(name, value);
      responder->writeBody(reply.body);
    };
    // Below zero means held: the send waits in held_ under the request's path until releaseHeld
    // takes it out. The client may leave in the meantime, hence the guarded socket pointer.
    if (delayMs < 0) {
      QPointer<QTcpSocket> s(socket);
      owner_->held_.append({r.path, [s, send] {
                              if (s)
                                send();
                            }});
    } else if (delayMs > 0) {
      QPointer<QTcpSocket> s(socket);
      // The socket is the timer's context, so the call is dropped if the socket is destroyed
      // first.
      QTimer::singleShot(delayMs, socket, [s, send] {
        if (s)
          send();
      });
    } else {
      send();
    }
    return true;
  }

  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
  }

private:
  // Sends the reply's further pieces on a timer of the socket's own, which goes with it.
  // A client that stops reading is not flooded: a piece waits while much is unsent.
  static void sendMore(QTcpSocket* socket, const BackendReply& reply) {
    auto* timer = new QTimer(socket);
    timer->setInterval(reply.moreMs);
    // The closure keeps its own copy of the reply, so the `more` function lives as long as the
    // connection to the timer.
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, reply] {
      if (socket->state() != QAbstractSocket::ConnectedState) {
        timer->stop();
        return;
      }
      // Skips this tick without calling `more`, so no piece is lost; the next tick tries again.
      // The threshold is 1 MiB of unsent data.
      if (socket->bytesToWrite() > 1024 * 1024)
        return;
      const QByteArray piece = reply.more();
      // An empty piece is the end mark, so `more` cannot use one to say that nothing is ready yet.
      if (!piece.isEmpty()) {
        socket->write(piece);
        return;
      }
      timer->stop();
      if (!reply.keepOpen)
        socket->disconnectFromHost();
    });
    timer->start();
  }

  TestBackend* owner_;
};

// ---- BackendRequest ----

QByteArray BackendRequest::header(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0)
      return v;
  return {};
}

// Tells an absent header from one sent with an empty value; header() returns empty for both.
bool BackendRequest::hasHeader(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

std::optional<QString> BackendRequest::cookie(const QString& name) const {
  for (const auto& [k, v] : headers) {
    if (k.compare("cookie", Qt::CaseInsensitive) != 0)
      continue;
    for (const QByteArray& part : v.split(';')) {
      const QByteArray item = part.trimmed();
      const int eq = item.indexOf('=');
      // Cookie names are case-sensitive, unlike header names. The value runs to the end of the
      // item, so "b=x=y" gives "x=y" for "b". It is not percent-decoded, and the first match wins.
      if (eq > 0 && QString::fromUtf8(item.left(eq)) == name)
        return QString::fromUtf8(item.mid(eq + 1));
    }
  }
  return std::nullopt;
}

// The first entry wins: for "a=1&a=2" the key "a" gives "1". Use hasQuery to tell a missing key
// from an empty value.
QString BackendRequest::queryValue(const QString& key) const {
  for (const auto& [k, v] : query)
    if (k == key)
      return v;
  return {};
}

bool BackendRequest::hasQuery(const QString& key) const {
  for (const auto& item : query)
    if (item.first == key)
      return true;
  return false;
}

std::optional<QJsonObject> BackendRequest::json() const {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  // An array is valid JSON but still gives none here, as does an empty body.
  if (err.error != QJsonParseError::NoError || !doc.isObject())
    return std::nullopt;
  return doc.object();
}

// ---- BackendReply / BackendFault ----

BackendReply BackendReply::json(const QJsonObject& body, int status) {
  // The values are positional and must follow the field order of BackendReply: status, body,
  // contentType, headers, wire, keepOpen, more, moreMs. Changing that order means changing each
  // such list.
  return {status, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json", {}, std::nullopt, false, {}, 0};
}

BackendReply BackendReply::json(const QJsonArray& body, int status) {
  return {status, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json", {}, std::nullopt, false, {}, 0};
}

// Without a code the "code" key is left out rather than sent empty.
BackendReply BackendReply::error(int status, const QString& message, const QString& code) {
  QJsonObject o;
  o.insert(QStringLiteral("error"), message);
  if (!code.isEmpty())
    o.insert(QStringLiteral("code"), code);
  return json(o, status);
}

BackendReply BackendReply::raw(int status, QByteArray body, QByteArray contentType) {
  return {status, std::move(body), std::move(contentType), {}, std::nullopt, false, {}, 0};
}

BackendReply BackendReply::redirect(int status, QByteArray location) {
  BackendReply reply{status, "<html><body><a href=\"" + location + "\">Moved</a></body></html>", "text/html", {}, std::nullopt, false, {}, 0};
  // Having a header makes the server write this reply piece by piece instead of with the one-call
  // write.
  reply.headers.append({"Location", location});
  return reply;
}

BackendFault BackendFault::stall() { return {Kind::Stall, {}, 0}; }
BackendFault BackendFault::dropAfterCommit() { return {Kind::DropAfterCommit, {}, 0}; }
BackendFault BackendFault::answer(BackendReply reply) { return {Kind::Answer, std::move(reply), 0}; }
BackendFault BackendFault::answer(int status, const QJsonObject& body) {
  return {Kind::Answer, BackendReply::json(body, status), 0};
}
// The sign of ms matters to handleRequest: 0 sends at once, and a negative value is treated like
// hold().
BackendFault BackendFault::delay(int ms) { return {Kind::Delay, {}, ms}; }
BackendFault BackendFault::hold() { return {Kind::Hold, {}, -1}; }

// ---- Caller ----

QString Caller::username() const { return user.value(QStringLiteral("username")).toString(); }
QString Caller::storeSlug() const { return store.value(QStringLiteral("slug")).toString(); }
bool Caller::owner() const { return user.value(QStringLiteral("owner")).toBool(); }

// A "can" list decides alone: a user with "owner": true and "can": ["till"] does not have the
// "owner" right. Without a list everyone has till and checkin, "owner" follows the flag, and other
// rights are denied.
bool Caller::can(const QString& right) const {
  const QJsonValue list = user.value(QStringLiteral("can"));
  if (list.isArray())
    return list.toArray().contains(QJsonValue(right));
  if (right == QLatin1String("till") || right == QLatin1String("checkin"))
    return true;
  return right == QLatin1String("owner") && owner();
}

// ---- TestBackend ----

TestBackend::TestBackend(quint16 port, bool untrusted, QObject* parent)
    : QObject(parent), server_(std::make_unique<BackendServer>(this)), untrusted_(untrusted) {
  const QString dir = QStringLiteral(TEST_BACKEND_CERT_DIR "/");
  const QString prefix = untrusted ? QStringLiteral("untrusted-") : QString();
  const QSslCertificate cert(readFile(dir + prefix + QStringLiteral("server.pem")), QSsl::Pem);
  // The key is read as an elliptic-curve key. One of another type comes out null and ends the
  // program at the check below.
  const QSslKey key(readFile(dir + prefix + QStringLiteral("server.key")), QSsl::Ec, QSsl::Pem);
  if (cert.isNull() || key.isNull())
    qFatal("test backend: unreadable server certificate or key in %s", qPrintable(dir));
  // Must come before listen, which creates a TLS server only once a certificate is set.
  server_->sslSetup(cert, key);
  // With port 0 the system picks one. The actual port is kept for the URLs and for listening again
  // after a refusal.
  port_ = server_->listen(QHostAddress::LocalHost, port);
  if (port_ == 0)
    qFatal("test backend: cannot listen on 127.0.0.1:%u", unsigned(port));
  // Every connection is known from the moment it is accepted, so refusing can close
  // the idle ones too (a kept-alive connection that never carried a request would
  // otherwise carry the next one through a refusal).
  auto* tls = qobject_cast<QSslServer*>(server_->servers().value(0));
  if (!tls)
    qFatal("test backend: the server does not speak TLS");
  connect(tls, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket* socket) { track(socket); });
  // Connections are served from the event loop, so registering after listen misses no request.
  registerAllBackendRoutes(*this);
}

TestBackend::~TestBackend() {
  // Runs while server_ still exists, since members are destroyed only after this body. The
  // pointers are guarded because sockets may have gone already.
  for (const auto& s : sockets_)
    if (s)
      s->abort();
}

QString TestBackend::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }
QString TestBackend::localhostUrl() const { return QStringLiteral("https://localhost:%1").arg(port_); }

QList<QSslCertificate> TestBackend::caCertificates() const {
  return QSslCertificate::fromPath(untrusted_ ? untrustedCaPath() : caPath(), QSsl::Pem);
}

QString TestBackend::caPath() { return QStringLiteral(TEST_BACKEND_CERT_DIR "/ca.pem"); }
QString TestBackend::untrustedCaPath() { return QStringLiteral(TEST_BACKEND_CERT_DIR "/untrusted-ca.pem"); }
QString TestBackend::fixtureDir() { return QStringLiteral(TEST_BACKEND_FIXTURE_DIR); }

// Among routes that fit a request, the first registered wins, so "/a/b" must be registered before
// "/a/{}" to be reached with the same method.
void TestBackend::route(const QString& method, const QString& pattern, Handler handler) {
  routes_.append({method.toUpper(), segmentsOf(pattern), std::move(handler)});
}

// The fixture file is read once per name. Later calls return the same object with the handlers'
// changes in it; nothing is written back to the file. A missing or malformed fixture ends the
// program.
QJsonObject& TestBackend::data(const QString& name) {
  auto it = data_.find(name);
  if (it == data_.end()) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(readFile(fixtureDir() + QLatin1Char('/') + name + QStringLiteral(".json")), &err);
    if (!doc.isObject())
      qFatal("test backend: fixture %s is not a JSON object: %s", qPrintable(name), qPrintable(err.errorString()));
    it = data_.emplace(name, doc.object()).first;
  }
  return it->second;
}

QString TestBackend::randomToken() {
  QByteArray bytes(24, Qt::Uninitialized);
  // Fills whole 32-bit words, so the size must stay a multiple of 4 or the tail would remain
  // uninitialized. The 24 bytes are 6 words and encode to 32 characters without padding.
  QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The username is not checked here; caller() looks it up on each request. A user may hold several
// tokens, and revokeToken ends just the one given.
QString TestBackend::issueToken(const QString& username) {
  const QString token = randomToken();
  tokens_.insert(token, username);
  return token;
}

void TestBackend::revokeToken(const QString& token) { tokens_.remove(token); }

// Reads the live "auth" data, so changes made by handlers count from the next lookup. The result
// is a copy: to change a user, write through data("auth").
std::optional<QJsonObject> TestBackend::user(const QString& username) {
  for (const QJsonValue& u : data(QStringLiteral("auth")).value(QStringLiteral("users")).toArray())
    if (u.toObject().value(QStringLiteral("username")).toString() == username)
      return u.toObject();
  return std::nullopt;
}

std::optional<QJsonObject> TestBackend::store(const QString& slug) {
  for (const QJsonValue& s : data(QStringLiteral("auth")).value(QStringLiteral("stores")).toArray())
    if (s.toObject().value(QStringLiteral("slug")).toString() == slug)
      return s.toObject();
  return std::nullopt;
}

// Goes from cookie to token to username to user object, and gives none if any of these is missing.
// A missing store is tolerated and becomes an empty object.
std::optional<Caller> TestBackend::caller(const BackendRequest& request) {
  const auto token = request.cookie(QStringLiteral("zuli_session"));
  if (!token || !tokens_.contains(*token))
    return std::nullopt;
  const auto u = user(tokens_.value(*token));
  if (!u)
    return std::nullopt;
  return Caller{*token, *u, store(u->value(QStringLiteral("store")).toString()).value_or(QJsonObject())};
}

// The handler is called before this returns, so it may capture the caller's locals by reference.
BackendReply TestBackend::withRight(const BackendRequest& request, const QString& right,
                                    const std::function<BackendReply(const Caller&)>& handler) {
  const auto who = caller(request);
  if (!who)
    return BackendReply::error(401, QStringLiteral("Please sign in again."));
  if (!right.isEmpty() && !who->can(right))
    return BackendReply::error(403, QStringLiteral("You do not have access to this."));
  return handler(*who);
}

// Replaces a fault already set for the path, along with its remaining count. The path is a
// concrete one such as "/thing/7", not a route pattern.
void TestBackend::setFault(const QString& path, BackendFault fault, int times) {
  faults_.insert(path, {std::move(fault), times});
}

void TestBackend::clearFault(const QString& path) { faults_.remove(path); }
void TestBackend::clearFaults() { faults_.clear(); }

void TestBackend::setRefuseConnections(bool refuse) {
  const QList<QTcpServer*> servers = server_->servers();
  if (servers.isEmpty())
    return;
  QTcpServer* tcp = servers.first();
  if (refuse) {
    // Listening stops before the open connections are aborted, so a client that reconnects at once
    // is refused.
    tcp->close();
    for (const auto& s : sockets_)
      if (s)
        s->abort();
    sockets_.clear();
  } else if (!tcp->isListening() && !tcp->listen(QHostAddress::LocalHost, port_)) {
    qFatal("test backend: cannot listen again on port %u", unsigned(port_));
  }
}

int TestBackend::releaseHeld(const QString& path) {
  QList<std::function<void()>> sends;
  // Entries are moved out before any is sent, so the sends do not run while held_ is being
  // changed. Held answers for other paths stay.
  held_.removeIf([&](const auto& h) {
    if (h.first != path)
      return false;
    sends.append(h.second);
    return true;
  });
  for (const auto& send : sends)
    send();
  return int(sends.size());
}

QList<BackendRequest> TestBackend::requests(const QString& path) const {
  QList<BackendRequest> out;
  for (const auto& r : log_)
    if (r.path == path)
      out.append(r);
  return out;
}

void TestBackend::track(QTcpSocket* socket) {
  // Drops entries whose socket has been deleted, so the list does not grow with every past
  // connection.
  sockets_.removeIf([](const QPointer<QTcpSocket>& s) { return s.isNull(); });
  if (!sockets_.contains(socket))
    sockets_.append(socket);
}

bool TestBackend::handle(BackendRequest& request, BackendReply* reply, bool* drop, int* delayMs) {
  // Logged before faults and routing, so stalled and unknown requests are recorded too. The logged
  // copy has empty args, as these are filled in only when a route matches.
  log_.append(request);
  std::optional<BackendFault> fault;
  // The lookup uses the exact decoded path, while routing ignores extra slashes: "/a/" reaches the
  // route of "/a" but not a fault set for "/a".
  if (auto it = faults_.find(request.path); it != faults_.end()) {
    // Copied out because the entry may be erased on the next lines.
    fault = it->fault;
    // With times 2 the count goes 2, 1, 0 and the entry is erased on the second request. A count
    // that starts at zero or below is never lowered, so the fault lasts until it is cleared or
    // replaced.
    if (it->remaining > 0 && --it->remaining == 0)
      faults_.erase(it);
  }
  if (fault && fault->kind == BackendFault::Kind::Stall)
    return false;
  if (fault && fault->kind == BackendFault::Kind::Answer) {
    *reply = fault->reply;
    return true;
  }
  // Set before routing, so a delay or hold also applies to the 404 and 405 answers.
  if (fault && (fault->kind == BackendFault::Kind::Delay || fault->kind == BackendFault::Kind::Hold))
    *delayMs = fault->delayMs;

  const QStringList segments = segmentsOf(request.path);
  // Records that some route fits the path under another method, which turns the final answer from
  // 404 into 405.
  bool pathKnown = false;
  for (const Route& route : routes_) {
    if (route.segments.size() != segments.size())
      continue;
    QStringList args;
    bool match = true;
    for (int i = 0; i < segments.size() && match; ++i) {
      // For the pattern "/thing/{}/lines", the path "/thing/7/lines" matches with args ["7"].
      // Other segments must be equal, including case.
      if (route.segments[i] == QLatin1String("{}"))
        args << segments[i];
      else
        match = route.segments[i] == segments[i];
    }
    if (!match)
      continue;
    pathKnown = true;
    if (route.method != request.method)
      continue;
    // Set only once path and method both match, so captures from routes that were passed over do
    // not reach the handler.
    request.args = args;
    *reply = route.handler(request);
    *drop = fault && fault->kind == BackendFault::Kind::DropAfterCommit;
    return true;
  }
  *reply = pathKnown ? BackendReply::error(405, QStringLiteral("Method not allowed."))
                     : BackendReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not Found")}}, 404);
  *drop = fault && fault->kind == BackendFault::Kind::DropAfterCommit;
  return true;
}
