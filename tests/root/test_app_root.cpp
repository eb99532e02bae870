#include "start_app.h"
#include "startup_screen.h"
#include "business_app.h"
#include "data/catalog.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "platform/sqlite_preferences.h"
#include "screens/selling/pay_sheet.h"
#include "screens/selling/till_screen.h"
#include "support/fake_platform.h"
#include "support/test_support.h"
#include "test_backend.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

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

  // The same against the test backend.
  Started start(FakePlatform& fakes, TestBackend& backend) {
    Started s;
    s.view = std::make_unique<QQuickView>();
    s.view->resize(1280, 720);
    s.take(startApp(fakes.platform(), backend.baseUrl(), assets_.path(), s.view.get(), backend.caCertificates()));
    s.view->show();
    return s;
  }

  // A product of ravi's store (s12) as the backend describes it.
  static Product storeProduct(TestBackend& backend, qint64 id) {
    for (const QJsonValue& p : backend.data(QStringLiteral("catalog"))[QStringLiteral("stores")][QStringLiteral("s12")].toArray())
      if (p[QStringLiteral("id")].toInteger() == id)
        return Product(p.toObject());
    return Product(QJsonObject());
  }

  QQuickItem* find(QQuickView& view, const QString& key) {
    return view.rootObject() ? view.rootObject()->findChild<QQuickItem*>(key) : nullptr;
  }

  // The till of the home shell shown; tab pages stand in a Repeater, so they are
  // found through the visual tree.
  static TillScreen* tillOf(QQuickItem* from) {
    if (!from)
      return nullptr;
    if (from->objectName() == QLatin1String("till-screen"))
      return from->property("controller").value<TillScreen*>();
    for (QQuickItem* child : from->childItems())
      if (TillScreen* found = tillOf(child))
        return found;
    return nullptr;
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

  // The window's first frame is the start-up screen: nothing is restored before it is
  // drawn, restoring starts once after it, and the root then takes its place.
  void startupScreenIsDrawnBeforeAnythingIsRestored() {
    FakePlatform fakes;
    Started s;
    s.view = std::make_unique<QQuickView>();
    s.view->resize(1280, 720);
    int restores = 0;
    startup_screen::showThen(s.view.get(), [&] { ++restores; }, 600000);
    QCOMPARE(s.view->status(), QQuickView::Ready);
    QCOMPARE(s.view->rootObject()->objectName(), QStringLiteral("startup-screen"));
    QVERIFY(find(*s.view, QStringLiteral("startup-progress")));
    QCoreApplication::processEvents();
    QCOMPARE(restores, 0);

    QSignalSpy swapped(s.view.get(), &QQuickWindow::frameSwapped);
    s.view->show();
    QTRY_COMPARE(restores, 1);
    QVERIFY(swapped.count() >= 1);
    // Later frames (the ring turns) restore nothing more.
    const int frames = swapped.count();
    s.view->update();
    QTRY_VERIFY(swapped.count() > frames);
    QCoreApplication::processEvents();
    QCOMPARE(restores, 1);

    s.take(startApp(fakes.platform(), QStringLiteral("https://127.0.0.1:9"), assets_.path(), s.view.get()));
    QCOMPARE(s.view->rootObject()->objectName(), QStringLiteral("business-app"));
    QTRY_VERIFY(find(*s.view, QStringLiteral("login-screen")));
  }

  // A window that never draws still restores, after the wait; a view closed first never does.
  void startupRestoresWithoutAFrameButNotAfterTheViewWent() {
    auto hidden = std::make_unique<QQuickView>();
    bool restored = false;
    startup_screen::showThen(hidden.get(), [&] { restored = true; }, 20);
    QTRY_VERIFY(restored);

    auto closed = std::make_unique<QQuickView>();
    bool late = false;
    startup_screen::showThen(closed.get(), [&] { late = true; }, 20);
    closed->show();
    closed.reset();
    QTest::qWait(200);
    QVERIFY(!late);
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
    Started s = start(fakes, backend);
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

  // A home rebuilt while a sale is posted (sign-out and in again) shows the same,
  // locked cart: no till, pay sheet or checkout can sell it a second time, and only
  // the first checkout releases it once its bill is done.
  void cartPostedDuringARebuildIsSoldOnce() {
    TestBackend backend;
    FakePlatform fakes;
    Started s = start(fakes, backend);
    Session* session = s.app->session();
    Cart* cart = s.app->cart();
    const auto signIn = [&] {
      QVERIFY(QCoro::waitFor(session->login(QStringLiteral("ravi"), QStringLiteral("ravi@123"))).ok);
      QTRY_VERIFY(tillOf(s.view->rootObject()));
    };
    signIn();
    QPointer<TillScreen> first = tillOf(s.view->rootObject());
    QCOMPARE(cart->add(storeProduct(backend, 119)), AddResult::added);
    PayChoice choice;
    choice.payments.insert(QStringLiteral("cash"), cart->grandTotal());
    choice.received = cart->grandTotal();

    const QString salePath = QStringLiteral("/api/v1/store/sale");
    backend.setFault(salePath, BackendFault::hold());
    auto selling = first->checkout(choice);
    QTRY_COMPARE(backend.requests(salePath).size(), 1);

    QCoro::waitFor(session->logout());
    QTRY_VERIFY(first.isNull());
    signIn();
    TillScreen* second = tillOf(s.view->rootObject());
    QVERIFY(cart->locked());
    QVERIFY(!second->canPay());
    QCoro::waitFor(second->pay());     // no pay sheet for a locked cart
    QCoro::waitFor(second->checkout(choice));
    PaySheet sheet;
    sheet.setCart(cart);
    QVERIFY(!sheet.canPay());
    QVERIFY(!sheet.go());
    QCOMPARE(sheet.error(), QStringLiteral("Wait — this bill is being sent. The cart can change once it is done."));
    QCOMPARE(backend.requests(salePath).size(), 1);
    QVERIFY(cart->locked());  // the refused checkouts released nothing

    QCOMPARE(backend.releaseHeld(salePath), 1);
    QCoro::waitFor(std::move(selling));
    QVERIFY(!cart->locked());
    QVERIFY(cart->isEmpty());
    QCOMPARE(backend.requests(salePath).size(), 1);
    QCOMPARE(s.app->queue()->size(), 0);
  }

  // The cart emptied under an open pay sheet: "Complete sale" then neither posts
  // nor keeps a bill of no lines, online or offline.
  void emptiedCartUnderThePaySheetIsNoSale() {
    for (const bool offline : {false, true}) {
      TestBackend backend;
      FakePlatform fakes;
      Started s = start(fakes, backend);
      QVERIFY(QCoro::waitFor(s.app->session()->login(QStringLiteral("ravi"), QStringLiteral("ravi@123"))).ok);
      QTRY_VERIFY(tillOf(s.view->rootObject()));
      TillScreen* till = tillOf(s.view->rootObject());
      Cart* cart = s.app->cart();
      QCOMPARE(cart->add(storeProduct(backend, 119)), AddResult::added);
      QSignalSpy opened(till, &TillScreen::openPaySheet);
      auto paying = till->pay();
      QCOMPARE(opened.size(), 1);
      cart->clear();  // another till's checkout cleared it meanwhile
      backend.setRefuseConnections(offline);
      PayChoice choice;
      choice.payments.insert(QStringLiteral("cash"), 150);
      choice.received = 150;
      till->payChosen(QVariant::fromValue(choice));
      QCoro::waitFor(std::move(paying));
      QCOMPARE(backend.requests(QStringLiteral("/api/v1/store/sale")).size(), 0);
      QCOMPARE(s.app->queue()->size(), 0);
      // Nor does a checkout asked for directly.
      QCoro::waitFor(till->checkout(choice));
      QCOMPARE(backend.requests(QStringLiteral("/api/v1/store/sale")).size(), 0);
      QCOMPARE(s.app->queue()->size(), 0);
      backend.setRefuseConnections(false);
    }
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

  // A start while another program holds the store: the user is not signed out (the
  // token stays), the screen says the store is busy, and once it is let go the store
  // opens again and the stored user is back.
  void busyStoreKeepsTheUserAndOpensAgain() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("busy.sqlite"));
    {
      SqlitePreferences seed(path);
      QVERIFY(QCoro::waitFor(seed.set(
          QStringLiteral("business.me"),
          QStringLiteral(R"({"user":{"username":"asha","role":"staff"},"business":{"slug":"s12","name":"Asha Stores"}})"))));
    }
    sqlite3* holder = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &holder), SQLITE_OK);
    QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs;", nullptr,
                          nullptr, nullptr),
             SQLITE_OK);
    auto* prefs = new SqlitePreferences(path, {QStringLiteral("business.pending.v1")}, this, PrefsOpenWait{1, 50});
    QVERIFY(!prefs->available());
    auto* fakes = new FakePlatform;
    fakes->credentials.secrets.insert(QStringLiteral("business.token"), QStringLiteral("tok-1"));
    Platform platform = fakes->platform();
    platform.prefs = prefs;
    QQuickView view;
    view.resize(1280, 720);
    BusinessApp* app = startApp(platform, QStringLiteral("https://127.0.0.1:9"), assets_.path(), &view);
    view.show();
    QVERIFY(app);
    QCOMPARE(fakes->credentials.secrets.value(QStringLiteral("business.token")), QStringLiteral("tok-1"));
    QTRY_VERIFY(find(view, QStringLiteral("store-notice")) && find(view, QStringLiteral("store-notice"))->isVisible());
    QVERIFY(app->storeNotice().contains(QStringLiteral("in use by another program")));
    QCOMPARE(find(view, QStringLiteral("store-notice-text"))->property("text").toString(), app->storeNotice());

    QCOMPARE(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    QTRY_VERIFY_WITH_TIMEOUT(app->session()->signedIn(), 20000);
    QCOMPARE(app->session()->scope(), QStringLiteral("asha@s12"));
    QTRY_VERIFY(find(view, QStringLiteral("home-shell")));
    QTRY_VERIFY(app->storeNotice().isEmpty());
    QVERIFY(!find(view, QStringLiteral("store-notice"))->isVisible());
    QCOMPARE(fakes->credentials.secrets.value(QStringLiteral("business.token")), QStringLiteral("tok-1"));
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
