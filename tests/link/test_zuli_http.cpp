// The suite link's HTTP helper against the HTTPS test backend over real TLS.
#include "api/api.h"
#include "link/zuli_http.h"
#include "test_backend.h"

#include <QCoroTask>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTest>

namespace {

const QString kMe = QStringLiteral("/api/v1/store/me");
const QString kLogin = QStringLiteral("/api/v1/auth/login");

std::optional<ZuliAnswer> run(QCoro::Task<std::optional<ZuliAnswer>> task) { return QCoro::waitFor(std::move(task)); }

}  // namespace

class TestZuliHttp : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    backend = std::make_unique<TestBackend>();
    api = std::make_unique<Api>(backend->baseUrl(), backend->caCertificates());
    http = std::make_unique<ZuliHttp>(api->client(), api->baseUrl(), api->extraCa());
  }
  void cleanup() {
    http.reset();
    api.reset();
    backend.reset();
  }

  void urlJoinsTheBase_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    QTest::newRow("path") << "https://b.example" << "/static/zuli-apps.json?t=5" << "https://b.example/static/zuli-apps.json?t=5";
    QTest::newRow("base with slash") << "https://b.example/" << "/help/" << "https://b.example/help/";
    QTest::newRow("path without slash") << "https://b.example" << "api/v1/help/ask" << "https://b.example/api/v1/help/ask";
    QTest::newRow("an address stays below the base") << "https://b.example" << "https://evil.example/x"
                                                    << "https://b.example/https://evil.example/x";
  }
  void urlJoinsTheBase() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, url);
    QNetworkAccessManager client;
    QCOMPARE(ZuliHttp(&client, base).url(path).toString(), url);
  }

  void everyStatusIsAnAnswer() {
    const auto refused = run(http->get(kMe, 8000));
    QVERIFY(refused);
    QCOMPARE(refused->status, 401);
    QVERIFY(refused->body.contains("sign in"));
    const auto missing = run(http->get(QStringLiteral("/static/nothing-here.json"), 8000));
    QVERIFY(missing);
    QCOMPARE(missing->status, 404);
  }

  // The helper shares the backend client's network access manager, yet neither the
  // session cookie nor anything of the cookie jar reaches the backend through it.
  void carriesNoCredentialsToTheBackendsOwnOrigin() {
    const QString token = backend->issueToken(QStringLiteral("asha"));
    api->setToken(token);
    api->client()->cookieJar()->insertCookie([&] {
      QNetworkCookie c("zuli_session", token.toUtf8());
      c.setDomain(QStringLiteral("127.0.0.1"));
      c.setPath(QStringLiteral("/"));
      return c;
    }());
    QVERIFY(QCoro::waitFor(api->get(kMe)).contains(QStringLiteral("user")));  // the session is good
    backend->clearLog();

    const auto answer = run(http->get(kMe, 8000));
    QVERIFY(answer);
    QCOMPARE(answer->status, 401);
    QVERIFY(run(http->postJson(kLogin, "{}", 8000)));
    QCOMPARE(backend->requests().size(), 2);
    for (const BackendRequest& r : backend->requests()) {
      QVERIFY2(!r.hasHeader("Cookie"), r.header("Cookie").constData());
      QVERIFY(!r.hasHeader("Authorization"));
      QVERIFY(!backend->caller(r));
    }
  }

  void aPostCarriesItsBodyAsJson() {
    const auto answer = run(http->postJson(kLogin, R"({"username":"asha","password":"asha@123"})", 8000));
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    const BackendRequest sent = backend->requests(kLogin).constLast();
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(sent.json());
  }

  void noAnswerWhenTheConnectionIsRefused() {
    backend->setRefuseConnections(true);
    QVERIFY(!run(http->get(kMe, 8000)));
    QVERIFY(!run(http->postJson(kLogin, "{}", 8000)));
    backend->setRefuseConnections(false);
    QVERIFY(run(http->get(kMe, 8000)));
  }

  void noAnswerFromAnUntrustedServer() {
    TestBackend rogue(0, true);
    for (const auto& ca : {QList<QSslCertificate>(), QSslCertificate::fromPath(TestBackend::caPath())}) {
      ZuliHttp client(api->client(), rogue.baseUrl(), ca);
      QVERIFY(!run(client.get(kMe, 8000)));
      QVERIFY(!run(client.postJson(kLogin, "{}", 8000)));
    }
    QVERIFY(rogue.requests().isEmpty());
    // The same server is trusted with its own CA (on a client of its own, as a new run would be).
    QNetworkAccessManager other;
    ZuliHttp trusting(&other, rogue.baseUrl(), QSslCertificate::fromPath(TestBackend::untrustedCaPath()));
    QVERIFY(run(trusting.get(kMe, 8000)));
  }

  // A stalled answer, or one that comes after the limit, ends as no answer.
  void theLimitCoversTheWholeAnswer() {
    backend->setFault(kMe, BackendFault::stall());
    QVERIFY(!run(http->get(kMe, 300)));
    backend->setFault(kMe, BackendFault::delay(4000));
    QVERIFY(!run(http->get(kMe, 300)));
    http->setLimitCap(300);
    backend->setFault(kLogin, BackendFault::stall());
    QVERIFY(!run(http->postJson(kLogin, "{}", 30000)));
    QCOMPARE(backend->requests(kLogin).size(), 1);
  }

  // Qt's client re-sends a request whose connection drops before the answer; a
  // POST of the suite link goes out once and ends as no answer.
  void aPostGoesOutAtMostOnce() {
    backend->setFault(kLogin, BackendFault::dropAfterCommit());
    QVERIFY(!run(http->postJson(kLogin, R"({"username":"asha","password":"asha@123"})", 8000)));
    QCOMPARE(backend->requests(kLogin).size(), 1);
  }

private:
  std::unique_ptr<TestBackend> backend;
  std::unique_ptr<Api> api;
  std::unique_ptr<ZuliHttp> http;
};

QTEST_GUILESS_MAIN(TestZuliHttp)
#include "test_zuli_http.moc"
