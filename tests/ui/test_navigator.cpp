// The one page opener: every key of the app opens its page on the page stack with
// `stack` set, a tab's key gives its page, the closing call comes once the stack is
// back below the page, and a key no page has opens nothing and says so.
#include "screens/selling/bill_done_screen.h"
#include "support/fake_bluetooth_channel.h"
#include "support/test_support.h"
#include "support/view_rig.h"
#include "ui/navigator.h"
#include "utils/bt_io.h"

#include <QQmlEngine>
#include <QTest>

#include <algorithm>

using test_support::ViewRig;

namespace {

// Counts the closing calls a page's opener asked for.
class ClosedCalls : public QObject {
  Q_OBJECT
public:
  Q_INVOKABLE void hit() { ++count; }
  int count = 0;
};

struct Pushed {
  const char* key;
  const char* objectName;
  QVariantMap properties;
};

struct Tab {
  const char* key;
  const char* objectName;
};

}  // namespace

class TestNavigator : public QObject {
  Q_OBJECT

  // Waits until the stack has that depth and stands still.
  static bool settledAt(ViewRig& rig, int depth) {
    QObject* stack = rig.object(QStringLiteral("nav-stack"));
    return QTest::qWaitFor([&] { return rig.depth() == depth && !stack->property("busy").toBool(); }, 30000);
  }

private Q_SLOTS:
  void initTestCase() { test_support::registerQml(); }

  void everyKeyOpensItsPage() {
    test_support::failOnQmlWarnings();
    ViewRig rig(QStringLiteral("tests/ui/PagesHost.qml"), QSize(800, 1200));
    QVERIFY(rig.ready());
    Navigator* navigator = Navigator::of(rig.view().engine());
    QObject* stack = rig.object(QStringLiteral("nav-stack"));
    QCOMPARE(navigator->stack(), stack);

    // The printer page looks for printers: none here.
    FakeBluetoothChannel channel;
    bt_io::setChannel(&channel);
    BillDoneScreen done({}, nullptr);
    const Pushed pushed[] = {
        {"bill", "bill-view", {{"billId", 4101}}},
        {"bill-done", "bill-done", {{"done", QVariant::fromValue<QObject*>(&done)}}},
        {"customer-return", "return-screen", {{"billNo", "4101"}}},
        {"return-requests", "returns-screen", {}},
        {"worklist", "worklist-screen", {}},
        {"task", "task-screen", {{"taskId", "101"}}},
        {"held", "held-screen", {}},
        {"team", "team-screen", {}},
        {"payslip", "payslip-screen", {{"payslipId", "411"}}},
        {"printer", "receipt-printer", {}},
        {"receive", "receive-screen", {}},
        {"count-list", "counts-screen", {}},
        {"count", "count-screen", {{"countId", 7}}},
        {"expiry", "expiry-screen", {}},
        {"help", "zuli-help-page", {}},
        {"apps", "zuli-apps-page", {}},
    };
    const Tab tabs[] = {{"today", "today-screen"}, {"insights", "insights-screen"}, {"till", "till-screen"},
                        {"bills", "bills-screen"}, {"stock", "stock-screen"},       {"me", "me-screen"}};

    // The map holds these keys and no others.
    QStringList keys;
    for (const Pushed& p : pushed)
      keys << QLatin1String(p.key);
    for (const Tab& t : tabs)
      keys << QLatin1String(t.key);
    std::sort(keys.begin(), keys.end());
    QCOMPARE(navigator->keys(), keys);

    for (const Pushed& p : pushed) {
      QQuickItem* page = navigator->open(QLatin1String(p.key), p.properties);
      QVERIFY2(page, p.key);
      QCOMPARE(page->objectName(), QLatin1String(p.objectName));
      QCOMPARE(page->property("stack").value<QObject*>(), stack);
      QVERIFY2(settledAt(rig, 2), p.key);
      QCOMPARE(rig.item(QLatin1String(p.objectName)), page);
      rig.pop();
      QVERIFY2(settledAt(rig, 1), p.key);
    }

    for (const Tab& t : tabs) {
      QQmlComponent* page = navigator->page(QLatin1String(t.key));
      QVERIFY2(page, t.key);
      std::unique_ptr<QObject> made(page->create());
      QVERIFY2(made, t.key);
      QCOMPARE(made->objectName(), QLatin1String(t.objectName));
    }
    bt_io::setChannel(nullptr);
  }

  // The closing call comes once the page and whatever went over it have gone, once.
  void closedOnceBackBelowThePage() {
    test_support::failOnQmlWarnings();
    ViewRig rig(QStringLiteral("tests/ui/PagesHost.qml"), QSize(800, 1200));
    QVERIFY(rig.ready());
    Navigator* navigator = Navigator::of(rig.view().engine());
    ClosedCalls calls;
    QQmlEngine::setObjectOwnership(&calls, QQmlEngine::CppOwnership);
    const QJSValue closed = rig.view().engine()->newQObject(&calls).property(QStringLiteral("hit"));
    QVERIFY(closed.isCallable());

    QVERIFY(navigator->open(QStringLiteral("help"), {}, closed));
    QVERIFY(settledAt(rig, 2));
    QVERIFY(navigator->open(QStringLiteral("apps")));
    QVERIFY(settledAt(rig, 3));
    rig.pop();
    QVERIFY(settledAt(rig, 2));
    QCOMPARE(calls.count, 0);
    rig.pop();
    QVERIFY(settledAt(rig, 1));
    QCOMPARE(calls.count, 1);
    QVERIFY(navigator->open(QStringLiteral("apps")));
    QVERIFY(settledAt(rig, 2));
    rig.pop();
    QVERIFY(settledAt(rig, 1));
    QCOMPARE(calls.count, 1);
  }

  // A key no page has (a file name, a path, a type name, another case) opens nothing
  // and says so.
  void unknownKeysAreRefused() {
    ViewRig rig(QStringLiteral("tests/ui/PagesHost.qml"), QSize(800, 1200));
    QVERIFY(rig.ready());
    Navigator* navigator = Navigator::of(rig.view().engine());
    for (const QString& key : {QString(), QStringLiteral("BillView.qml"), QStringLiteral("../BillsScreen"),
                              QStringLiteral("TillScreen"), QStringLiteral("Bill")}) {
      const QByteArray warning = "Navigator: no page has the key \"" + key.toUtf8() + '"';
      QTest::ignoreMessage(QtWarningMsg, warning.constData());
      QVERIFY(!navigator->open(key));
      QTest::ignoreMessage(QtWarningMsg, warning.constData());
      QVERIFY(!navigator->page(key));
      QCOMPARE(rig.depth(), 1);
    }
  }

  // Without a page stack nothing opens, and that is said too; a tab's page is still given.
  void noStackOpensNothing() {
    QQmlEngine engine;
    Navigator* navigator = Navigator::of(&engine);
    QVERIFY(navigator);
    QVERIFY(!navigator->stack());
    QTest::ignoreMessage(QtWarningMsg, "Navigator: no page stack to open \"help\" on");
    QVERIFY(!navigator->open(QStringLiteral("help")));
    QVERIFY(navigator->page(QStringLiteral("till")));
  }
};

QTEST_MAIN(TestNavigator)
#include "test_navigator.moc"
