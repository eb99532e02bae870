// The test backend's stock paths refuse what a real backend refuses, so the
// screens' tests prove the app's handling and not the fake's leniency.
#include "stock_rig.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace {

// Without an HTTP answer the status stays 0, and a reply that is no JSON object leaves the body
// empty, so a lost connection cannot pass for a refusal.
struct Answer {
  int status = 0;
  QJsonObject body;
};

// One raw request with the caller's session cookie (none for an empty user).
Answer call(TestBackend& backend, const QString& user, const QString& method, const QString& path,
            const QByteArray& body = QByteArray()) {
  QNetworkAccessManager client;
  QNetworkRequest request(QUrl(backend.baseUrl() + path));
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  // The backend's CA joins the default ones. The configuration has to be on the request before it
  // is sent, or the TLS handshake would reject a certificate issued by that CA.
  tls.addCaCertificates(backend.caCertificates());
  request.setSslConfiguration(tls);
  if (!user.isEmpty())
    request.setRawHeader("Cookie", "zuli_session=" + backend.issueToken(user).toUtf8());
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  // Any method other than "GET" goes out as a POST, and a body passed along with GET is not sent.
  QNetworkReply* reply = method == QLatin1String("GET") ? client.get(request) : client.post(request, body);
  QSignalSpy finished(reply, &QNetworkReply::finished);
  // Waiting runs an event loop for at most 5 seconds. The result is not looked at: if no headers
  // came in time, the status below reads 0 and the caller's comparison fails.
  finished.wait(5000);
  Answer a;
  a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  a.body = QJsonDocument::fromJson(reply->readAll()).object();
  reply->deleteLater();
  return a;
}

}  // namespace

class TestStockBackend : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Each row is one request and the status it must get: 401 without a session, 403 without the
  // right, 404 for a path or lookup that finds nothing, 422 for unusable input, 409 for a count in
  // the wrong state.
  void refuses_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    const QString b = QStringLiteral("/api/v1/store/stock");
    // A complete line for product 501. The rows below spoil one value in a copy of it, so a
    // refusal points at that value.
    const QByteArray line = R"({"product_id":501,"qty":1,"free_qty":0,"unit_price":20,"mrp":24,"tax_rate":0,"expiry_date":null})";
    // Puts the fixed uid, the header fields and the lines into one body. With empty lines it ends
    // in "lines":[] and is still valid JSON, so that row tests the missing lines and not a parse
    // error.
    auto receipt = [](const QByteArray& lines, const QByteArray& rest = R"("supplier_id":null,"invoice_no":"")") {
      return QByteArray(R"({"client_uid":"0011223344556677",)") + rest + R"(,"lines":[)" + lines + "]}";
    };
    QTest::newRow("signed out") << "" << "GET" << b + "/tasks" << QByteArray() << 401;
    QTest::newRow("without the stock right") << "sunil" << "GET" << b + "/tasks" << QByteArray() << 403;
    QTest::newRow("till staff cannot count") << "ravi" << "GET" << b + "/counts" << QByteArray() << 403;
    QTest::newRow("job of no one") << "kiran" << "POST" << b + "/tasks/999" << QByteArray("{}") << 404;
    QTest::newRow("job id that is no number") << "kiran" << "POST" << b + "/tasks/abc" << QByteArray("{}") << 404;
    // Answered like job 999, which does not exist, so the caller cannot tell that another store
    // has a job 11.
    QTest::newRow("job of another store") << "kiran" << "POST" << b + "/tasks/11" << QByteArray("{}") << 404;
    QTest::newRow("expiry without a window") << "kiran" << "GET" << b + "/expiry" << QByteArray() << 422;
    QTest::newRow("expiry window 0") << "kiran" << "GET" << b + "/expiry?days=0" << QByteArray() << 422;
    QTest::newRow("lookup of nothing") << "kiran" << "GET" << b + "/receive/lookup" << QByteArray() << 422;
    QTest::newRow("lookup of an unknown code") << "kiran" << "GET" << b + "/receive/lookup?code=123" << QByteArray() << 404;
    QTest::newRow("lookup of another store's product") << "kiran" << "GET" << b + "/receive/lookup?product_id=101" << QByteArray() << 404;
    QTest::newRow("lookup with an unknown supplier") << "kiran" << "GET" << b + "/receive/lookup?code=8906020470020&supplier_id=99" << QByteArray() << 422;
    QTest::newRow("receipt that is no object") << "kiran" << "POST" << b + "/receive" << QByteArray("[1]") << 422;
    QTest::newRow("receipt without uid") << "kiran" << "POST" << b + "/receive" << QByteArray(R"({"lines":[]})") << 422;
    QTest::newRow("receipt without lines") << "kiran" << "POST" << b + "/receive" << receipt("") << 422;
    QTest::newRow("receipt of an unknown supplier") << "kiran" << "POST" << b + "/receive" << receipt(line, R"("supplier_id":99,"invoice_no":"")") << 422;
    QTest::newRow("receipt without an invoice text") << "kiran" << "POST" << b + "/receive" << receipt(line, R"("supplier_id":null,"invoice_no":5)") << 422;
    // replace() changes its array in place, hence the copy of the shared line. "501" occurs in it
    // once, as the product id.
    QTest::newRow("receipt of another store's product") << "kiran" << "POST" << b + "/receive" << receipt(QByteArray(line).replace("501", "101")) << 422;
    QTest::newRow("receipt of nothing received") << "kiran" << "POST" << b + "/receive" << receipt(QByteArray(line).replace(R"("qty":1)", R"("qty":0)")) << 422;
    // The closing brace in the pattern ties the match to the last field: "expiry_date":null}
    // becomes "expiry_date":"2026-13-01"}, a date with month 13.
    QTest::newRow("receipt with a bad expiry") << "kiran" << "POST" << b + "/receive" << receipt(QByteArray(line).replace("null}", R"("2026-13-01"})")) << 422;
    QTest::newRow("count of no one") << "kiran" << "GET" << b + "/counts/999" << QByteArray() << 404;
    QTest::newRow("save of an unknown product") << "kiran" << "POST" << b + "/counts/12/save" << QByteArray(R"({"counts":{"508":1}})") << 422;
    QTest::newRow("save of a negative quantity") << "kiran" << "POST" << b + "/counts/12/save" << QByteArray(R"({"counts":{"501":-1}})") << 422;
    // The quantities are there but not wrapped in "counts", so the body must be refused and not
    // read as an empty save.
    QTest::newRow("save without counts") << "kiran" << "POST" << b + "/counts/12/save" << QByteArray(R"({"501":1})") << 422;
    // Body and product are fine here; the 409 comes from the state of count 7, which is already
    // applied.
    QTest::newRow("save of a closed count") << "kiran" << "POST" << b + "/counts/7/save" << QByteArray(R"({"counts":{"501":1}})") << 409;
    QTest::newRow("apply of an applied count") << "kiran" << "POST" << b + "/counts/7/apply" << QByteArray("{}") << 409;
    QTest::newRow("apply of no count") << "kiran" << "POST" << b + "/counts/999/apply" << QByteArray("{}") << 404;
    QTest::newRow("new count with a bad body") << "kiran" << "POST" << b + "/counts" << QByteArray("nope") << 422;
  }
  void refuses() {
    QFETCH(QString, user);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    // A new backend for each row keeps one request from influencing the next.
    TestBackend backend;
    const Answer a = call(backend, user, method, path, body);
    QTEST(a.status, "status");
    QVERIFY(!a.body.value(QStringLiteral("error")).toString().isEmpty());
    // Nothing changed by a refusal.
    QCOMPARE(backend.data(QStringLiteral("stock")).value("stores").toObject().value("mg-road").toObject().value("next_purchase_id").toInteger(), 3051);
  }

  // A client that lost the answer sends its receipt again under the same client_uid. The backend
  // must then book the goods once and repeat its first answer.
  void aRepeatedReceiptGetsTheFirstAnswer() {
    TestBackend backend;
    const QString path = QStringLiteral("/api/v1/store/stock/receive");
    const QByteArray first =
        R"({"client_uid":"aa11bb22cc33dd44","supplier_id":7,"invoice_no":"X-1","lines":[{"product_id":501,"qty":2,"free_qty":0,"unit_price":21,"mrp":24,"tax_rate":0,"expiry_date":"2027-01-31"}]})";
    const Answer a = call(backend, QStringLiteral("kiran"), QStringLiteral("POST"), path, first);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.body.value("purchase_id").toInteger(), 3051);
    // Same uid, another body: the first answer, no second receipt.
    QByteArray again = first;
    // Quantity 5 in place of 2 shows that the uid alone decides: the changed body is neither
    // booked nor refused.
    again.replace("\"qty\":2", "\"qty\":5");
    const Answer b = call(backend, QStringLiteral("kiran"), QStringLiteral("POST"), path, again);
    QCOMPARE(b.status, 200);
    QCOMPARE(b.body, a.body);
    const QJsonObject store = backend.data(QStringLiteral("stock")).value("stores").toObject().value("mg-road").toObject();
    // Two requests were answered with 200, yet only one purchase is on record.
    QCOMPARE(store.value("purchases").toArray().size(), 1);
    QCOMPARE(store.value("receipts").toArray().first().toObject().value("supplier").toString(),
             QStringLiteral("Nandini Dairy Distributors"));
    // Another store with the same uid is another receipt.
    const QByteArray other = QByteArray(first).replace("\"supplier_id\":7", "\"supplier_id\":null").replace("501", "101");
    QStringList can{"till", "stock"};
    // This is a reference, so the insert below changes the backend's own data and the next request
    // sees the new right.
    QJsonObject& auth = backend.data(QStringLiteral("auth"));
    QJsonArray users = auth.value("users").toArray();
    for (int i = 0; i < users.size(); ++i)
      if (users[i].toObject().value("username") == QStringLiteral("ravi")) {
        // JSON values are copied out, so the change is written back level by level: user into the
        // array, array into the auth object.
        QJsonObject u = users[i].toObject();
        u.insert("can", QJsonArray::fromStringList(can));
        users[i] = u;
      }
    auth.insert("users", users);
    const Answer c = call(backend, QStringLiteral("ravi"), QStringLiteral("POST"), path, other);
    QCOMPARE(c.status, 200);
    // The uid is known only within a store: this one answers with its own number 1201, neither the
    // stored answer 3051 nor the following 3052.
    QCOMPARE(c.body.value("purchase_id").toInteger(), 1201);
  }
};

// The Q_OBJECT class is defined in this source file, so its generated moc code is included right
// after it.
QTEST_MAIN(TestStockBackend)
#include "test_stock_backend.moc"
