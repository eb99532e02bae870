// The bills tab and the bill view on screen, offscreen, against the HTTPS test
// backend: the day's rows and the queued bills, removing a refused bill through its
// dialog, a bill opened and closed again, the day chevrons, and the reload after the
// return requests close.
#include "bills_rig.h"

#include "i18n/i18n.h"
#include "support/test_support.h"
#include "support/view_rig.h"

#include <QQuickItem>
#include <QStandardPaths>

using test_support::ViewRig;

namespace {

const QString kHost = QStringLiteral("tests/bills/day/BillsHost.qml");

}  // namespace

class TestBillsView : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    test_support::registerQml();
    QCoro::waitFor(i18n::setLang(QStringLiteral("en")));
  }
  void init() { test_support::failOnQmlWarnings(); }

  void billsTab() {
    BillsRig rig(QStringLiteral("asha"));
    const PendingBill refused = rig.keepRefused(QStringLiteral("Unknown product 999."));
    const PendingBill waiting = rig.keep(530);
    ViewRig s(kHost);
    QVERIFY(s.ready());

    QTRY_VERIFY(s.item(QStringLiteral("bill-80005")));
    QCOMPARE(s.text(QStringLiteral("bills-day")), QStringLiteral("Today"));
    QCOMPARE(s.text(QStringLiteral("bills-summary")), QStringLiteral("3 bills · ₹957.00"));
    QVERIFY(!s.item(QStringLiteral("bills-none")));
    QVERIFY(!s.item(QStringLiteral("bills-error")));
    QCOMPARE(s.text(QStringLiteral("bills-waiting")), QStringLiteral("Waiting on this phone (2)"));
    QVERIFY(s.item(QStringLiteral("pending-send-") + waiting.uid));
    QVERIFY(!s.item(QStringLiteral("pending-remove-") + waiting.uid));

    // A refused bill goes only after the question.
    const double stock = rig.stockOf(101);
    QVERIFY(s.click(QStringLiteral("pending-remove-") + refused.uid));
    QTRY_VERIFY(s.opened(QStringLiteral("bills-remove-dialog")));
    QVERIFY(s.click(QStringLiteral("bills-remove-confirm")));
    QTRY_VERIFY(!s.object(QStringLiteral("bills-remove-dialog"))->property("visible").toBool());
    QTRY_COMPARE(rig.queue.forScope(rig.session.scope()).size(), 1);
    QTRY_VERIFY(!s.item(QStringLiteral("pending-") + refused.uid));
    QCOMPARE(s.text(QStringLiteral("bills-waiting")), QStringLiteral("Waiting on this phone (1)"));
    QCOMPARE(rig.stockOf(101), stock + 1);

    // One bill over the tab; closing it reloads nothing.
    const int loads = rig.salesRequests().size();
    QVERIFY(s.click(QStringLiteral("bill-80005")));
    QTRY_COMPARE(s.text(QStringLiteral("bill-title")), QStringLiteral("4098"));
    QCOMPARE(s.depth(), 2);
    QVERIFY(s.item(QStringLiteral("bill-shop-print")));
    QVERIFY(s.item(QStringLiteral("bill-return")));
    QVERIFY(!s.item(QStringLiteral("bill-credit-note")));
    QVERIFY(s.click(QStringLiteral("bill-back")));
    QTRY_COMPARE(s.depth(), 1);
    QTRY_VERIFY(!s.item(QStringLiteral("bill-view")));
    QTest::qWait(100);
    QCOMPARE(rig.salesRequests().size(), loads);

    // A credit note: the blue card, no return.
    QVERIFY(s.click(QStringLiteral("bill-80006")));
    QTRY_COMPARE(s.text(QStringLiteral("bill-title")), QStringLiteral("CN-18"));
    QVERIFY(s.item(QStringLiteral("bill-credit-note")));
    QCOMPARE(s.text(QStringLiteral("bill-reason")), QStringLiteral("Reason: Packet torn"));
    QVERIFY(!s.item(QStringLiteral("bill-return")));
    QVERIFY(s.click(QStringLiteral("bill-back")));
    QTRY_COMPARE(s.depth(), 1);

    // The day chevrons.
    QVERIFY(s.click(QStringLiteral("bills-prev")));
    QTRY_COMPARE(s.text(QStringLiteral("bills-day")), QStringLiteral("Yesterday"));
    QTRY_VERIFY(s.item(QStringLiteral("bill-80004")));
    QVERIFY(!s.item(QStringLiteral("bill-80005")));
    QVERIFY(s.click(QStringLiteral("bills-next")));
    QTRY_COMPARE(s.text(QStringLiteral("bills-day")), QStringLiteral("Today"));
    QTRY_VERIFY(s.item(QStringLiteral("bill-80005")));
    const int afterSteps = rig.salesRequests().size();
    QVERIFY(s.click(QStringLiteral("bills-next")));
    QTest::qWait(100);
    QCOMPARE(rig.salesRequests().size(), afterSteps);
    QCOMPARE(s.text(QStringLiteral("bills-day")), QStringLiteral("Today"));

    // The return requests open over the tab; the day reloads once they close.
    QVERIFY(s.click(QStringLiteral("bills-returns")));
    QTRY_VERIFY(s.item(QStringLiteral("returns-screen")));
    QCOMPARE(s.depth(), 2);
    const int beforeClose = rig.salesRequests().size();
    s.pop();
    QTRY_COMPARE(s.depth(), 1);
    QTRY_COMPARE(rig.salesRequests().size(), beforeClose + 1);
  }
};

QTEST_MAIN(TestBillsView)
#include "test_bills_view.moc"
