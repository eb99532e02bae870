// The backend client against the HTTPS test backend over real TLS.
#include "api/api.h"
#include "api/path_segment.h"
#include "platform/url_opener.h"
#include "screens/staff/web_link.h"
#include "ui/snack_bar.h"
#include "test_backend.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>


namespace {

// What a request ended as, turned from an exception into fields a test can compare. An
// ApiException fills refusal alone. BadAnswer sets both flags, while NoAnswer sets only noAnswer,
// so a check of noAnswer accepts either, and a test that must tell them apart has to look at
// badAnswer too.
struct Outcome {
  std::optional<QJsonObject> answer;
  std::optional<ApiException> refusal;
  bool noAnswer = false;
  bool badAnswer = false;  // an answer that is no answer: a redirect, a body that is not a JSON object
};

// QCoro 0.8's waitFor() never returns when the task throws, so the outcome is caught inside.
QCoro::Task<Outcome> capture(QCoro::Task<QJsonObject> task) {
  Outcome o;
  try {
    // Only the three exception types below are caught. Anything else leaves this coroutine by
    // throwing, and run() would then wait forever for the reason given above.
    o.answer = co_await std::move(task);
  } catch (const ApiException& e) {
    o.refusal = e;
  } catch (const BadAnswer&) {
    // Handlers are tried from top to bottom, so an exception that both this handler and the next
    // one match ends here and keeps its badAnswer mark.
    o.noAnswer = true;
    o.badAnswer = true;
  } catch (const NoAnswer&) {
    o.noAnswer = true;
  }
  co_return o;
}

// Runs a local event loop until the task is done, so a test can send a request and read the result
// on the next line.
Outcome run(QCoro::Task<QJsonObject> task) { return QCoro::waitFor(capture(std::move(task))); }

const QString kMe = QStringLiteral("/api/v1/store/me");
const QString kLogin = QStringLiteral("/api/v1/auth/login");

// Malformed JSON, or JSON that is not an object, gives {} without any error. A typo in an expected
// value therefore shows up as an empty object in the comparison.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

}  // namespace

// Tests of Api that look at both ends of a request: the Outcome that run() hands back, and the
// requests the backend logged. A function ending in _data fills the table for the test of the same
// name, and the names in QFETCH must match its columns. Faults are set per path and replace the
// backend's usual answer there.
class TestApi : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test calls this before each test function, and again for every row of a data table, so no
  // log, fault or token carries over. The backend comes first because the client needs its address
  // and CA certificates.
  void init() {
    backend = std::make_unique<TestBackend>();
    api = std::make_unique<Api>(backend->baseUrl(), backend->caCertificates());
  }
  void cleanup() {
    // The client goes before the server it talks to, the reverse of init().
    api.reset();
    backend.reset();
  }

  void absJoinsPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    // An empty path stays empty; it does not turn into the bare base URL.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("leading slash") << "/api/v1/store/me" << "https://b.example/api/v1/store/me";
    QTest::newRow("no leading slash") << "api/v1/store/me" << "https://b.example/api/v1/store/me";
    // A full URL passes through untouched, even for another host or plain http. The choice of
    // whether to send the cookie therefore can't rest on the path alone; cookieOnlyToOwnOrigin()
    // covers that.
    QTest::newRow("full https") << "https://other.example/x" << "https://other.example/x";
    QTest::newRow("full http") << "http://other.example/x" << "http://other.example/x";
  }
  void absJoinsPaths() {
    QFETCH(QString, path);
    QFETCH(QString, url);
    // Only the string is built and nothing is sent, so the host need not exist.
    QCOMPARE(Api(QStringLiteral("https://b.example")).abs(path), url);
  }

  // An id that is empty, "." or ".." is refused before any request: encoding leaves
  // the dots, and the network layer would fold them into another endpoint.
  void dotIdsNeverLeaveTheirPath_data() {
    QTest::addColumn<QString>("path");
    // Selects postJson() or get(), as both must refuse such a path.
    QTest::addColumn<bool>("post");
    QTest::newRow("return request ..") << "/api/v1/store/returns/requests/" + path_segment::of("..") << false;
    QTest::newRow("return request .") << "/api/v1/store/returns/requests/" + path_segment::of(".") << false;
    QTest::newRow("return request empty") << "/api/v1/store/returns/requests/" + path_segment::of("") << false;
    QTest::newRow("leave cancel ..") << "/api/v1/store/staff/leave/" + path_segment::of("..") + "/cancel" << true;
    QTest::newRow("leave decide empty") << "/api/v1/store/staff/leave/" + path_segment::of("") + "/decide" << true;
    // Written out without path_segment::of(), so the client itself has to see through
    // percent-encoded dots, in upper and lower case hex alike.
    QTest::newRow("dots encoded") << QStringLiteral("/api/v1/store/staff/leave/%2E%2e/cancel") << true;
    // The query has to be cut off before the last segment is judged: here that segment is "..",
    // not "..?x=1".
    QTest::newRow("before a query") << QStringLiteral("/api/v1/store/held/..?x=1") << false;
  }
  void dotIdsNeverLeaveTheirPath() {
    QFETCH(QString, path);
    QFETCH(bool, post);
    // 1: refused before sending; 2: any other failure.
    const auto outcome = [](Api* api, QString path, bool post) -> QCoro::Task<int> {
      // The exceptions are turned into numbers inside the coroutine, because waitFor() would not
      // return if one escaped.
      try {
        if (post)
          co_await api->postJson(path, QJsonObject());
        else
          co_await api->get(path);
      } catch (const BadPath&) {
        // Stands ahead of the general handler, so that a refused path is reported as 1 and not
        // swallowed as "any other failure".
        co_return 1;
      } catch (const std::exception&) {
        co_return 2;
      }
      co_return 0;
    };
    QCOMPARE(QCoro::waitFor(outcome(api.get(), path, post)), 1);
    // The exception alone would not show that nothing was sent; the empty log does.
    QVERIFY(backend->requests().isEmpty());
    // Ids that only look like dots stay whole and go out.
    QVERIFY(path_segment::isId(QStringLiteral("...")) && path_segment::isId(QStringLiteral(".a")));
    // Signed out, the backend may well refuse this request, and that is fine. Only 1 would be
    // wrong, since it would mean that the path was stopped in the client.
    QVERIFY(QCoro::waitFor(outcome(api.get(), "/api/v1/store/returns/requests/" + path_segment::of("..."), false)) != 1);
    QCOMPARE(backend->requests().size(), 1);
    QCOMPARE(backend->requests().first().path, QStringLiteral("/api/v1/store/returns/requests/..."));
  }

  // The website path of a web link is refused the same way before its request.
  void webLinkWithDotIdIsRefused() {
    // Takes the place of the real opener and records each URL it is given, so the test can show
    // that no browser would have been started.
    struct Opener final : UrlOpener {
      QCoro::Task<bool> openExternal(QUrl url) override {
        opened.append(url);
        co_return true;
      }
      QList<QUrl> opened;
    } opener;
    // The first path ends in a ".." segment and the second in an empty one, each followed by a
    // query. Both must be stopped before the backend is asked and before the opener is called.
    QCoro::waitFor(web_link::open(api.get(), &opener, QStringLiteral("/insights/..?days=30")));
    QCoro::waitFor(web_link::open(api.get(), &opener, QStringLiteral("/insights/?days=30")));
    QVERIFY(backend->requests().isEmpty());
    QVERIFY(opener.opened.isEmpty());
    QCOMPARE(SnackBar::instance().text(), QStringLiteral("Could not reach TALVEX — check your internet connection."));
  }

  void uriMergesQuery_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Query>("query");
    QTest::addColumn<QString>("url");
    // An entry with an empty value counts as not given, so callers can pass optional filters
    // without testing them first.
    QTest::newRow("empty q dropped, day kept")
        << "/api/v1/store/sales" << Query{{"q", ""}, {"day", "2026-12-17"}} << "https://b.example/api/v1/store/sales?day=2026-12-17";
    QTest::newRow("all empty: path unchanged") << "/api/v1/store/sales" << Query{{"q", ""}} << "https://b.example/api/v1/store/sales";
    // Once the given entries are dropped there is nothing to merge, so the path's own query is not
    // rebuilt and keeps its empty "q=".
    QTest::newRow("own query kept as written when nothing is left") << "/x?q=" << Query{{"q", ""}} << "https://b.example/x?q=";
    // The path's own keys keep their places: a=1 stays first, b changes from 2 to 9 where it
    // stands, and the new c=3 goes to the end, although c was given before b.
    QTest::newRow("own keys first, given key replaces")
        << "/x?a=1&b=2" << Query{{"c", "3"}, {"b", "9"}} << "https://b.example/x?a=1&b=9&c=3";
    // A given empty value does more than get skipped: it also deletes the path's own entry of that
    // key.
    QTest::newRow("given empty value removes own entry") << "/x?a=1&b=2" << Query{{"a", ""}} << "https://b.example/x?b=2";
    // The own value decodes to "p q&r" and is encoded again to the same text. Without the
    // decoding, its percent sign would be encoded a second time as %25.
    QTest::newRow("own entry is decoded and encoded again") << "/x?a=p+q%26r" << Query{{"z", "1"}}
                                                            << "https://b.example/x?a=p+q%26r&z=1";
  }
  void uriMergesQuery() {
    QFETCH(QString, path);
    QFETCH(Query, query);
    QFETCH(QString, url);
    // The default toString() form shows some escapes decoded; FullyEncoded compares what would be
    // sent.
    QCOMPARE(Api(QStringLiteral("https://b.example")).uri(path, query).toString(QUrl::FullyEncoded), url);
  }

  // The exact bytes on the wire, and what a form-decoding server makes of them.
  void queryValuesSurviveOnTheWire_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("wire");
    // A form decoder reads a bare plus as a space, so a real plus has to travel as %2B. The "milk
    // 1L" row is the other half of that rule.
    QTest::newRow("plus") << "a+b" << QByteArray("q=a%2Bb");
    QTest::newRow("percent") << "100%" << QByteArray("q=100%25");
    QTest::newRow("ampersand and equals") << "x&y=z" << QByteArray("q=x%26y%3Dz");
    QTest::newRow("hash") << "#12" << QByteArray("q=%2312");
    QTest::newRow("space as plus") << "milk 1L" << QByteArray("q=milk+1L");
    // Three code points of three UTF-8 bytes each make nine escaped bytes.
    QTest::newRow("devanagari") << QString::fromUtf8("दूध") << QByteArray("q=%E0%A4%A6%E0%A5%82%E0%A4%A7");
    QTest::newRow("unreserved untouched") << "a-b_c.d~e" << QByteArray("q=a-b_c.d~e");
  }
  void queryValuesSurviveOnTheWire() {
    QFETCH(QString, value);
    QFETCH(QByteArray, wire);
    // The "empty" entry is there to be dropped, which is why the expected wire text holds q alone.
    const Outcome o = run(api->get(kMe, Query{{"q", value}, {"empty", ""}}));
    // No token is set, so the backend refuses with 401. The request is logged all the same, and
    // the log is what this test needs.
    QVERIFY(o.refusal && o.refusal->status == 401);
    const auto sent = backend->requests(kMe);
    QCOMPARE(sent.size(), 1);
    // Compares the raw bytes first and then the decoded value, so two mistakes that cancel each
    // other out can't pass.
    QCOMPARE(sent[0].rawQuery, wire);
    QCOMPARE(sent[0].queryValue("q"), value);
    QVERIFY(!sent[0].hasQuery("empty"));
  }

  void headersAndBody() {
    // Signed out: Accept only, no cookie.
    run(api->get(kMe));
    auto r = backend->requests(kMe).last();
    QCOMPARE(r.method, "GET");
    QCOMPARE(r.header("Accept"), "application/json");
    QVERIFY(!r.hasHeader("Cookie"));

    // The token takes effect on the next request of the same client; no new Api is needed.
    api->setToken(QStringLiteral("tok-123"));
    run(api->get(kMe));
    QCOMPARE(backend->requests(kMe).last().header("Cookie"), "zuli_session=tok-123");

    QJsonObject body;
    body.insert("username", QString::fromUtf8("asha ₹"));
    body.insert("password", "p\"w");
    // The path has no leading slash, yet the request is looked up under kLogin below, so this also
    // checks the joining of paths on a real request.
    run(api->postJson(QStringLiteral("api/v1/auth/login"), body));
    r = backend->requests(kLogin).last();
    QCOMPARE(r.method, "POST");
    QCOMPARE(r.header("Content-Type"), "application/json");
    QCOMPARE(r.header("Accept"), "application/json");
    QCOMPARE(r.header("Cookie"), "zuli_session=tok-123");
    QCOMPARE(r.body, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QVERIFY(r.body.contains("\xe2\x82\xb9"));  // UTF-8 as is
  }

  // The cookie goes to the base URL's own scheme, host and port only.
  void cookieOnlyToOwnOrigin() {
    // A second backend on a port of its own, alive at the same time as the first.
    TestBackend other;
    api->setToken(QStringLiteral("secret-token"));
    run(api->get(backend->baseUrl() + kMe));
    QCOMPARE(backend->requests(kMe).last().header("Cookie"), "zuli_session=secret-token");

    run(api->get(backend->localhostUrl() + kMe));  // same server, another host name
    // The count shows that the request did arrive, so a missing cookie means it was withheld and
    // not that nothing was sent.
    QCOMPARE(backend->requests(kMe).size(), 2);
    QVERIFY(!backend->requests(kMe).last().hasHeader("Cookie"));

    run(api->get(other.baseUrl() + kMe));  // same host, another port
    QCOMPARE(other.requests(kMe).size(), 1);
    QVERIFY(!other.requests(kMe).last().hasHeader("Cookie"));
  }

  void successAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QJsonObject>("answer");
    QTest::newRow("object") << 200 << QByteArray(R"({"a":1,"b":"x"})") << object(R"({"a":1,"b":"x"})");
    QTest::newRow("201 object") << 201 << QByteArray(R"({"id":7})") << object(R"({"id":7})");
    // The plain get() is lenient: with a 2xx or 3xx status, a body that can't be read as a JSON
    // object becomes {}. strictAnswers_data() holds the opposite rule.
    QTest::newRow("empty body") << 200 << QByteArray() << QJsonObject();
    QTest::newRow("list") << 200 << QByteArray("[1,2]") << QJsonObject();
    QTest::newRow("html") << 200 << QByteArray("<html>ok</html>") << QJsonObject();
    // The byte 0xFF never occurs in valid UTF-8, so the whole body is discarded and not just the
    // one value.
    QTest::newRow("bad utf-8") << 200 << QByteArray("{\"a\":\"\xff\"}") << QJsonObject();
    QTest::newRow("redirect not followed") << 302 << QByteArray() << QJsonObject();
  }
  void successAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QJsonObject, answer);
    backend->setFault(kMe, BackendFault::answer(BackendReply::raw(status, body, "application/json")));
    const Outcome o = run(api->get(kMe));
    // Must come before the next line, which dereferences the optional.
    QVERIFY(o.answer);
    QCOMPARE(*o.answer, answer);
  }

  // A POST (and a strict GET) counts only a 2xx answer holding a JSON object: a
  // redirect or a page from something on the way is no answer, never a success.
  void strictAnswers_data() {
    QTest::addColumn<BackendReply>("reply");
    QTest::addColumn<bool>("answered");
    const QByteArray json = "application/json";
    QTest::newRow("200 object") << BackendReply::raw(200, R"({"ok":true})", json) << true;
    // An empty object is still an object, so it counts as an answer; an empty body does not.
    QTest::newRow("201 empty object") << BackendReply::raw(201, "{}", json) << true;
    QTest::newRow("301 redirect") << BackendReply::redirect(301, "https://portal.example/login") << false;
    QTest::newRow("302 redirect") << BackendReply::redirect(302, "/login") << false;
    // The status decides before the body does: a readable JSON object doesn't rescue a 303.
    QTest::newRow("303 with a JSON object") << BackendReply::raw(303, R"({"ok":true})", json) << false;
    QTest::newRow("304 empty") << BackendReply::raw(304, "", json) << false;
    QTest::newRow("200 html") << BackendReply::raw(200, "<html><body>Welcome to the hotel wifi</body></html>", "text/html")
                              << false;
    QTest::newRow("200 empty") << BackendReply::raw(200, "", json) << false;
    QTest::newRow("204 no content") << BackendReply::raw(204, "", json) << false;
    QTest::newRow("200 list") << BackendReply::raw(200, "[1,2]", json) << false;
    QTest::newRow("200 text") << BackendReply::raw(200, R"("ok")", json) << false;
    QTest::newRow("200 bad utf-8") << BackendReply::raw(200, "{\"a\":\"\xff\"}", json) << false;
  }
  void strictAnswers() {
    QFETCH(BackendReply, reply);
    QFETCH(bool, answered);
    backend->setFault(kLogin, BackendFault::answer(reply));
    // Both strict calls use the same path because the fault is tied to it. With the plain GET
    // after the loop, each row makes three requests, and a redirect followed to "/login" on this
    // backend would be a fourth.
    for (const bool post : {true, false}) {
      const Outcome o = run(post ? api->postJson(kLogin, QJsonObject()) : api->getObject(kLogin));
      QCOMPARE(bool(o.answer), answered);
      QCOMPARE(o.noAnswer, !answered);
      QCOMPARE(o.badAnswer, !answered);
      // These replies are not refusals either: ApiException is kept for error statuses, so a 3xx
      // must not end up there.
      QVERIFY(!o.refusal);
    }
    // The plain GET keeps reading such answers as {}.
    const Outcome plain = run(api->get(kLogin));
    QVERIFY(plain.answer);
    // Nothing followed a redirect.
    QCOMPARE(backend->requests().size(), 3);
  }

  void errorMessages_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<QString>>("code");
    const QByteArray json = "application/json";
    const std::optional<QString> none;
    // The text comes from "error", then from "detail", and if both are missing or null from a
    // fixed sentence with the status, as in "Something went wrong (500).".
    QTest::newRow("detail only") << 404 << QByteArray(R"({"detail":"No such bill."})") << json << "No such bill." << none;
    QTest::newRow("error wins over detail") << 409 << QByteArray(R"({"error":"E","detail":"D"})") << json << "E" << none;
    QTest::newRow("null error falls to detail") << 422 << QByteArray(R"({"error":null,"detail":"D"})") << json << "D" << none;
    QTest::newRow("with code") << 409 << QByteArray(R"({"error":"Stock changed.","code":"refused"})") << json
                               << "Stock changed." << std::optional<QString>("refused");
    QTest::newRow("401 without code") << 401 << QByteArray(R"({"error":"Please sign in again."})") << json
                                      << "Please sign in again." << none;
    QTest::newRow("403 with code") << 403 << QByteArray(R"({"error":"No access.","code":"denied"})") << json
                                   << "No access." << std::optional<QString>("denied");
    QTest::newRow("null code is none") << 422 << QByteArray(R"({"error":"Bad.","code":null})") << json << "Bad." << none;
    // A code that is not text is turned into text, so 7 arrives as "7"; only null or a missing key
    // leaves it unset.
    QTest::newRow("numeric code as text") << 422 << QByteArray(R"({"error":"Bad.","code":7})") << json << "Bad."
                                          << std::optional<QString>("7");
    QTest::newRow("empty object") << 500 << QByteArray("{}") << json << "Something went wrong (500)." << none;
    QTest::newRow("both null") << 503 << QByteArray(R"({"error":null,"detail":null})") << json
                               << "Something went wrong (503)." << none;
    QTest::newRow("html 502") << 502 << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>")
                              << QByteArray("text/html") << "Something went wrong (502)." << none;
    QTest::newRow("empty body") << 500 << QByteArray() << json << "Something went wrong (500)." << none;
    // 0xC3 opens a two-byte sequence, but a quote follows. The body is not valid UTF-8, so nothing
    // of it is used and the fixed sentence appears.
    QTest::newRow("bad utf-8") << 400 << QByteArray("{\"error\":\"\xc3\"}") << json << "Something went wrong (400)." << none;
    QTest::newRow("list body") << 400 << QByteArray(R"(["x"])") << json << "Something went wrong (400)." << none;
    QTest::newRow("number message") << 400 << QByteArray(R"({"error":42})") << json << "42" << none;
    QTest::newRow("fraction message") << 400 << QByteArray(R"({"detail":1.5})") << json << "1.5" << none;
    QTest::newRow("bool message") << 400 << QByteArray(R"({"error":false})") << json << "false" << none;
    // A list or an object is shown as compact JSON, so its details are not lost.
    QTest::newRow("list message") << 422 << QByteArray(R"({"detail":[{"loc":["body","qty"],"msg":"bad"}]})") << json
                                  << R"([{"loc":["body","qty"],"msg":"bad"}])" << none;
    QTest::newRow("object message") << 422 << QByteArray(R"({"error":{"qty":"bad"}})") << json << R"({"qty":"bad"})" << none;
    // An empty string is not null. It is taken as the message, and the fixed sentence does not
    // replace it.
    QTest::newRow("empty text message") << 400 << QByteArray(R"({"error":""})") << json << "" << none;
  }
  void errorMessages() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, message);
    QFETCH(std::optional<QString>, code);
    backend->setFault(kLogin, BackendFault::answer(BackendReply::raw(status, body, contentType)));
    // Refusals must read the same through the lenient GET and the strict POST.
    for (const bool post : {false, true}) {
      const Outcome o = run(post ? api->postJson(kLogin, QJsonObject()) : api->get(kLogin));
      QVERIFY(o.refusal);
      QCOMPARE(o.refusal->status, status);
      QCOMPARE(o.refusal->message, message);
      QCOMPARE(o.refusal->code, code);
    }
  }

  void refusedConnectionIsNoAnswer() {
    backend->setRefuseConnections(true);
    QVERIFY(run(api->get(kMe)).noAnswer);
    QVERIFY(run(api->postJson(kLogin, QJsonObject())).noAnswer);
    backend->setRefuseConnections(false);
    // A 401 is proof that an answer came back: the same client recovers without being built again.
    QVERIFY(run(api->get(kMe)).refusal);
  }

  // Refusing closes every open connection: one that carried a request and stays kept
  // alive, and one that finished its handshake but never carried a request.
  void refusingClosesEveryConnection() {
    // A bare TLS socket, since Api can't open a connection without sending a request on it.
    QSslSocket idle;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(backend->caCertificates());
    idle.setSslConfiguration(tls);
    QSignalSpy encrypted(&idle, &QSslSocket::encrypted);
    idle.connectToHostEncrypted(QStringLiteral("127.0.0.1"), backend->port());
    // The handshake has to be finished before refusing starts, or this would test a connection
    // still being set up.
    QTRY_COMPARE(encrypted.size(), 1);
    QVERIFY(run(api->get(kMe)).refusal);  // the client keeps that connection alive

    backend->setRefuseConnections(true);
    // The close arrives through the event loop, so the check is repeated until it does or the time
    // runs out.
    QTRY_COMPARE(idle.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(run(api->postJson(kLogin, QJsonObject())).noAnswer);
    // Shows that the POST didn't slip through on the connection kept alive by the earlier GET.
    QVERIFY(backend->requests(kLogin).isEmpty());

    backend->setRefuseConnections(false);
    QVERIFY(run(api->postJson(kLogin, QJsonObject())).refusal);
  }

  void untrustedCertificateRefused() {
    TestBackend rogue(0, true);
    // Tried with no CA given and with the CA of the ordinary test backend; neither vouches for
    // this server.
    for (const auto& ca : {QList<QSslCertificate>(), QSslCertificate::fromPath(TestBackend::caPath())}) {
      Api client(rogue.baseUrl(), ca);
      client.setToken(QStringLiteral("secret-token"));
      QVERIFY(run(client.get(kMe)).noAnswer);
      QVERIFY(run(client.postJson(kLogin, QJsonObject())).noAnswer);
    }
    QVERIFY(rogue.requests().isEmpty());  // nothing, the cookie included, left before the handshake failed
    // The same server is trusted with its own CA.
    Api trusting(rogue.baseUrl(), QSslCertificate::fromPath(TestBackend::untrustedCaPath()));
    // The control: with the right CA a 401 arrives, so the failures above came from the missing
    // trust and not from a server that doesn't respond.
    QVERIFY(run(trusting.get(kMe)).refusal);
  }

  void stalledTransferEndsAsNoAnswer() {
    // Pins the default of 60 seconds, then shortens it so that the test doesn't have to wait that
    // long.
    QCOMPARE(api->stallTimeout(), 60000);
    api->setStallTimeout(400);
    backend->setFault(kMe, BackendFault::stall());
    backend->setFault(kLogin, BackendFault::stall());
    for (const bool post : {false, true}) {
      QElapsedTimer clock;
      clock.start();
      // With a limit of 400 ms, a timer 5% early fires at 380, and the lower bound of 370 leaves a
      // little room. The upper bound of 5000 lies far below the default, so a shortened limit that
      // was ignored would fail.
      QVERIFY(run(post ? api->postJson(kLogin, QJsonObject()) : api->get(kMe)).noAnswer);
      // Qt's coarse timers may fire up to 5% early.
      QVERIFY2(clock.elapsed() >= 370 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
    // A POST that stalls must not be tried again.
    QCOMPARE(backend->requests(kLogin).size(), 1);
  }

  // Qt's client re-sends a request whose connection drops before the answer; a
  // POST of Api goes out once and ends as no answer, while its effect stays.
  void postGoesOutAtMostOnce() {
    QJsonObject body;
    body.insert("username", "asha");
    body.insert("password", "asha@123");
    backend->setFault(kLogin, BackendFault::dropAfterCommit());
    QVERIFY(run(api->postJson(kLogin, body)).noAnswer);
    QCOMPARE(backend->requests(kLogin).size(), 1);

    // The control: a plain post through Qt's client is sent again on the same drop.
    backend->clearLog();
    // The log was just cleared, so the count below belongs to this manager alone. The drop fault
    // is still in force.
    QNetworkAccessManager plain;
    QNetworkRequest req(QUrl(backend->baseUrl() + kLogin));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Adds to the system's certificates, while setCaCertificates() would replace them.
    tls.addCaCertificates(backend->caCertificates());
    req.setSslConfiguration(tls);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = plain.post(req, QJsonDocument(body).toJson());
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(10000));
    QVERIFY(backend->requests(kLogin).size() > 1);
    // Qt leaves the reply to the caller to delete.
    reply->deleteLater();

    // Once the drop is over, the next post goes through normally.
    backend->clearFaults();
    // The same body now logs in and brings back a token, so the earlier lack of an answer was due
    // to the drop and not to the request.
    const Outcome o = run(api->postJson(kLogin, body));
    QVERIFY(o.answer && o.answer->value("token").isString());
  }

private:
  // Declared before the client so that it is destroyed after it, the same order as in cleanup().
  std::unique_ptr<TestBackend> backend;
  std::unique_ptr<Api> api;
};

// Supplies a QCoreApplication, which the network classes and waitFor() need for their event loop,
// without any window system.
QTEST_GUILESS_MAIN(TestApi)
#include "test_api.moc"
