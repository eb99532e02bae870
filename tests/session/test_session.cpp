// The session against the HTTPS test backend, with in-memory device stores.
#include "api/api.h"
#include "data/session.h"
#include "support/fake_platform.h"
#include "test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>


namespace {

// These paths serve twice: setFault() picks the request to disturb by them, and requests() filters
// the backend's log by them. They have to match what Api really asks for, or a fault would not
// fire and a count would stay 0.
const QString kMe = QStringLiteral("/api/v1/store/me");
const QString kLogin = QStringLiteral("/api/v1/auth/login");
const QString kMfa = QStringLiteral("/api/v1/auth/mfa");
const QString kLogout = QStringLiteral("/api/v1/auth/logout");
// Sign-in gives this text for more than a lost connection: the tests also expect it when "me"
// answers 500, when a second step is announced without a token, and when "me" names no user or
// business. The dash is not ASCII, hence fromUtf8.
const QString kOffline = QString::fromUtf8("Could not reach TALVEX — check your internet connection.");

// Text that is not a JSON object gives an empty object rather than an error, so a typo in a
// literal shows up only as a failed comparison later.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }
// QJsonObject keeps its keys sorted, so equal objects give equal text. That lets the tests compare
// the stored user with session->me() as strings.
QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Waits until the session has no request left in the backend's queue of work.
void settle(int ms = 150) { QTest::qWait(ms); }

}  // namespace

// Each test drives a real Session through a real Api against TestBackend, then looks at three
// places that have to agree: the session's getters, the device's two stores (preferences for the
// user and the token's mark, credentials for the token) and the backend's request log. Faults and
// store contents are set before the call under test. Calls are awaited with QCoro::waitFor; work
// that goes on after the call returns is polled with QTRY_COMPARE.
class TestSession : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test runs this before each test function and each data row, so stores, faults, counters and
  // the request log start fresh. The order matters: Api needs the backend's address and
  // certificates, and Session is given plain pointers to the Api and the device's stores.
  void init() {
    backend = std::make_unique<TestBackend>();
    device = std::make_unique<FakePlatform>();
    api = std::make_unique<Api>(backend->baseUrl(), backend->caCertificates());
    session = std::make_unique<Session>(api.get(), &device->prefs, &device->credentials);
  }
  void cleanup() {
    // Gives a refresh still under way time to finish while the objects it uses exist. The resets
    // then run in reverse order of creation, because Session points into api and device.
    settle(50);
    session.reset();
    api.reset();
    device.reset();
    backend.reset();
  }

  void signedOutAtFirstStart() {
    // The spy counts only from its creation, so it has to exist before init() for the single
    // notification to be seen.
    QSignalSpy changed(session.get(), &Session::changed);
    QVERIFY(!session->ready());
    QCoro::waitFor(session->init());
    QVERIFY(session->ready());
    QCOMPARE(changed.size(), 1);
    QVERIFY(!session->me());
    QCOMPARE(session->scope(), "@");
    QVERIFY(!api->token());
    // That something was not sent can only be checked after giving it time to be sent; without the
    // wait this would pass even if a refresh were about to start.
    settle();
    QVERIFY(backend->requests().isEmpty());
  }

  // The credential store is read at start only where it may hold a token of this device:
  // a stored user, the mark of a token not yet removed, or a store set aside as damaged.
  // A token found without a readable user is removed, and its mark goes with it; one the
  // credential store would not delete keeps (or gets) the mark, so the next start tries again.
  void startReadsCredentialsOnlyWhereATokenMayBe_data() {
    // The first five columns set the device up, the last four are what is expected after the
    // start. An invalid storedMe means the preference is absent, which is a different case from a
    // value that cannot be read.
    QTest::addColumn<QVariant>("storedMe");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("setAside");
    QTest::addColumn<bool>("token");
    QTest::addColumn<bool>("refuseRemoval");
    QTest::addColumn<int>("reads");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("tokenLeft");
    QTest::addColumn<bool>("markLeft");
    const QVariant none;
    const QVariant ravi(QStringLiteral(R"({"user":{"username":"ravi"},"business":{"slug":"s12"}})"));
    const QVariant broken(QStringLiteral("{broken"));
    const QVariant list(QStringLiteral("[1,2]"));
    QTest::newRow("fresh device") << none << false << false << false << false << 0 << false << false << false;
    // The row begins without a mark and ends with one: a device that holds a user and a token but
    // no mark gets it through the refresh that follows the start.
    QTest::newRow("stored user") << ravi << false << false << true << false << 1 << true << true << true;
    QTest::newRow("token written, user never written") << none << true << false << true << false << 1 << false << false << false;
    QTest::newRow("marked, token never written") << none << true << false << false << false << 1 << false << false << false;
    QTest::newRow("marked, keychain refuses deletion") << none << true << false << true << true << 1 << false << true << true;
    QTest::newRow("user not JSON") << broken << false << false << true << false << 1 << false << false << false;
    // Valid JSON that is an array is treated like broken JSON: the user counts as unreadable, so
    // the token found is removed together with its mark.
    QTest::newRow("user not an object") << list << true << false << true << false << 1 << false << false << false;
    QTest::newRow("store set aside") << none << false << true << true << false << 1 << false << false << false;
    QTest::newRow("store set aside, nothing kept") << none << false << true << false << false << 1 << false << false << false;
    // The mark is made where it was missing: the next start no longer sees a set-aside store.
    QTest::newRow("store set aside, keychain refuses deletion") << none << false << true << true << true << 1 << false << true << true;
  }
  void startReadsCredentialsOnlyWhereATokenMayBe() {
    QFETCH(QVariant, storedMe);
    QFETCH(bool, marked);
    QFETCH(bool, setAside);
    QFETCH(bool, token);
    QFETCH(bool, refuseRemoval);
    QFETCH(int, reads);
    QFETCH(bool, signedIn);
    QFETCH(bool, tokenLeft);
    QFETCH(bool, markLeft);
    if (storedMe.isValid())
      device->prefs.values.insert(Session::kMeKey, storedMe);
    if (marked)
      device->prefs.values.insert(Session::kTokenKeptKey, true);
    if (setAside)
      device->prefs.markSetAside();
    // The token is placed before removal is refused and before init(), so the session meets it as
    // something left by an earlier run. Without a token, stored stays a null string and is not
    // compared, since no such row expects a sign-in.
    const QString stored = token ? signInDirectly("ravi") : QString();
    device->credentials.refuseRemoval = refuseRemoval;
    QCoro::waitFor(session->init());
    QVERIFY(session->ready());
    // The counter can be compared as an absolute number because the device is new for each row;
    // startAgain() has to take a difference instead.
    QCOMPARE(device->credentials.reads, reads);
    QCOMPARE(session->signedIn(), signedIn);
    QCOMPARE(api->token(), signedIn ? std::optional<QString>(stored) : std::nullopt);
    QCOMPARE(device->credentials.secrets.contains(Session::kTokenKey), tokenLeft);
    if (signedIn) {
      // init() returns without waiting for the refresh, so the request is polled for rather than
      // expected at once.
      QTRY_COMPARE(backend->requests(kMe).size(), 1);  // the refresh, which also marks the kept token
    } else {
      settle();
      QVERIFY(backend->requests().isEmpty());  // the token went nowhere
    }
    // Polled because in the "stored user" row the mark appears only some time after init() has
    // returned. Where no mark is expected, the check passes as soon as the mark is absent.
    QTRY_COMPARE(device->prefs.contains(Session::kTokenKeptKey), markLeft);
  }

  // Without the mark, a token is not written: no start would look for it.
  void tokenStoredOnlyUnderItsMark_data() {
    // Writes are counted from 0. With 0 the mark itself fails and nothing is kept; with 1 the mark
    // is written, the token follows, and the write of the user fails. Setting -1 later turns the
    // failures off.
    QTest::addColumn<int>("failFrom");  // the first preference write that fails
    QTest::addColumn<bool>("tokenStored");
    QTest::newRow("mark not written") << 0 << false;
    QTest::newRow("user not written") << 1 << true;
  }
  void tokenStoredOnlyUnderItsMark() {
    QFETCH(int, failFrom);
    QFETCH(bool, tokenStored);
    device->prefs.failFrom = failFrom;
    // Sign-in succeeds although the device could not store everything: the session then lives in
    // memory and is lost at the next start.
    QVERIFY(QCoro::waitFor(session->login("ravi", "ravi@123")).ok);
    // The log holds attempted writes too, as the mark is found here even in the row where writing
    // it fails. Being first in the log shows that the mark comes before the user; the next two
    // checks show that the token depends on it.
    QCOMPARE(device->prefs.setLog.value(0), Session::kTokenKeptKey + QStringLiteral("=true"));
    QCOMPARE(device->credentials.secrets.contains(Session::kTokenKey), tokenStored);
    QCOMPARE(device->prefs.contains(Session::kTokenKeptKey), tokenStored);
    QVERIFY(!device->prefs.contains(Session::kMeKey));

    // The next start finds no user: a stored token is removed, and its mark with it.
    device->prefs.failFrom = -1;
    // The credential store is read once where the mark was written and not at all where it was
    // not, because neither row left a user that would be a reason to look.
    QCOMPARE(startAgain(), tokenStored ? 1 : 0);
    QVERIFY(device->credentials.secrets.isEmpty());
    QVERIFY(!device->prefs.contains(Session::kTokenKeptKey));
  }

  void startWithStoredSessionRefreshes() {
    const QString token = signInDirectly("ravi");
    // The stored business "old" differs on purpose from the backend's "s12". The scope therefore
    // tells which answer is in use: "ravi@old" from the device, then "ravi@s12" once the refresh
    // is taken.
    device->prefs.values.insert(Session::kMeKey, QStringLiteral(R"({"user":{"username":"ravi"},"business":{"slug":"old"}})"));
    QCoro::waitFor(session->init());
    QCOMPARE(session->scope(), "ravi@old");  // shown from the stored answer first
    QTRY_COMPARE(session->scope(), "ravi@s12");
    QCOMPARE(backend->requests(kMe).size(), 1);
    // Shows that the token read from the credential store is the one sent, since this session
    // never went through login().
    QCOMPARE(backend->requests(kMe)[0].header("Cookie"), ("zuli_session=" + token).toUtf8());
    // The refreshed answer also replaces the stored one, so the next start shows "s12" from the
    // beginning.
    QCOMPARE(device->prefs.getString(Session::kMeKey), compact(*session->me()));
  }

  void offlineStartKeepsCachedUser() {
    device->credentials.secrets.insert(Session::kTokenKey, QStringLiteral("tok"));
    const QString me = QStringLiteral(R"({"user":{"username":"asha","role":"owner"},"business":{"slug":"s12","name":"Asha Kirana Store"},"owner":true})");
    device->prefs.values.insert(Session::kMeKey, me);
    // The backend never issued "tok", so it must not get to judge it. With connections refused,
    // the start has only the device's stores to go by.
    backend->setRefuseConnections(true);
    QCoro::waitFor(session->init());
    QCOMPARE(session->scope(), "asha@s12");
    QCOMPARE(session->businessName(), "Asha Kirana Store");
    QVERIFY(session->can("till"));
    // The refresh finds no answer and changes nothing.
    QCOMPARE(QCoro::waitFor(session->refreshMe()), true);
    QCOMPARE(session->scope(), "asha@s12");
    QCOMPARE(api->token(), std::optional<QString>("tok"));
    QCOMPARE(device->credentials.secrets.value(Session::kTokenKey), "tok");
    QCOMPARE(device->prefs.getString(Session::kMeKey), me);
  }

  void refreshMeOutcomes_data() {
    // result is not the same as "a fresh answer was taken": refreshMe() gives true when no answer
    // came at all, but false for an answer such as 500, 409 or 404 that leaves the user signed in.
    // Only 401 and 403 sign out here, and only 403 leaves a text in deniedText().
    QTest::addColumn<int>("status");  // 0: answered normally, -1: no answer
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("denied");
    QTest::newRow("answer") << 0 << QByteArray() << true << true << "";
    QTest::newRow("401 signs out") << 401 << QByteArray(R"({"error":"Please sign in again."})") << false << false << "";
    QTest::newRow("403 signs out, keeps message")
        << 403 << QByteArray(R"({"error":"Your access was removed."})") << false << false << "Your access was removed.";
    // The body is not JSON, so there is no message to show and the text is built from the status:
    // 403 gives "Something went wrong (403)."
    QTest::newRow("403 without a message") << 403 << QByteArray("<html>Forbidden</html>") << false << false
                                           << "Something went wrong (403).";
    QTest::newRow("500 keeps the user") << 500 << QByteArray("<html>oops</html>") << false << true << "";
    QTest::newRow("409 with code keeps the user") << 409 << QByteArray(R"({"error":"x","code":"refused"})") << false << true << "";
    QTest::newRow("404 keeps the user") << 404 << QByteArray(R"({"detail":"Not Found"})") << false << true << "";
    QTest::newRow("no answer keeps the user") << -1 << QByteArray() << true << true << "";
  }
  void refreshMeOutcomes() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, result);
    QFETCH(bool, signedIn);
    QFETCH(QString, denied);
    QVERIFY(QCoro::waitFor(session->login("asha", "asha@123")).ok);
    const QJsonObject before = *session->me();
    // A changed answer shows the refresh took it.
    QJsonObject& auth = backend->data("auth");
    // Qt's JSON containers are values, so the changed store has to be put back into the array and
    // the array into auth. Only auth refers to the backend's own data; changing the copies alone
    // would leave its answer as it was.
    QJsonArray stores = auth["stores"].toArray();
    QJsonObject s12 = stores[0].toObject();
    s12["name"] = "Asha Kirana & Sons";
    stores[0] = s12;
    auth["stores"] = stores;
    if (status > 0)
      backend->setFault(kMe, BackendFault::answer(BackendReply::raw(status, body, "application/json")));
    if (status < 0)
      backend->setRefuseConnections(true);
    // Created after the sign-in so that the sign-in's own notifications are not counted.
    QSignalSpy changed(session.get(), &Session::changed);

    QCOMPARE(QCoro::waitFor(session->refreshMe()), result);
    QCOMPARE(session->signedIn(), signedIn);
    QCOMPARE(session->deniedText(), denied);
    QCOMPARE(device->credentials.secrets.contains(Session::kTokenKey), signedIn);
    QCOMPARE(device->prefs.contains(Session::kMeKey), signedIn);
    // Three outcomes: a good answer is taken, stored and announced once; a failure that keeps the
    // user changes and announces nothing; a refusal clears token and user and is announced once.
    if (status == 0) {
      QCOMPARE(session->businessName(), "Asha Kirana & Sons");
      QCOMPARE(device->prefs.getString(Session::kMeKey), compact(*session->me()));
      QCOMPARE(changed.size(), 1);
    } else if (signedIn) {
      QCOMPARE(*session->me(), before);
      QCOMPARE(changed.size(), 0);
    } else {
      QVERIFY(!api->token());
      QCOMPARE(session->scope(), "@");
      QCOMPARE(changed.size(), 1);
    }
  }

  void successfulRefreshClearsDenial() {
    // The password is accepted here and the refusal comes from the "me" request after it. The text
    // appears both as the sign-in's error and in deniedText(), which outlives the call.
    QCOMPARE(QCoro::waitFor(session->login("deepa", "deepa@123")).error, "Your access to this store has been suspended.");
    QCOMPARE(session->deniedText(), "Your access to this store has been suspended.");
    QVERIFY(QCoro::waitFor(session->login("asha", "asha@123")).ok);
    // Compares with nullopt rather than an empty text: after a successful sign-in there is no
    // denial at all.
    QCOMPARE(session->denied(), std::nullopt);
  }

  void loginOutcomes_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("scope");
    // Only the name is trimmed: "  asha \t" is sent as "asha", while the leading space in the next
    // row's password is sent along and makes it wrong.
    QTest::newRow("owner, trimmed name") << "  asha \t" << "asha@123" << true << "" << "asha@s12";
    QTest::newRow("password sent as typed") << "asha" << " asha@123" << false << "Invalid username or password." << "@";
    QTest::newRow("wrong password") << "ravi" << "nope" << false << "Invalid username or password." << "@";
    QTest::newRow("unknown user") << "nobody" << "x" << false << "Invalid username or password." << "@";
    QTest::newRow("empty name: backend refuses the body") << "" << "x" << false << "username and password are required." << "@";
    // A token has been issued by the time "me" refuses, so this row checks that a sign-in failing
    // halfway leaves neither token nor user behind.
    QTest::newRow("me refused after login") << "deepa" << "deepa@123" << false
                                            << "Your access to this store has been suspended." << "@";
  }
  void loginOutcomes() {
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QString, scope);
    const LoginResult r = QCoro::waitFor(session->login(username, password));
    QCOMPARE(r.ok, ok);
    // A missing error counts as an empty text here, which is what the successful row expects.
    QCOMPARE(r.error.value_or(QString()), error);
    QVERIFY(!r.mfaToken);
    QCOMPARE(session->scope(), scope);
    QCOMPARE(session->signedIn(), ok);
    QCOMPARE(device->credentials.secrets.contains(Session::kTokenKey), ok);
    QCOMPARE(device->prefs.contains(Session::kMeKey), ok);
    QCOMPARE(api->token().has_value(), ok);
    const auto sent = backend->requests(kLogin);
    // Exactly one request: a refused sign-in is not repeated, and an empty name still goes to the
    // backend, whose own message is the one shown.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].json()->value("username").toString(), username.trimmed());
    QCOMPARE(sent[0].json()->value("password").toString(), password);
    if (ok)
      QCOMPARE(device->credentials.secrets.value(Session::kTokenKey), *api->token());
  }

  void loginWithoutAnswer_data() {
    QTest::addColumn<int>("mode");  // 0 refused connection, 1 dropped, 2 mfa_required without token, 3 me 500
    QTest::newRow("no connection") << 0;
    QTest::newRow("dropped answer") << 1;
    QTest::newRow("second step without token") << 2;
    QTest::newRow("me answers 500") << 3;
  }
  void loginWithoutAnswer() {
    QFETCH(int, mode);
    if (mode == 0)
      backend->setRefuseConnections(true);
    if (mode == 1)
      backend->setFault(kLogin, BackendFault::dropAfterCommit());
    if (mode == 2)
      backend->setFault(kLogin, BackendFault::answer(200, object(R"({"mfa_required":true})")));
    // Here the sign-in itself succeeds and only the request for the user fails. The token just
    // received has to be dropped again, as the checks on api and the credential store show.
    if (mode == 3)
      backend->setFault(kMe, BackendFault::answer(500, object(R"({})")));
    const LoginResult r = QCoro::waitFor(session->login("asha", "asha@123"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error, kOffline);
    QVERIFY(!r.mfaToken);
    QVERIFY(!session->signedIn());
    QVERIFY(!api->token());
    QVERIFY(device->credentials.secrets.isEmpty());
    QVERIFY(!device->prefs.contains(Session::kMeKey));
  }

  // An earlier refusal does not explain a later, different failure.
  void staleDenialNotReused() {
    QVERIFY(!QCoro::waitFor(session->login("deepa", "deepa@123")).ok);
    // Set only after deepa's attempt, so that hers ends in the real refusal and asha's in a 500.
    // The second error has to be the general text, not the suspension message left from the first.
    backend->setFault(kMe, BackendFault::answer(500, QJsonObject()));
    QCOMPARE(QCoro::waitFor(session->login("asha", "asha@123")).error, kOffline);
  }

  void secondStep() {
    const LoginResult first = QCoro::waitFor(session->login("meena", "meena@123"));
    QVERIFY(!first.ok);
    // Neither ok nor an error: the presence of mfaToken is what tells a caller to ask for the code
    // instead of reporting a failure.
    QVERIFY(!first.error);
    QVERIFY(first.mfaToken && !first.mfaToken->isEmpty());
    // Nothing stored, no user asked for yet.
    QVERIFY(!session->signedIn());
    QVERIFY(device->credentials.secrets.isEmpty());
    QVERIFY(!device->prefs.contains(Session::kMeKey));
    QVERIFY(backend->requests(kMe).isEmpty());

    // A wrong code does not use up the token of the first step; the same token is accepted with
    // the right code below.
    const LoginResult wrong = QCoro::waitFor(session->verifyMfa(*first.mfaToken, "111111"));
    QVERIFY(!wrong.ok);
    QCOMPARE(wrong.error, "Invalid code.");
    QVERIFY(!session->signedIn());

    // The code is trimmed before it is sent: " 246810\n" arrives as "246810" in the body compared
    // below.
    const LoginResult done = QCoro::waitFor(session->verifyMfa(*first.mfaToken, " 246810\n"));
    QVERIFY(done.ok);
    QCOMPARE(session->scope(), "meena@mg-road");
    const auto sent = backend->requests(kMfa);
    QCOMPARE(sent.size(), 2);
    // Compares the whole body, so a field too many would fail as well as a wrong value. Index 1 is
    // the second attempt; index 0 was the wrong code.
    QCOMPARE(*sent[1].json(), object(QString(R"({"mfa_token":"%1","code":"246810"})").arg(*first.mfaToken).toUtf8()));
    QVERIFY(device->credentials.secrets.contains(Session::kTokenKey));
  }

  void secondStepWithBackupCodeAndOffline() {
    const LoginResult first = QCoro::waitFor(session->login("meena", "meena@123"));
    backend->setRefuseConnections(true);
    // The failed attempt never reaches the backend, so both the token of the first step and the
    // backup code are still good for the retry.
    QCOMPARE(QCoro::waitFor(session->verifyMfa(*first.mfaToken, "K7QF-2MZP")).error, kOffline);
    backend->setRefuseConnections(false);
    QVERIFY(QCoro::waitFor(session->verifyMfa(*first.mfaToken, "K7QF-2MZP")).ok);
  }

  void logout_data() {
    QTest::addColumn<bool>("offline");
    QTest::newRow("online") << false;
    QTest::newRow("offline") << true;
  }
  void logout() {
    QFETCH(bool, offline);
    QVERIFY(QCoro::waitFor(session->login("ravi", "ravi@123")).ok);
    // Copied now because logout() clears the token, and the request checked below must still have
    // carried it.
    const QString token = *api->token();
    if (offline)
      backend->setRefuseConnections(true);
    QSignalSpy changed(session.get(), &Session::changed);
    QCoro::waitFor(session->logout());
    QVERIFY(!session->signedIn());
    QVERIFY(!api->token());
    QCOMPARE(session->scope(), "@");
    QVERIFY(!device->credentials.secrets.contains(Session::kTokenKey));
    QVERIFY(!device->prefs.contains(Session::kMeKey));
    QCOMPARE(changed.size(), 1);
    // Offline there is no request to look at. The checks above hold in both rows: the device
    // forgets the user whether or not the backend can be told.
    if (!offline) {
      const auto sent = backend->requests(kLogout);
      QCOMPARE(sent.size(), 1);
      QCOMPARE(sent[0].body, "{}");
      QCOMPARE(sent[0].header("Cookie"), ("zuli_session=" + token).toUtf8());
    }
  }

  // Sign-out forgets the user on the device even when the credential store keeps
  // the token; the kept token is reported and the next start is signed out.
  void signOutForgetsUserWhateverTheKeychain_data() {
    QTest::addColumn<bool>("refuseRemoval");
    QTest::newRow("token deleted") << false;
    QTest::newRow("keychain refuses deletion") << true;
  }
  void signOutForgetsUserWhateverTheKeychain() {
    QFETCH(bool, refuseRemoval);
    QVERIFY(QCoro::waitFor(session->login("ravi", "ravi@123")).ok);
    QVERIFY(!session->tokenLeft());
    // Set after the sign-in, so only the removal during logout() meets the refusal.
    device->credentials.refuseRemoval = refuseRemoval;
    QCoro::waitFor(session->logout());
    QVERIFY(!session->signedIn());
    QVERIFY(!api->token());
    QVERIFY(!device->prefs.contains(Session::kMeKey));
    QCOMPARE(session->tokenLeft(), refuseRemoval);
    QCOMPARE(device->credentials.secrets.contains(Session::kTokenKey), refuseRemoval);

    QCOMPARE(device->prefs.contains(Session::kTokenKeptKey), refuseRemoval);

    // The next start of the app on this device looks for a kept token only; while the
    // credential store still refuses, the token and its mark stay.
    QCOMPARE(startAgain(), refuseRemoval ? 1 : 0);
    QCOMPARE(device->credentials.secrets.contains(Session::kTokenKey), refuseRemoval);
    QCOMPARE(device->prefs.contains(Session::kTokenKeptKey), refuseRemoval);
    // Once it lets go, the next start removes the token; the one after reads nothing.
    device->credentials.refuseRemoval = false;
    QCOMPARE(startAgain(), refuseRemoval ? 1 : 0);
    QVERIFY(!device->credentials.secrets.contains(Session::kTokenKey));
    QVERIFY(!device->prefs.contains(Session::kTokenKeptKey));
    QCOMPARE(startAgain(), 0);

    // A later sign-in replaces the token and the report goes.
    QVERIFY(QCoro::waitFor(session->login("ravi", "ravi@123")).ok);
    QVERIFY(!session->tokenLeft());
  }

  // A "me" answer that is not a JSON object signs nobody in: the sign-in fails with
  // a clear message, and a refresh keeps the user as last known.
  void meAnswerThatIsNoObject_data() {
    QTest::addColumn<BackendReply>("reply");
    const QByteArray json = "application/json";
    // A redirect is expected to end like a 200 whose body is HTML, a list, a bare text or empty:
    // as an answer that cannot be read, not as a page to follow.
    QTest::newRow("302 redirect") << BackendReply::redirect(302, "https://portal.example/login");
    QTest::newRow("301 redirect") << BackendReply::redirect(301, "/store/me/");
    QTest::newRow("200 html") << BackendReply::raw(200, "<html><body>Please accept the terms</body></html>", "text/html");
    QTest::newRow("200 list") << BackendReply::raw(200, "[]", json);
    QTest::newRow("200 text") << BackendReply::raw(200, R"("asha")", json);
    QTest::newRow("200 empty") << BackendReply::raw(200, "", json);
    QTest::newRow("204") << BackendReply::raw(204, "", json);
  }
  void meAnswerThatIsNoObject() {
    QFETCH(BackendReply, reply);
    // Differs from kOffline: this text is for an answer that is no JSON object. An object that
    // merely lacks the user or the business gives kOffline, as meAnswerWithoutUserOrBusiness()
    // checks.
    const QString unreadable = QString::fromUtf8("TALVEX sent an answer this app cannot read. Try again later.");
    backend->setFault(kMe, BackendFault::answer(reply));
    const LoginResult r = QCoro::waitFor(session->login("asha", "asha@123"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error, unreadable);
    QVERIFY(!session->signedIn());
    QCOMPARE(session->scope(), "@");
    QVERIFY(!api->token());
    QVERIFY(device->credentials.secrets.isEmpty());
    QVERIFY(!device->prefs.contains(Session::kMeKey));

    // Signed in already: the refresh fails and the user stays as last known.
    refreshKeepsTheUser(reply);

    // The sign-in answer itself may be such a page too.
    QCoro::waitFor(session->logout());
    // The helper leaves its fault on "me" in place. Clearing it first makes sure the failure below
    // comes from the sign-in answer alone.
    backend->clearFaults();
    backend->setFault(kLogin, BackendFault::answer(reply));
    const LoginResult page = QCoro::waitFor(session->login("asha", "asha@123"));
    QVERIFY(!page.ok);
    QCOMPARE(page.error, unreadable);
    QVERIFY(!session->signedIn());
  }

  // An answer to a refresh started before sign-out must not sign the user back in.
  void lateAnswerAfterSignOutIgnored() {
    QVERIFY(QCoro::waitFor(session->login("asha", "asha@123")).ok);
    // Set after the sign-in so that only the refresh is slow. The 400 ms keep its answer back
    // until the sign-out has been started.
    backend->setFault(kMe, BackendFault::delay(400));
    auto refresh = session->refreshMe();
    // The first "me" request belongs to the sign-in, the second to the refresh. Waiting for it
    // ensures the refresh is really under way when logout() runs; otherwise the race would not be
    // tested.
    QTRY_COMPARE(backend->requests(kMe).size(), 2);
    QCoro::waitFor(session->logout());
    QCOMPARE(QCoro::waitFor(refresh), false);
    QVERIFY(!session->signedIn());
    QVERIFY(!device->prefs.contains(Session::kMeKey));
  }

  void rights_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<bool>("owner");
    QTest::addColumn<bool>("businessOwner");
    const QStringList all{"till", "checkin", "stock", "worklist", "owner"};
    // Without a list of rights, an owner gets till, checkin and owner, but neither stock nor
    // worklist.
    QTest::newRow("owner without list") << "asha" << QStringList{"till", "checkin", "owner"} << true << true;
    QTest::newRow("staff with list") << "ravi" << QStringList{"till", "checkin"} << false << false;
    QTest::newRow("empty list refuses all") << "sunil" << QStringList{} << false << false;
    QTest::newRow("full list") << "meena" << all << true << true;
    // The "owner" right and being the business owner are separate: this user has isOwner() true
    // and isBusinessOwner() false.
    QTest::newRow("tenant staff") << "kiran" << QStringList{"till", "stock", "owner", "checkin"} << true << false;
  }
  void rights() {
    QFETCH(QString, user);
    QFETCH(QStringList, allowed);
    QFETCH(bool, owner);
    QFETCH(bool, businessOwner);
    const LoginResult r = QCoro::waitFor(session->login(user, user + "@123"));
    // Users with a second step have no session yet after login(), so the rights can be checked
    // only once the code is accepted.
    if (r.mfaToken)
      QVERIFY(QCoro::waitFor(session->verifyMfa(*r.mfaToken, "246810")).ok);
    else
      QVERIFY(r.ok);
    // "unknown" is in no row's list, so a right the app does not know has to be refused, even for
    // the user with the full list.
    for (const QString right : {"till", "checkin", "stock", "worklist", "owner", "unknown"})
      QVERIFY2(session->can(right) == allowed.contains(right), qPrintable(right));
    QCOMPARE(session->isOwner(), owner);
    QCOMPARE(session->isBusinessOwner(), businessOwner);
    QCOMPARE(session->username(), user);
  }

  // Values of odd types in a me answer that names a user and a business.
  void gettersOnOddAnswers_data() {
    QTest::addColumn<QByteArray>("me");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("owner");
    QTest::addColumn<bool>("businessOwner");
    QTest::addColumn<bool>("till");
    // Only a JSON true makes an owner; the text "true" does not. A "can" that is not a list counts
    // as absent, so till is allowed by default instead of being refused as with an empty list.
    QTest::newRow("owner as text is not owner")
        << QByteArray(R"({"user":{"username":"a"},"business":{"slug":"b"},"owner":"true","can":"till"})") << "a@b" << ""
        << false << false << true;
    QTest::newRow("numbers turned into text")
        << QByteArray(R"({"user":{"username":42},"business":{"slug":7,"name":12.5},"owner":true})") << "42@7" << "12.5" << true << true << true;
    QTest::newRow("null values") << QByteArray(R"({"user":{"username":"a","role":null},"business":{"slug":"b","name":null},"owner":null})")
                                 << "a@b" << "" << false << false << true;
    QTest::newRow("owner without role")
        << QByteArray(R"({"owner":true,"user":{"username":"a"},"business":{"slug":"b"}})") << "a@b" << "" << true << true << true;
  }
  void gettersOnOddAnswers() {
    QFETCH(QByteArray, me);
    QFETCH(QString, scope);
    QFETCH(QString, name);
    QFETCH(bool, owner);
    QFETCH(bool, businessOwner);
    QFETCH(bool, till);
    // No sign-in is needed: the fault replaces the backend's answer whatever token is sent, and
    // refreshMe() takes it into a session that had no user.
    backend->setFault(kMe, BackendFault::answer(BackendReply::raw(200, me, "application/json")));
    QVERIFY(QCoro::waitFor(session->refreshMe()));
    QCOMPARE(session->scope(), scope);
    QCOMPARE(session->businessName(), name);
    QCOMPARE(session->isOwner(), owner);
    QCOMPARE(session->isBusinessOwner(), businessOwner);
    QCOMPARE(session->can("till"), till);
    // None of these answers holds a usable list of rights, so the "owner" right follows the owner
    // flag.
    QCOMPARE(session->can("owner"), owner);
  }

  // A me answer that names no user or no business signs nobody in (never as the
  // scope "@"), and a refresh with it keeps the user, the stored answer and the scope.
  void meAnswerWithoutUserOrBusiness_data() {
    // The user name and the business slug are both required, and missing, empty and null values
    // are refused alike. Without this rule such an answer could give the scope "@", which stands
    // for nobody signed in.
    QTest::addColumn<QByteArray>("me");
    QTest::newRow("empty") << QByteArray("{}");
    QTest::newRow("ok only") << QByteArray(R"({"ok":true})");
    QTest::newRow("no business") << QByteArray(R"({"user":{"username":"ravi"},"owner":true})");
    QTest::newRow("business without slug") << QByteArray(R"({"user":{"username":"ravi"},"business":{"name":"S"}})");
    QTest::newRow("no user") << QByteArray(R"({"business":{"slug":"s12","name":"S"}})");
    QTest::newRow("empty user name") << QByteArray(R"({"user":{"username":""},"business":{"slug":"s12"}})");
    QTest::newRow("null user") << QByteArray(R"({"user":null,"business":{"slug":null,"name":null},"owner":null})");
  }
  void meAnswerWithoutUserOrBusiness() {
    QFETCH(QByteArray, me);
    backend->setFault(kMe, BackendFault::answer(BackendReply::raw(200, me, "application/json")));
    const LoginResult r = QCoro::waitFor(session->login("asha", "asha@123"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error, kOffline);
    QVERIFY(!session->signedIn());
    QVERIFY(!device->prefs.contains(Session::kMeKey));
    QVERIFY(device->credentials.secrets.isEmpty());

    refreshKeepsTheUser(BackendReply::raw(200, me, "application/json"));
  }

private:
  // Starts the app again on this device (a new Api and Session over the same stores)
  // and finds it signed out, with nothing sent; gives how often the credential store was read.
  int startAgain() {
    // The counter runs on for the life of the device, so earlier reads are taken off to leave
    // those of this start.
    const int readsBefore = device->credentials.reads;
    Api api2(backend->baseUrl(), backend->caCertificates());
    Session restarted(&api2, &device->prefs, &device->credentials);
    // Requests of the earlier session would otherwise fail the check below that this start sent
    // nothing.
    backend->clearLog();
    QCoro::waitFor(restarted.init());
    // The check macros leave the enclosing function with a plain return, which does not compile in
    // one that returns int. Inside the lambda they can; a failed check is still recorded, but the
    // read count is returned all the same.
    [&] {
      QVERIFY(restarted.ready());
      QVERIFY(!restarted.signedIn());
      QCOMPARE(restarted.scope(), "@");
      QVERIFY(!api2.token());
      settle();
      QVERIFY(backend->requests().isEmpty());
    }();
    return device->credentials.reads - readsBefore;
  }

  // Signs asha in, then a refresh gets `reply`: it fails, and the user, the stored
  // answer and the scope stay as they were, without a notification.
  void refreshKeepsTheUser(const BackendReply& reply) {
    // Callers arrive with a fault on "me" still set, and with it the sign-in on the next line
    // could not succeed.
    backend->clearFaults();
    QVERIFY(QCoro::waitFor(session->login("asha", "asha@123")).ok);
    // Both values are copies taken before the refresh, so they still hold the old state if the
    // session or the store changes.
    const QJsonObject before = *session->me();
    const QString stored = *device->prefs.getString(Session::kMeKey);
    backend->setFault(kMe, BackendFault::answer(reply));
    // Placed after the sign-in, whose own notification would otherwise spoil the count of 0.
    QSignalSpy changed(session.get(), &Session::changed);
    QCOMPARE(QCoro::waitFor(session->refreshMe()), false);
    QCOMPARE(*session->me(), before);
    QCOMPARE(session->scope(), "asha@s12");
    QCOMPARE(*device->prefs.getString(Session::kMeKey), stored);
    QCOMPARE(changed.size(), 0);
  }

  // Signs `username` in at the backend behind the session's back; stores the token.
  QString signInDirectly(const QString& username) {
    // Session does not learn of this token until it reads the credential store, so tests call this
    // before init().
    const QString token = backend->issueToken(username);
    device->credentials.secrets.insert(Session::kTokenKey, token);
    return token;
  }

  // Declared in the order they depend on each other, so that even without cleanup() the session
  // would be destroyed before the Api and stores it points to.
  std::unique_ptr<TestBackend> backend;
  std::unique_ptr<FakePlatform> device;
  std::unique_ptr<Api> api;
  std::unique_ptr<Session> session;
};

// Runs the tests under a QCoreApplication: the waits need an event loop but no display. The moc
// output is included below because the Q_OBJECT class is defined in this source file, not in a
// header.
QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
