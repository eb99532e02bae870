// The sign-in screen: its controller, and its view offscreen, against the HTTPS test backend.
#include "i18n/i18n.h"
#include "screens/shell/login_screen.h"
#include "support/signed_in_app.h"
#include "support/test_support.h"
#include "support/text_audit.h"
#include "theme/app_fonts.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Recorded requests are looked up by these paths, and the counts prove how often a step was
// posted.
const QString kLogin = QStringLiteral("/api/v1/auth/login");
const QString kMfa = QStringLiteral("/api/v1/auth/mfa");
// Must match the app's text to the letter, dash included, since it also serves as the lookup key
// in textsFollowTheLanguage.
const QString kOffline = QString::fromUtf8("Could not reach TALVEX — check your internet connection.");
const QString kDenied = QStringLiteral("Your access to this store has been suspended.");

// The app's shared objects on in-memory device stores, signed out.
struct Shop : SignedInApp {
  Shop() : SignedInApp(Options().signedIn(SignIn::signedOut)) {}
};

// The real screen in an offscreen window.
struct View {
  View() {
    // The import path has to be set before the component is compiled, or "import Tillora" would
    // not be found.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // The wrapper gives the screen the same 480 by 800 size as the window, so positions computed
    // from items fall inside it.
    component.setData("import QtQuick\nimport Tillora\nLoginScreen { width: 480; height: 800 }", QUrl());
    root.reset(qobject_cast<QQuickItem*>(component.create()));
    // create() returns null when the QML fails to compile, and the component's error string then
    // tells why.
    if (!root)
      qFatal("%s", qPrintable(component.errorString()));
    window.resize(480, 800);
    // An item made by a component has no visual parent. Until it is put under the window's content
    // item it is neither drawn nor given input.
    root->setParentItem(window.contentItem());
    window.show();
    // Key events go to the focus item of an active window, so the constructor waits for activation
    // before any test types.
    window.requestActivate();
    if (!QTest::qWaitForWindowActive(&window))
      qFatal("window not active");
  }
  // Finds by object name and aborts when there is none, so callers use the result without a null
  // check.
  QQuickItem* item(const char* key) const {
    auto* i = root->findChild<QQuickItem*>(QLatin1String(key));
    if (!i)
      qFatal("no item %s", key);
    return i;
  }
  LoginScreen* controller() const { return root->findChild<LoginScreen*>(); }
  void click(const char* key) {
    QQuickItem* i = item(key);
    // Clicks the item's centre in window coordinates, a real mouse event, so a disabled or covered
    // button reacts as it would for a user.
    QTest::mouseClick(&window, Qt::LeftButton, {}, i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
  }
  void type(const char* key, const QString& text) {
    item(key)->forceActiveFocus();
    keys(text);
  }
  // Types into whatever has the focus, which lets tests prove that the screen moved the focus by
  // itself. The characters must be Latin-1, as each is sent as a single byte.
  void keys(const QString& text) {
    for (const QChar ch : text)
      QTest::keyClick(&window, ch.toLatin1());
  }
  void enter() { QTest::keyClick(&window, Qt::Key_Return); }
  QString text(const char* key) const { return item(key)->property("text").toString(); }

  QQmlEngine engine;
  QQuickWindow window;
  // create() hands its object to the caller, so the view owns it. Declared last, it is destroyed
  // before the window and the engine it depends on.
  std::unique_ptr<QQuickItem> root;
};

}  // namespace

// The first group drives a bare LoginScreen, the second the real view. Both work against the shop
// made in init(), so request counts start from zero in each test.
class TestLogin : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { test_support::registerQml(); }
  void init() {
    test_support::failOnQmlWarnings();
    // Made before any LoginScreen, since the controller takes no arguments and picks up this
    // shop's session by itself.
    shop = std::make_unique<Shop>();
  }
  void cleanup() {
    // Lets the event loop run for a moment while the shop still exists, so work that is already
    // queued does not meet destroyed objects.
    QTest::qWait(20);
    shop.reset();
    i18n::appLang().set(QStringLiteral("en"));
  }

  // ---- the controller, without a window ----

  void doubleSubmitSendsOneRequest() {
    LoginScreen ctl;
    QCOMPARE(ctl.session(), &shop->session);
    // The spaces around the name must not stop the sign-in, which succeeds below.
    ctl.setUsername(" asha ");
    ctl.setPassword("asha@123");
    ctl.submit();
    // submit() sets busy before it returns, and that is what makes the second call a no-op: one
    // request is recorded for two submits.
    QVERIFY(ctl.busy());
    ctl.submit();
    QTRY_VERIFY(!ctl.busy());
    QCOMPARE(shop->backend.requests(kLogin).size(), 1);
    QVERIFY(shop->session.signedIn());
    QCOMPARE(ctl.errorText(), QString());
  }

  void failuresShowInTheErrorLine_data() {
    QTest::addColumn<int>("mode");  // 0 wrong password, 1 no connection, 2 refused access
    QTest::addColumn<QString>("error");
    QTest::newRow("backend message") << 0 << "Invalid username or password.";
    QTest::newRow("no answer") << 1 << kOffline;
    QTest::newRow("403 of the user answer") << 2 << kDenied;
  }
  void failuresShowInTheErrorLine() {
    QFETCH(int, mode);
    QFETCH(QString, error);
    LoginScreen ctl;
    // Mode 2 uses a correct password: the sign-in itself is accepted and the refusal comes with
    // the user answer after it. Mode 1 is also typed correctly, so the missing connection is the
    // only cause.
    ctl.setUsername(mode == 2 ? "deepa" : "asha");
    ctl.setPassword(mode == 0 ? "wrong" : mode == 2 ? "deepa@123" : "asha@123");
    if (mode == 1)
      shop->backend.setRefuseConnections(true);
    // run() is the awaitable form of submit(), so the result can be checked as soon as it returns.
    QCoro::waitFor(ctl.run());
    QCOMPARE(ctl.error(), error);
    QCOMPARE(ctl.errorText(), error);
    QVERIFY(!ctl.codeStep());
    QVERIFY(!shop->session.signedIn());
    // The fields keep what was typed.
    QCOMPARE(ctl.username(), mode == 2 ? "deepa" : "asha");
  }

  // The session's refusal shows whenever the screen has no error of its own, also while a request runs.
  void refusalShownUntilOwnError() {
    // The refusal is left in the session before the screen exists, so errorText() has something to
    // show while the screen has no error of its own.
    QVERIFY(!QCoro::waitFor(shop->session.login("deepa", "deepa@123")).ok);
    LoginScreen ctl;
    QCOMPARE(ctl.errorText(), kDenied);
    ctl.setUsername("asha");
    ctl.setPassword("nope");
    // The delay keeps the request open while the old refusal is checked. Once the wrong password
    // is answered, the screen's own error takes the line over.
    shop->backend.setFault(kLogin, BackendFault::delay(200));
    ctl.submit();
    QVERIFY(ctl.busy());
    QCOMPARE(ctl.errorText(), kDenied);
    QTRY_VERIFY(!ctl.busy());
    QCOMPARE(ctl.errorText(), "Invalid username or password.");
  }

  void secondStepUsesSameToken() {
    LoginScreen ctl;
    QSignalSpy texts(&ctl, &LoginScreen::textsChanged);
    ctl.setUsername("meena");
    ctl.setPassword("meena@123");
    QCOMPARE(ctl.title(), "TALVEX Business");
    QCoro::waitFor(ctl.run());
    QVERIFY(ctl.codeStep());
    QVERIFY(texts.size() >= 1);
    QCOMPARE(ctl.title(), "Two-step verification");
    QCOMPARE(ctl.actionText(), "Verify");
    QCOMPARE(ctl.errorText(), QString());
    // Copied before the first attempt. The dereference needs the code step, in which a token is
    // held.
    const QString token = *ctl.mfaToken();
    ctl.setCode("000000");
    QCoro::waitFor(ctl.run());
    QVERIFY(ctl.codeStep());  // a failed code stays in the code step
    QCOMPARE(ctl.errorText(), "Invalid code.");
    ctl.setCode("246810");
    QCoro::waitFor(ctl.run());
    QVERIFY(shop->session.signedIn());
    const auto sent = shop->backend.requests(kMfa);
    // One post for 000000 and one for 246810. Both carry the copied token, so a wrong code does
    // not send the user back to the password.
    QCOMPARE(sent.size(), 2);
    for (const auto& r : sent)
      QCOMPARE(r.json()->value("mfa_token").toString(), token);
  }

  void textsFollowTheLanguage() {
    // The placeholder is filled with kOffline so that the table's key is exactly the text the app
    // looks up.
    i18n::loadTable(QString::fromUtf8(R"({"hi": {"Sign in": "साइन इन करें", "%1": "TALVEX तक नहीं पहुँच सके — अपना इंटरनेट कनेक्शन जाँचें।"}})")
                        .arg(kOffline).toUtf8());
    LoginScreen ctl;
    shop->backend.setRefuseConnections(true);
    QCoro::waitFor(ctl.run());
    // The spies are made after the failed run, so the single signal each one counts comes from the
    // language change alone.
    QSignalSpy texts(&ctl, &LoginScreen::textsChanged);
    QSignalSpy error(&ctl, &LoginScreen::errorTextChanged);
    i18n::appLang().set("hi");
    QCOMPARE(texts.size(), 1);
    QCOMPARE(error.size(), 1);
    QCOMPARE(ctl.actionText(), QString::fromUtf8("साइन इन करें"));
    // The error arose in English and still appears in Hindi, so the shown text is translated at
    // reading time and not when the error is stored.
    QCOMPARE(ctl.errorText(), QString::fromUtf8("TALVEX तक नहीं पहुँच सके — अपना इंटरनेट कनेक्शन जाँचें।"));
    i18n::loadTable("{}");
  }

  // A screen that goes away while its request runs does not touch anything afterwards.
  void screenGoneMeanwhile() {
    auto* ctl = new LoginScreen;
    ctl->setUsername("asha");
    ctl->setPassword("asha@123");
    // The request is still under way when the controller is deleted. The sign-in belongs to the
    // session, so it completes without the screen.
    ctl->submit();
    delete ctl;
    QTRY_VERIFY(shop->session.signedIn());
  }

  // ---- the real view ----

  void signInWithKeys() {
    View v;
    QCOMPARE(v.text("login-go"), "Sign in");
    v.type("login-user", "asha");
    v.enter();
    // Enter in the name field moves on to the password. The next keys are typed without setting
    // the focus, so they arrive only if this worked.
    QVERIFY(v.item("login-pass")->hasActiveFocus());
    v.keys("asha@123");
    v.enter();
    QTRY_VERIFY(shop->session.signedIn());
    QCOMPARE(shop->backend.requests(kLogin).size(), 1);
    // Compares the whole object, so an extra or missing field in the body would fail too.
    QCOMPARE(*shop->backend.requests(kLogin)[0].json(), QJsonDocument::fromJson(R"({"username":"asha","password":"asha@123"})").object());
  }

  void doubleClickPostsOnce() {
    View v;
    v.type("login-user", "ravi");
    v.type("login-pass", "ravi@123");
    // Without the delay the answer could arrive before the busy state and the second click are
    // tried.
    shop->backend.setFault(kLogin, BackendFault::delay(300));
    v.click("login-go");
    QVERIFY(v.controller()->busy());
    QVERIFY(!v.item("login-go")->isEnabled());
    QVERIFY(v.item("login-busy")->isVisible());
    v.click("login-go");
    QTRY_VERIFY(shop->session.signedIn());
    QCOMPARE(shop->backend.requests(kLogin).size(), 1);
  }

  void wrongPasswordShowsRedMessageAndKeepsFields() {
    View v;
    v.type("login-user", "asha");
    v.type("login-pass", "wrong-one");
    // The line is hidden while there is no error, so its later visibility is due to the refused
    // password.
    QVERIFY(!v.item("login-error")->isVisible());
    v.click("login-go");
    QTRY_VERIFY(v.item("login-error")->isVisible());
    QCOMPARE(v.text("login-error"), "Invalid username or password.");
    QCOMPARE(v.item("login-error")->property("color").value<QColor>(), QColor("#FF4D6D"));
    QCOMPARE(v.text("login-user"), "asha");
    QCOMPARE(v.text("login-pass"), "wrong-one");
    QCOMPARE(v.text("login-go"), "Sign in");
  }

  void backendTextShownAsPlainText() {
    View v;
    const QString markup = QStringLiteral("<b>Closed</b> <a href=\"https://evil.example\">here</a><img src=\"x\">");
    QJsonObject body;
    body.insert("error", markup);
    shop->backend.setFault(kLogin, BackendFault::answer(401, body));
    v.type("login-user", "asha");
    v.type("login-pass", "x");
    v.click("login-go");
    QTRY_VERIFY(v.item("login-error")->isVisible());
    QCOMPARE(v.text("login-error"), markup);
    // As plain text the tags stay visible characters: no link becomes active and no image is
    // fetched.
    QCOMPARE(v.item("login-error")->property("textFormat").toInt(), 0 /* Text.PlainText */);
  }

  void secondStepFocusesCodeAndPostsToken() {
    View v;
    v.type("login-user", "meena");
    v.type("login-pass", "meena@123");
    v.click("login-go");
    QTRY_VERIFY(v.item("login-code")->isVisible());
    QCOMPARE(v.text("login-title"), "Two-step verification");
    QVERIFY(!v.item("login-user")->isVisible());
    QVERIFY(!v.item("login-pass")->isVisible());
    // The focus has moved to the code field by itself, and the digits typed below rely on that.
    QVERIFY(v.item("login-code")->hasActiveFocus());
    QCOMPARE(v.text("login-go"), "Verify");
    const QString token = *v.controller()->mfaToken();
    v.keys("246810");
    v.click("login-go");
    QTRY_VERIFY(shop->session.signedIn());
    const auto sent = shop->backend.requests(kMfa);
    QCOMPARE(sent.size(), 1);
    QJsonObject expected;
    expected.insert("mfa_token", token);
    expected.insert("code", "246810");
    // The second step posts the token and the code and nothing else; name and password are not
    // sent again.
    QCOMPARE(*sent[0].json(), expected);
  }

  void refusalShowsOnOpen() {
    QVERIFY(!QCoro::waitFor(shop->session.login("deepa", "deepa@123")).ok);
    View v;
    QVERIFY(v.item("login-error")->isVisible());
    QCOMPARE(v.text("login-error"), kDenied);
  }

  // With the app's faces installed, every text of the screen (hidden ones too: they are
  // laid out all the same) draws from them in English and in Hindi, the error line's
  // dash included: no face of the system is loaded for the sign-in.
  void textsDrawInTheAppFaces() {
    // Installing the app's fonts affects the whole process, so the previous default is kept here
    // and put back at the end, as are the translator and the table.
    const QFont systemDefault = QGuiApplication::font();
    QVERIFY(app_fonts::install(QDir(test_support::sourceDir()).filePath(QStringLiteral("assets/fonts"))));
    QFile table(QDir(test_support::sourceDir()).filePath(QStringLiteral("assets/i18n.json")));
    QVERIFY(table.open(QIODevice::ReadOnly));
    i18n::loadTable(table.readAll());
    i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Refused connections bring up the offline message, so the error line has text, with its dash,
    // to be measured.
    shop->backend.setRefuseConnections(true);
    const QStringList faces{QStringLiteral("Roboto"), QStringLiteral("Noto Sans Devanagari"),
                            QStringLiteral("Material Icons")};
    for (const char* lang : {"en", "hi"}) {
      // Set before the view is built, so each round lays out a new screen in its language.
      i18n::appLang().set(QLatin1String(lang));
      View v;
      v.type("login-user", "asha");
      v.type("login-pass", "asha@123");
      v.enter();
      QTRY_VERIFY(!v.text("login-error").isEmpty());
      const QStringList outside = test_support::textsOutsideFaces(v.root.get(), faces);
      QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
    }
    QCoreApplication::removeTranslator(&translator);
    i18n::loadTable("{}");
    QGuiApplication::setFont(systemDefault);
  }

  void eyeShowsAndHidesPassword() {
    View v;
    v.type("login-pass", "s3cret");
    QQuickItem* pass = v.item("login-pass");
    // The eye switches only the echo mode, 2 to 0 and back to 2; the typed text is the same after
    // each click.
    QCOMPARE(pass->property("echoMode").toInt(), 2 /* Password */);
    v.click("login-eye");
    QCOMPARE(pass->property("echoMode").toInt(), 0 /* Normal */);
    QCOMPARE(v.text("login-pass"), "s3cret");
    v.click("login-eye");
    QCOMPARE(pass->property("echoMode").toInt(), 2);
    QCOMPARE(v.text("login-pass"), "s3cret");
  }

private:
  std::unique_ptr<Shop> shop;
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
