// The return screens in a window, offscreen, against the HTTPS test backend: a
// cashier's return from the list of requests to its result, and an owner's approval.
#include "i18n/i18n.h"
#include "returns_rig.h"
#include "screens/bills/return_screen.h"
#include "support/test_support.h"
#include "support/view_rig.h"
#include "ui/snack_bar.h"

#include <QQuickItem>
#include <QTest>

using test_support::ViewRig;

namespace {

const QString kHost = QStringLiteral("tests/bills/returns/ReturnsHost.qml");

}  // namespace

class TestReturnsView : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    test_support::registerQml();
    i18n::appLang().set(QStringLiteral("en"));
  }
  void init() { test_support::failOnQmlWarnings(); }

  // A cashier starts a return from the list: bill, line, reason, the quote after its
  // wait, the send, the result; back on the list it shows the new waiting request.
  void cashierReturn() {
    ReturnsRig rig;
    ViewRig w(kHost);
    QVERIFY(w.ready());
    QTRY_COMPARE(w.text("returns-waiting-heading"), QStringLiteral("Waiting for the owner (1)"));
    QVERIFY(!w.item("returns-limit"));
    QVERIFY(!w.item("returns-approve-501"));
    QVERIFY(w.item("returns-note-498"));

    QVERIFY(w.click("returns-new"));
    QTRY_VERIFY(w.item("return-hint"));
    QVERIFY(w.type("return-code", "4095", true));
    QTRY_COMPARE(w.text("return-bill-title"), QStringLiteral("4095 · ₹2,450.00"));
    QVERIFY(w.item("return-credit-hint"));
    QVERIFY(!w.item("return-mode-store_credit"));
    QVERIFY(!w.item("return-send")->isEnabled());

    QVERIFY(w.click("return-plus-1"));
    QTRY_COMPARE(w.text("return-qty-1"), QStringLiteral("1"));
    QVERIFY(w.item("return-cond-1"));
    QQuickItem* reason = w.item("return-reason");
    QVERIFY(reason);
    reason->forceActiveFocus();
    QTest::keyClick(&w.view(), Qt::Key_Down);
    QTRY_COMPARE(reason->property("displayText").toString(), QStringLiteral("Damaged or broken"));
    QVERIFY(w.click("return-mode-upi"));
    QTRY_VERIFY(w.item("return-mode-upi")->property("checked").toBool());

    rig.device.clock.advance(ReturnScreen::kQuoteWaitMs);
    QTRY_COMPARE(w.text("return-total"), QStringLiteral("₹2,450.00"));
    QCOMPARE(w.text("return-owner-line"), QStringLiteral("Above the limit — waits for the owner's approval. (Limit: ₹2,000.00)"));
    QTRY_VERIFY(w.item("return-send")->isEnabled());
    QCOMPARE(w.text("return-send"), QStringLiteral("Send to the owner for approval"));
    QVERIFY(w.click("return-send"));
    QTRY_COMPARE(w.text("return-result"), QStringLiteral("Sent to the owner for approval"));
    QCOMPARE(ReturnsRig::body(rig.posts(ReturnsRig::kSend).first()).value("refund_mode"), QJsonValue("upi"));
    QVERIFY(w.item("return-check-again"));
    QVERIFY(!w.item("return-open-note"));

    QVERIFY(w.click("return-another"));
    QTRY_VERIFY(w.item("return-hint"));
    QCOMPARE(w.text("return-code"), QString());

    // Closing the return reloads the list.
    QVERIFY(w.click("return-back"));
    QTRY_COMPARE(w.text("returns-waiting-heading"), QStringLiteral("Waiting for the owner (2)"));
  }

  // The owner approves a waiting return through the dialog.
  void ownerApproves() {
    ReturnsRig rig(QStringLiteral("asha"));
    ViewRig w(kHost);
    QVERIFY(w.ready());
    QTRY_COMPARE(w.text("returns-waiting-heading"), QStringLiteral("Waiting for your approval (1)"));
    QCOMPARE(w.text("returns-limit-title"), QStringLiteral("Approval limit for cashier returns: ₹2,000.00"));
    QVERIFY(w.click("returns-approve-501"));
    QTRY_VERIFY(w.item("returns-yes"));
    QVERIFY(w.click("returns-yes"));
    QTRY_COMPARE(SnackBar::instance().text(), QStringLiteral("Credit note CN-9003"));
    QTRY_COMPARE(w.text("returns-waiting-heading"), QStringLiteral("Waiting for your approval (0)"));
    QVERIFY(w.item("returns-note-501"));
  }
};

QTEST_MAIN(TestReturnsView)
#include "test_returns_view.moc"
