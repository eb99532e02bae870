// The home shell's controller against the HTTPS test backend, and its view offscreen.
#include "i18n/i18n.h"
#include "link/zuli_open_tab.h"
#include "screens/shell/home_shell.h"
#include "support/signed_in_app.h"
#include "support/test_support.h"
#include "ui/snack_bar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

namespace {

// The same strings install faults and look up recorded requests, so a fault and the count that
// checks it concern one endpoint.
const QString kSalePath = QStringLiteral("/api/v1/store/sale");
const QString kCatalogPath = QStringLiteral("/api/v1/store/catalog");
// OfflineSession files the user answer in the preferences and the token in the credentials under
// these keys, which is where init() finds them when it restores a sign-in.
const QString kMeKey = QStringLiteral("business.me");
const QString kTokenKey = QStringLiteral("business.token");

// An item by its key, also among items a Repeater made (they have a visual parent only).
QQuickItem* findItem(QQuickItem* from, const QString& key) {
  if (from->objectName() == key)
    return from;
  // Visual children come first, depth first: a match deep inside an early child wins over a
  // shallower one in a later sibling.
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = findItem(child, key))
      return found;
  // The second pass covers items that have this one as object parent but hang elsewhere in the
  // visual tree. It takes direct children only, because the recursion does the descending.
  for (auto* child : from->findChildren<QQuickItem*>(Qt::FindDirectChildrenOnly))
    if (QQuickItem* found = findItem(child, key))
      return found;
  return nullptr;
}

// A signed-in app on in-memory device stores: a fixture user of the test backend,
// restored from the device as at start-up.
struct Home : SignedInApp {
  explicit Home(const QString& user) : SignedInApp(Options().as(user)) {}

  // A sale of the user's store, kept in the queue.
  PendingBill keep(const QString& scope = QString()) {
    // The sale names a product the backend itself holds, the first one of store s12, so the id is
    // known there when the bill is posted.
    const QJsonObject p = backend.data(QStringLiteral("catalog")).value(QStringLiteral("stores")).toObject()
                              .value(QStringLiteral("s12")).toArray().first().toObject();
    // The amounts agree with each other: quantity 1 at 265 with no discount makes 265, which is
    // also the cash payment and the amount given to the queue.
    const QJsonObject item{{QStringLiteral("id"), p.value(QStringLiteral("id"))},
                           {QStringLiteral("quantity"), 1},
                           {QStringLiteral("selling_price"), 265},
                           {QStringLiteral("mrp"), 285},
                           {QStringLiteral("discount"), 0},
                           {QStringLiteral("tax_rate"), 5},
                           {QStringLiteral("is_free"), false},
                           {QStringLiteral("is_cold"), false},
                           {QStringLiteral("parent_cart_idx"), QJsonValue::Null}};
    const QJsonObject sale{{QStringLiteral("items"), QJsonArray{item}},
                           {QStringLiteral("customer_id"), QJsonValue::Null},
                           {QStringLiteral("payments"), QJsonObject{{QStringLiteral("cash"), 265}}},
                           {QStringLiteral("discount"), 0}};
    // An empty scope stands for the signed-in user's own. Passing another scope files the bill
    // under someone else, which the waiting count of this user must then leave out.
    return QCoro::waitFor(queue.keep(sale, scope.isEmpty() ? session.scope() : scope, 265));
  }
};

// A session restored offline from a stored user answer.
struct OfflineSession {
  // The session holds pointers to the api and the device stores, so both are declared before it
  // and outlive it. Both stores must be filled before init(), which restores the sign-in from
  // them.
  explicit OfflineSession(const QByteArray& me)
      : api(QStringLiteral("https://127.0.0.1:9")), session(&api, &device.prefs, &device.credentials) {
    device.prefs.values.insert(kMeKey, QString::fromUtf8(me));
    device.credentials.secrets.insert(kTokenKey, QStringLiteral("tok"));
    QCoro::waitFor(session.init());
  }
  FakePlatform device;
  Api api;
  Session session;
};

}  // namespace

// Tests build their own Home, but the language, the tab request and the snack bar are shared by
// the whole process, so a test can see what an earlier one left there unless cleanup() resets it.
class TestHomeShell : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    // The application keeps only a pointer to an installed translator, so this one is static to
    // stay alive after the function returns.
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCoro::waitFor(i18n::initI18n(nullptr, test_support::sourceDir() + QStringLiteral("/assets/i18n.json")));
  }
  // Runs after every test. Without it the Hindi set by waitingBillsButton and the unclaimed
  // "bills" request of disposedShellListensNoMore would reach the tests that follow.
  void cleanup() {
    QCoro::waitFor(i18n::setLang(QStringLiteral("en")));
    zuli_hookup::zuliOpenTab().set(std::nullopt);
  }

  // A missing "can" list and an empty one are different cases: without a list a staff user still
  // gets till and bills, while an empty list leaves only "me".
  void tabsByRights_data() {
    QTest::addColumn<QByteArray>("me");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("no can list, not an owner")
        << QByteArray(R"({"user":{"username":"u","role":"staff"},"business":{"slug":"s"},"owner":false})")
        << QStringList{"till", "bills", "me"};
    // Two users with the owner right differ by role: tenant_staff gets "today" without "insights",
    // the role owner gets both.
    QTest::newRow("tenant_staff owner with owner and till")
        << QByteArray(R"({"user":{"username":"k","role":"tenant_staff"},"business":{"slug":"s"},"owner":true,"can":["owner","till"]})")
        << QStringList{"today", "till", "bills", "me"};
    QTest::newRow("business owner without a list")
        << QByteArray(R"({"user":{"username":"a","role":"owner"},"business":{"slug":"s"},"owner":true})")
        << QStringList{"today", "insights", "till", "bills", "me"};
    // "worklist" brings no tab of its own, and "till" brings two, till and bills.
    QTest::newRow("every right")
        << QByteArray(R"({"user":{"username":"m","role":"owner"},"business":{"slug":"s"},"owner":true,"can":["till","stock","worklist","owner"]})")
        << QStringList{"today", "insights", "till", "bills", "stock", "me"};
    QTest::newRow("stock only")
        << QByteArray(R"({"user":{"username":"s","role":"staff"},"business":{"slug":"s"},"owner":false,"can":["stock"]})")
        << QStringList{"stock", "me"};
    QTest::newRow("empty list") << QByteArray(R"({"user":{"username":"e"},"business":{"slug":"s"},"can":[]})")
                                << QStringList{"me"};
  }
  void tabsByRights() {
    QFETCH(QByteArray, me);
    QFETCH(QStringList, tabs);
    // The tabs come from the stored answer alone; no backend runs in this test.
    OfflineSession s(me);
    QVERIFY(s.session.signedIn());
    QCOMPARE(HomeShell::tabsFor(&s.session), tabs);
  }

  // The Today page's callback, and a tab asked for by the suite link.
  void selectingTabs() {
    Home home(QStringLiteral("kiran"));  // tenant_staff owner: today, till, bills, stock, me
    HomeShell shell(home.app.get(), nullptr);
    QCOMPARE(shell.tabs(), (QStringList{"today", "till", "bills", "stock", "me"}));
    QCOMPARE(shell.index(), 0);
    QSignalSpy index(&shell, &HomeShell::indexChanged);
    shell.onTab(QStringLiteral("till"));
    QCOMPARE(shell.index(), 1);
    shell.onTab(QStringLiteral("insights"));  // not one of this user's tabs: the first tab
    QCOMPARE(shell.index(), 0);
    shell.onTab(QStringLiteral("me"));
    QCOMPARE(shell.index(), 4);
    // The index went 0 to 1, 1 to 0 and 0 to 4, with one signal for each move.
    QCOMPARE(index.size(), 3);

    auto& request = zuli_hookup::zuliOpenTab();
    request.set(QStringLiteral("bills"));
    QCOMPARE(shell.index(), 2);
    // The shell clears the request once it has handled it, so the same link cannot open the tab a
    // second time.
    QVERIFY(!request.value());
    request.set(QStringLiteral("insights"));
    // A link to a tab the user lacks leaves the index at 2, unlike onTab(), which falls back to
    // the first tab. The request is cleared all the same.
    QCOMPARE(shell.index(), 2);
    QVERIFY(!request.value());
  }

  void suiteLinkAsksForATabTheUserLacks() {
    Home home(QStringLiteral("ravi"));  // till and checkin: till, bills, me
    // The request is already there when the shell starts.
    zuli_hookup::zuliOpenTab().set(QStringLiteral("stock"));
    HomeShell shell(home.app.get(), nullptr);
    QCOMPARE(shell.tabs(), (QStringList{"till", "bills", "me"}));
    // Moving off index 0 first makes the check mean something: had start() fallen back to the
    // first tab, the index would read 0 instead of 1.
    shell.onTab(QStringLiteral("bills"));
    QCoro::waitFor(shell.start());
    QCOMPARE(shell.index(), 1);
    QVERIFY(!zuli_hookup::zuliOpenTab().value());
  }

  void titleIsTheStoreName() {
    Home home(QStringLiteral("ravi"));
    HomeShell shell(home.app.get(), nullptr);
    QCOMPARE(shell.title(), QStringLiteral("Asha Kirana Store"));
    // This business has a slug but no name, so the title falls back to the translated product
    // name. The app is put together by hand because the fixture users belong to a named store.
    OfflineSession nameless(R"({"user":{"username":"u"},"business":{"slug":"s"}})");
    Catalog catalog(&nameless.device.prefs);
    BillQueue queue(&nameless.device.prefs);
    BusinessApp app(nameless.device.platform(), &nameless.api, &nameless.session, &catalog, &queue);
    HomeShell other(&app, nullptr);
    QCOMPARE(other.title(), i18n::t("TALVEX Business"));
  }

  // Two bills of this user (and one of another) waiting: the button sends them and says so.
  void waitingBillsButton() {
    Home home(QStringLiteral("ravi"));
    HomeShell shell(home.app.get(), nullptr);
    QCOMPARE(shell.waiting(), 0);
    QSignalSpy queueChanged(&shell, &HomeShell::queueChanged);
    home.keep();
    home.keep();
    home.keep(QStringLiteral("meena@mg-road"));
    QCOMPARE(shell.waiting(), 2);
    // Three bills were kept, so at least three signals are due, the other user's bill included,
    // though it does not raise the count. More signals than that are allowed.
    QVERIFY(queueChanged.size() >= 3);

    QCoro::waitFor(i18n::setLang(QStringLiteral("hi")));
    // Guards the comparison below: if the table did not translate "Sent", an untranslated text
    // would pass unnoticed.
    QVERIFY(i18n::t("Sent") != QStringLiteral("Sent"));
    QSignalSpy snack(&SnackBar::instance(), &SnackBar::shown);
    const QString text = QCoro::waitFor(shell.sendWaiting());
    QCOMPARE(text, i18n::t("Sent") + QStringLiteral(": 2"));
    QCOMPARE(snack.size(), 1);
    QCOMPARE(SnackBar::instance().text(), text);
    QCOMPARE(shell.waiting(), 0);
    // The pass is limited to this user's scope, so the other user's bill is still in the queue.
    QCOMPARE(home.queue.waitingFor(QStringLiteral("meena@mg-road")), 1);
  }

  void waitingBillsButtonOffline() {
    Home home(QStringLiteral("ravi"));
    HomeShell shell(home.app.get(), nullptr);
    home.keep();
    home.backend.setRefuseConnections(true);
    const QString offline = i18n::t("Still offline — the bills are safe on this phone.");
    QCOMPARE(QCoro::waitFor(shell.sendWaiting()), offline);
    // A failed send keeps the bill, so the count stays at 1 and a later pass can try again.
    QCOMPARE(shell.waiting(), 1);

    // A tap while a pass runs finds the pass guard: nothing sent by this tap.
    home.backend.setRefuseConnections(false);
    // The 300 ms delay holds the first pass open long enough for the tap to arrive in the middle
    // of it.
    home.backend.setFault(kSalePath, BackendFault::delay(300));
    // The pass is started but not awaited yet; sending() is already true when the call returns.
    // The tap sends nothing and gets the offline text, and the one bill is counted by this pass.
    auto pass = home.queue.sendAll(&home.api, home.session.scope());
    QVERIFY(shell.sending());
    QCOMPARE(QCoro::waitFor(shell.sendWaiting()), offline);
    QCOMPARE(QCoro::waitFor(std::move(pass)), 1);
    QCOMPARE(shell.waiting(), 0);
  }

  void returnToForegroundStartsOnePass() {
    Home home(QStringLiteral("ravi"));
    HomeShell shell(home.app.get(), nullptr);
    const PendingBill bill = home.keep();
    // The delay keeps the first pass running while the second resume arrives. One recorded request
    // at the end, carrying the uid of the kept bill, shows that it was not posted twice.
    home.backend.setFault(kSalePath, BackendFault::delay(200));
    home.device.lifecycle.resume();
    QVERIFY(home.queue.sending());
    home.device.lifecycle.resume();  // a second return meanwhile starts no second pass
    QTRY_COMPARE(shell.waiting(), 0);
    QCOMPARE(home.backend.requests(kSalePath).size(), 1);
    QCOMPARE(home.backend.requests(kSalePath).first().json()->value(QStringLiteral("client_uid")).toString(), bill.uid);
  }

  // A disposed shell no longer listens: no pass on resume, no tab opened.
  void disposedShellListensNoMore() {
    Home home(QStringLiteral("ravi"));
    // Held by pointer so that the shell can be destroyed while the app, its queue and its
    // lifecycle live on.
    auto shell = std::make_unique<HomeShell>(home.app.get(), nullptr);
    shell.reset();
    home.keep();
    home.device.lifecycle.resume();
    // Nothing signals that a request will not come, so the test gives a stray pass 100 ms to reach
    // the backend.
    QTest::qWait(100);
    QVERIFY(home.backend.requests(kSalePath).isEmpty());
    zuli_hookup::zuliOpenTab().set(QStringLiteral("bills"));
    // With no shell listening nobody claims the request, so its value stays set.
    QCOMPARE(zuli_hookup::zuliOpenTab().value(), std::optional<QString>(QStringLiteral("bills")));
  }

  void startSequence_data() {
    QTest::addColumn<bool>("catalogFails");
    QTest::newRow("catalogue refreshed") << false;
    QTest::newRow("catalogue refresh fails") << true;
  }
  void startSequence() {
    QFETCH(bool, catalogFails);
    Home home(QStringLiteral("ravi"));
    // The catalogue has no scope until start() gives it the session's.
    QCOMPARE(home.catalog.scope(), QString());
    home.keep();
    // A failed refresh must not stop the sequence: the scope, the first pass and the automatic
    // sending are checked in both rows, the products only where the refresh succeeded.
    if (catalogFails)
      home.backend.setFault(kCatalogPath, BackendFault::answer(503, QJsonObject{{QStringLiteral("error"), QStringLiteral("Down")}}));
    HomeShell shell(home.app.get(), nullptr);
    QCoro::waitFor(shell.start());
    QVERIFY(shell.started());
    QCOMPARE(home.catalog.scope(), home.session.scope());
    QCOMPARE(home.backend.requests(kCatalogPath).size(), 1);
    if (!catalogFails)
      QVERIFY(!home.catalog.products().isEmpty());
    // The first pass sent the waiting bill, and the automatic sending runs.
    QCOMPARE(shell.waiting(), 0);
    QCOMPARE(home.backend.requests(kSalePath).size(), 1);
    QVERIFY(home.queue.autoRunning());
    // This bill is kept after the first pass, so only the timer can send it. Moving the fake clock
    // on by one interval makes it due without real waiting.
    home.keep();
    home.device.clock.advance(BillQueue::kAutoIntervalMs);
    QTRY_COMPARE(shell.waiting(), 0);
    // It runs once.
    QCoro::waitFor(shell.start());
    QCOMPARE(home.backend.requests(kCatalogPath).size(), 1);
  }

  // Without the till and stock rights the catalogue is not fetched.
  void startWithoutSellingRights() {
    Home home(QStringLiteral("sunil"));  // an empty rights list
    HomeShell shell(home.app.get(), nullptr);
    QCoro::waitFor(shell.start());
    // Skipping the fetch skips nothing else: the catalogue still gets its scope and the automatic
    // sending still starts.
    QCOMPARE(home.catalog.scope(), home.session.scope());
    QVERIFY(home.backend.requests(kCatalogPath).isEmpty());
    QVERIFY(home.queue.autoRunning());
  }

  // The view: tabs, both badges, the tap and its snack bar, and the start after the first frame.
  void view() {
    test_support::failOnQmlWarnings();
    Home home(QStringLiteral("ravi"));
    home.keep();
    home.keep();
    // Declared after home, so the scene is destroyed before the app objects it uses.
    QQuickView view;
    view.resize(800, 600);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Tillora/screens/HomeShell.qml")));
    QCOMPARE(view.status(), QQuickView::Ready);
    QQuickItem* root = view.rootObject();
    auto find = [root](const char* key) { return findItem(root, QLatin1String(key)); };

    QVERIFY(find("nav-till"));
    QVERIFY(find("nav-bills"));
    QVERIFY(find("nav-me"));
    // Here findItem() has to return null, as this user has no stock right.
    QVERIFY(!find("nav-stock"));
    QCOMPARE(find("home-title")->property("text").toString(), QStringLiteral("Asha Kirana Store"));
    QQuickItem* button = find("waiting-badge");
    QVERIFY(button && button->isVisible());
    QCOMPARE(find("waiting-count")->property("text").toString(), QStringLiteral("2"));
    QVERIFY(find("bills-badge")->isVisible());
    QCOMPARE(find("bills-badge")->property("text").toString(), QStringLiteral("2"));
    // Tabs whose screen is not in the app yet show their label.
    for (const QString& key : HomeShell::tabsFor(&home.session))
      if (HomeShell::page(key) == QLatin1String("TabPlaceholder.qml"))
        QCOMPARE(findItem(root, QStringLiteral("tab-page-") + key)->property("text").toString(),
                 HomeShell::label(key));

    // The start sequence waits for the first frame; its pass sends both bills.
    home.backend.setFault(kSalePath, BackendFault::answer(503, QJsonObject{{QStringLiteral("error"), QStringLiteral("Busy")}}));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // First the start sequence has to get as far as the automatic sending, then its pass has to
    // end; a tap during the pass would be turned away by the pass guard.
    QTRY_VERIFY(home.queue.autoRunning());
    QTRY_VERIFY(!home.queue.sending());
    QVERIFY(button->isVisible());

    home.backend.clearFaults();
    QMetaObject::invokeMethod(button, "clicked");
    QTRY_COMPARE(SnackBar::instance().text(), i18n::t("Sent") + QStringLiteral(": 2"));
    QVERIFY(!button->isVisible());
    QVERIFY(!find("bills-badge")->isVisible());

    QMetaObject::invokeMethod(find("nav-bills"), "clicked");
    // This user's tabs are till, bills and me, so bills is index 1.
    QCOMPARE(root->findChild<HomeShell*>()->index(), 1);
  }
};

QTEST_MAIN(TestHomeShell)
#include "test_home_shell.moc"
