#include "start_app.h"
#include "business_app.h"
#include "data/catalog.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "platform/sqlite_preferences.h"
#include "support/fake_platform.h"
#include "support/test_support.h"
#include "test_backend.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

// Start-up and the application root, offscreen, with the device stores faked and
// the backend out of reach.
class TestAppRoot : public QObject {
  Q_OBJECT

  // The app goes after its view and before the fakes it was made over: work it still
  // runs (a catalogue refresh, a save) never reaches a store that is gone.
  struct Started {
    std::unique_ptr<BusinessApp> owned;
    std::unique_ptr<QQuickView> view;
    BusinessApp* app = nullptr;
    void take(BusinessApp* started) {
      app = started;
      owned.reset(started);
    }
  };

  Started start(FakePlatform& fakes, const QString& assets) {
    Started s;
    s.view = std::make_unique<QQuickView>();
    s.view->resize(1280, 720);
    // Nothing listens at that port: the backend is out of reach.
    s.take(startApp(fakes.platform(), QStringLiteral("https://127.0.0.1:9"), assets, s.view.get()));
    s.view->show();
    return s;
  }

  QQuickItem* find(QQuickView& view, const QString& key) {
    return view.rootObject() ? view.rootObject()->findChild<QQuickItem*>(key) : nullptr;
  }

  QTemporaryDir assets_;

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QDir(assets_.path()).mkpath(QStringLiteral("assets"));
    QFile table(assets_.filePath(QStringLiteral("assets/i18n.json")));
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write(R"({"hi": {"TALVEX Business": "टालवेक्स बिज़नेस"}})");
  }

  void init() { test_support::failOnQmlWarnings(); }

  void cleanup() { QCoro::waitFor(i18n::setLang(QStringLiteral("en"))); }

  void signedOutStartsAtSignIn() {
    FakePlatform fakes;
    Started s = start(fakes, assets_.path());
    QVERIFY(s.app);
    QVERIFY(s.app->session()->ready());
    QCOMPARE(s.app->firstScreen(), QStringLiteral("login"));
    QTRY_VERIFY(find(*s.view, QStringLiteral("login-screen")));
    QVERIFY(!find(*s.view, QStringLiteral("home-shell")));
    QCOMPARE(s.app->session()->scope(), QStringLiteral("@"));
  }

  void storedSessionStartsAtHomeOffline() {
    FakePlatform fakes;
    fakes.credentials.secrets.insert(QStringLiteral("business.token"), QStringLiteral("tok-1"));
    fakes.prefs.values.insert(
        QStringLiteral("business.me"),
        QStringLiteral(R"({"user":{"username":"asha","role":"staff"},"business":{"slug":"s12","name":"Asha Stores"},)"
                       R"("owner":false,"can":["till"]})"));
    Started s = start(fakes, assets_.path());
    QCOMPARE(s.app->firstScreen(), QStringLiteral("home"));
    QCOMPARE(s.app->session()->scope(), QStringLiteral("asha@s12"));
    // The catalogue was loaded for the restored scope before the first screen.
    QCOMPARE(s.app->catalog()->scope(), QStringLiteral("asha@s12"));
    QTRY_VERIFY(find(*s.view, QStringLiteral("home-shell")));
    // The background refresh gets no answer: the cached user stays signed in.
    QTest::qWait(300);
    QCOMPARE(s.app->firstScreen(), QStringLiteral("home"));
    QVERIFY(s.app->session()->signedIn());
  }

  void homeShellFollowsTheScope() {
    TestBackend backend;
    FakePlatform fakes;
    Started s;
    s.view = std::make_unique<QQuickView>();
    s.view->resize(1280, 720);
    s.take(startApp(fakes.platform(), backend.baseUrl(), assets_.path(), s.view.get(), backend.caCertificates()));
    s.view->show();
    Session* session = s.app->session();
    Cart* cart = s.app->cart();

    QVERIFY(QCoro::waitFor(session->login(QStringLiteral("ravi"), QStringLiteral("ravi@123"))).ok);
    QTRY_VERIFY(find(*s.view, QStringLiteral("home-shell")));
    QPointer<QQuickItem> first = find(*s.view, QStringLiteral("home-shell"));

    // A refresh that keeps the scope keeps the home shell and its state.
    QVERIFY(QCoro::waitFor(session->refreshMe()));
    QCOMPARE(find(*s.view, QStringLiteral("home-shell")), first.data());

    // Another user in another store gets a fresh home; the cart is the same one.
    QCoro::waitFor(session->logout());
    QTRY_VERIFY(find(*s.view, QStringLiteral("login-screen")));
    const LoginResult step = QCoro::waitFor(session->login(QStringLiteral("meena"), QStringLiteral("meena@123")));
    QVERIFY(step.mfaToken);
    QVERIFY(QCoro::waitFor(session->verifyMfa(*step.mfaToken, QStringLiteral("246810"))).ok);
    QCOMPARE(session->scope(), QStringLiteral("meena@mg-road"));
    QTRY_VERIFY(find(*s.view, QStringLiteral("home-shell")));
    QTRY_VERIFY(first.isNull());
    QVERIFY(find(*s.view, QStringLiteral("home-shell")) != nullptr);
    QCOMPARE(s.app->cart(), cart);
  }

  void storedLanguageIsUsedAndChangesInPlace() {
    FakePlatform fakes;
    fakes.prefs.values.insert(QStringLiteral("app_lang"), QStringLiteral("hi"));
    fakes.credentials.secrets.insert(QStringLiteral("business.token"), QStringLiteral("tok-1"));
    fakes.prefs.values.insert(QStringLiteral("business.me"),
                              QStringLiteral(R"({"user":{"username":"ravi"},"business":{"slug":"s1"}})"));
    Started s = start(fakes, assets_.path());
    QCOMPARE(i18n::appLang().code(), QStringLiteral("hi"));

    // A pushed screen with a translated text, and the shared cart.
    QQuickItem* stack = find(*s.view, QStringLiteral("nav-stack"));
    QVERIFY(stack);
    QQmlComponent page(s.view->engine());
    page.setData("import QtQuick\nimport QtQuick.Controls\nLabel { objectName: \"pushed\"; text: qsTr(\"TALVEX Business\") }",
                 QUrl());
    QObject* pushed = page.create();
    QVERIFY(pushed);
    QJSValue stackValue = s.view->engine()->newQObject(stack);
    QQmlEngine::setObjectOwnership(stack, QQmlEngine::CppOwnership);
    stackValue.property(QStringLiteral("push")).callWithInstance(stackValue, {s.view->engine()->newQObject(pushed)});
    QTRY_COMPARE(stack->property("depth").toInt(), 2);
    Cart* cart = s.app->cart();
    QCOMPARE(pushed->property("text").toString(), QStringLiteral("टालवेक्स बिज़नेस"));

    QCoro::waitFor(i18n::setLang(QStringLiteral("en")));
    QCOMPARE(pushed->property("text").toString(), QStringLiteral("TALVEX Business"));
    QCOMPARE(stack->property("depth").toInt(), 2);
    QCOMPARE(s.app->cart(), cart);
    QCOMPARE(fakes.prefs.getString(QStringLiteral("app_lang")).value(), QStringLiteral("en"));
  }

  // Stored data that could not be read at start-up is told on screen until tapped away.
  void setAsideStoreIsToldOnScreen() {
    QTemporaryDir dir;
    for (const bool damaged : {false, true}) {
      const QString path = dir.filePath(damaged ? QStringLiteral("damaged.sqlite") : QStringLiteral("whole.sqlite"));
      if (damaged) {
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray("not a database at all\n").repeated(300));
      }
      // Kept for the test's whole run, like the app it serves.
      auto* prefs = new SqlitePreferences(path, {QStringLiteral("business.pending.v1")}, this);
      QCOMPARE(prefs->setAside().has_value(), damaged);
      auto* fakes = new FakePlatform;
      Platform platform = fakes->platform();
      platform.prefs = prefs;
      QQuickView view;
      view.setResizeMode(QQuickView::SizeRootObjectToView);
      view.resize(1280, 720);
      BusinessApp* app = startApp(platform, QStringLiteral("https://127.0.0.1:9"), assets_.path(), &view);
      view.show();
      QVERIFY(QTest::qWaitForWindowExposed(&view));
      QVERIFY(app);
      QTRY_VERIFY(find(view, QStringLiteral("login-screen")));
      QQuickItem* notice = find(view, QStringLiteral("store-notice"));
      QVERIFY(notice);
      QCOMPARE(notice->isVisible(), damaged);
      QCOMPARE(app->storeNotice().isEmpty(), !damaged);
      if (damaged) {
        QCOMPARE(find(view, QStringLiteral("store-notice-text"))->property("text").toString(), app->storeNotice());
        QVERIFY(app->storeNotice().contains(QStringLiteral("set aside")));
        QTest::mouseClick(&view, Qt::LeftButton, {}, notice->mapToScene(QPointF(10, 10)).toPoint());
        QTRY_VERIFY(!notice->isVisible());
      }
    }
  }
};

QTEST_MAIN(TestAppRoot)
#include "test_app_root.moc"
