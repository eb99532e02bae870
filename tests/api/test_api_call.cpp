// The one way screens call the backend: every outcome of a request arrives as a
// value, with the text the user reads, against the HTTPS test backend.
#include "api/api_call.h"
#include "i18n/i18n.h"
#include "test_backend.h"
#include "base/json_writer.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QTest>

namespace {

const QString kMe = QStringLiteral("/api/v1/store/me");
const QString kLogin = QStringLiteral("/api/v1/auth/login");
// Kept as a separate copy of the text; failureTextIsTranslated() checks that it still equals
// api_call::kOffline.
const QString kOffline = QStringLiteral("Could not reach TALVEX — check your internet connection.");
const QByteArray kJson = "application/json";

// Names the call a table row makes, since a row holds plain values; the switch in outcomes() turns
// it into the real call. The last two are calls that must fail before anything is sent: one
// without a client, one with a ".." segment.
enum class Call { get, getObject, post, postOrdered, nullApi, dotPath };

QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

}  // namespace

// Columns are stored as QVariant, which has to know both types. The declarations must stand
// outside any namespace and ahead of the first addColumn() that uses them.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(ApiResult::Kind)

class TestApiCall : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    backend = std::make_unique<TestBackend>();
    api = std::make_unique<Api>(backend->baseUrl(), backend->caCertificates());
    // The table and the language belong to the whole process and not to api or backend. Without
    // this reset, the Hindi set by failureTextIsTranslated() could reach a later test.
    i18n::loadTable(QByteArray());
    i18n::appLang().set(QStringLiteral("en"));
  }
  void cleanup() {
    // The client is destroyed before the server it talks to.
    api.reset();
    backend.reset();
  }

  void outcomes_data() {
    QTest::addColumn<Call>("call");
    // No value leaves the backend to answer in its usual way.
    QTest::addColumn<std::optional<BackendFault>>("fault");
    QTest::addColumn<bool>("refuseConnections");
    QTest::addColumn<ApiResult::Kind>("kind");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QString>("text");  // failureText(); "" for an answer
    QTest::addColumn<int>("sent");      // requests that reached the backend

    using K = ApiResult::Kind;
    const std::optional<QString> none;
    // Returns an optional because the type streamed into a row must be exactly that of the column.
    const auto answer = [](int status, const char* body) {
      return std::optional(BackendFault::answer(BackendReply::raw(status, body, kJson)));
    };
    QTest::newRow("get answered") << Call::get << answer(200, R"({"a":1})") << false << K::answer
                                  << object(R"({"a":1})") << 0 << "" << none << "" << 1;
    // The status stays 0 although the backend sent 201: it is filled in for refusals only.
    QTest::newRow("post answered") << Call::post << answer(201, R"({"id":7})") << false << K::answer
                                   << object(R"({"id":7})") << 0 << "" << none << "" << 1;
    QTest::newRow("ordered post answered") << Call::postOrdered << answer(200, R"({"ok":true})") << false << K::answer
                                           << object(R"({"ok":true})") << 0 << "" << none << "" << 1;
    // The same page through the strict getObject() is a badAnswer, as a later row shows.
    QTest::newRow("plain get reads a page as {}") << Call::get << answer(200, "<html>ok</html>") << false << K::answer
                                                  << QJsonObject() << 0 << "" << none << "" << 1;
    QTest::newRow("refused with message and code")
        << Call::post << answer(409, R"({"error":"Stock changed.","code":"refused"})") << false << K::refused
        << QJsonObject() << 409 << "Stock changed." << std::optional<QString>("refused") << "Stock changed." << 1;
    QTest::newRow("refused without a message") << Call::get << answer(502, "<html>Bad Gateway</html>") << false
                                               << K::refused << QJsonObject() << 502 << "Something went wrong (502)."
                                               << none << "Something went wrong (502)." << 1;
    // There is no fault here: no token is set, so the 401 is the backend's own.
    QTest::newRow("not signed in") << Call::get << std::optional<BackendFault>() << false << K::refused << QJsonObject()
                                   << 401 << "Please sign in again." << none << "Please sign in again." << 1;
    // The user reads the same offline text as for noAnswer; only the kind tells that some reply
    // did arrive.
    QTest::newRow("post redirected") << Call::post
                                     << std::optional(BackendFault::answer(BackendReply::redirect(302, "/login")))
                                     << false << K::badAnswer << QJsonObject() << 0 << "" << none << kOffline << 1;
    QTest::newRow("strict get, a page") << Call::getObject << answer(200, "<html>wifi</html>") << false << K::badAnswer
                                        << QJsonObject() << 0 << "" << none << kOffline << 1;
    // The same text again, but with 0 requests logged, because the connection never carried one.
    QTest::newRow("connection refused") << Call::get << std::optional<BackendFault>() << true << K::noAnswer
                                        << QJsonObject() << 0 << "" << none << kOffline << 0;
    // The backend acted, the answer never came: told as offline, and not sent again.
    QTest::newRow("post dropped after commit") << Call::post << std::optional(BackendFault::dropAfterCommit()) << false
                                               << K::noAnswer << QJsonObject() << 0 << "" << none << kOffline << 1;
    // A null client is an allowed input and gives an ordinary noAnswer.
    QTest::newRow("no backend") << Call::nullApi << std::optional<BackendFault>() << false << K::noAnswer
                                << QJsonObject() << 0 << "" << none << kOffline << 0;
    // The refused path also comes back as a value, so a screen needs no exception handler for it.
    QTest::newRow("a path that is no whole id") << Call::dotPath << std::optional<BackendFault>() << false
                                                << K::noAnswer << QJsonObject() << 0 << "" << none << kOffline << 0;
  }
  void outcomes() {
    QFETCH(Call, call);
    QFETCH(std::optional<BackendFault>, fault);
    QFETCH(bool, refuseConnections);
    QFETCH(ApiResult::Kind, kind);
    QFETCH(QJsonObject, answer);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(std::optional<QString>, code);
    QFETCH(QString, text);
    QFETCH(int, sent);

    // The fault below is tied to this path, so it has to be the one the call uses. The nullApi and
    // dotPath rows set no fault.
    const QString path = call == Call::post || call == Call::postOrdered || call == Call::getObject ? kLogin : kMe;
    if (fault)
      backend->setFault(path, *fault);
    backend->setRefuseConnections(refuseConnections);
    // Holds the same field as the QJsonObject in the post case, so those two cases differ only in
    // the overload they pick.
    OrderedJsonObject ordered;
    ordered.add("username", QJsonValue(QStringLiteral("ravi")));
    // The lambda is not a coroutine: it picks the call and returns its task. What it captures by
    // reference outlives the wait, since waitFor() blocks here. No exception is caught, as every
    // outcome is meant to arrive as a value.
    const ApiResult got = QCoro::waitFor([&]() -> QCoro::Task<ApiResult> {
      switch (call) {
      case Call::get: return api_call::get(api.get(), path);
      case Call::getObject: return api_call::getObject(api.get(), path);
      case Call::post: return api_call::post(api.get(), path, QJsonObject{{"username", "ravi"}});
      case Call::postOrdered: return api_call::post(api.get(), path, ordered);
      case Call::nullApi: return api_call::get(nullptr, path);
      case Call::dotPath: return api_call::get(api.get(), QStringLiteral("/api/v1/store/bill/.."));
      }
      // Each case returns. Leaving out a default lets the compiler warn when a new Call has no
      // case.
      Q_UNREACHABLE();
    }());

    QCOMPARE(got.kind, kind);
    // For noAnswer and badAnswer both ok() and refused() are false, so a caller can't take "not
    // refused" for success.
    QCOMPARE(got.ok(), kind == ApiResult::Kind::answer);
    QCOMPARE(got.refused(), kind == ApiResult::Kind::refused);
    QCOMPARE(got.answer, answer);
    QCOMPARE(got.status, status);
    QCOMPARE(got.message, message);
    QCOMPARE(got.code, code);
    // failureText() is asked for failures only; rows with an answer expect "".
    QCOMPARE(got.ok() ? QString() : got.failureText(), text);
    // Counts requests on every path, so a repeated POST or a followed redirect would show.
    QCOMPARE(backend->requests().size(), sent);
  }

  // The text the user reads follows the language: the backend's message and the
  // offline text are both translated; a screen may name its own offline text.
  void failureTextIsTranslated() {
    // Keyed by language and then by the English text itself, so a changed English sentence no
    // longer finds its translation.
    i18n::loadTable(R"({"hi": {"Could not reach TALVEX — check your internet connection.": "ऑफ़लाइन",
                              "Stock changed.": "स्टॉक बदल गया"}})");
    i18n::appLang().set(QStringLiteral("hi"));
    // The results are filled in by hand, as the text depends only on their fields and on the
    // language; no request is needed.
    ApiResult refused;
    refused.kind = ApiResult::Kind::refused;
    refused.status = 409;
    refused.message = QStringLiteral("Stock changed.");
    ApiResult offline;
    offline.kind = ApiResult::Kind::noAnswer;
    ApiResult unreadable;
    unreadable.kind = ApiResult::Kind::badAnswer;

    QCOMPARE(refused.failureText(), QStringLiteral("स्टॉक बदल गया"));
    // A screen's own text replaces the offline text only. The backend's reason for a refusal still
    // wins.
    QCOMPARE(refused.failureText(QStringLiteral("own")), QStringLiteral("स्टॉक बदल गया"));
    QCOMPARE(offline.failureText(), QStringLiteral("ऑफ़लाइन"));
    QCOMPARE(unreadable.failureText(), QStringLiteral("ऑफ़लाइन"));
    // The screen's own text has no entry in the table and comes back as given.
    QCOMPARE(offline.failureText(QStringLiteral("own")), QStringLiteral("own"));
    QCOMPARE(api_call::offlineText(), QStringLiteral("ऑफ़लाइन"));
    QCOMPARE(QString::fromUtf8(api_call::kOffline), kOffline);
  }

private:
  // Declared first so that it is destroyed last, after the client.
  std::unique_ptr<TestBackend> backend;
  std::unique_ptr<Api> api;
};

QTEST_GUILESS_MAIN(TestApiCall)
#include "test_api_call.moc"
