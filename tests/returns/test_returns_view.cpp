// The return screens in a window, offscreen, against the HTTPS test backend: a
// cashier's return from the list of requests to its result, and an owner's approval.
#include "i18n/i18n.h"
#include "returns_rig.h"
#include "screens/customer_return_screen.h"
#include "support/test_support.h"
#include "ui/snack_bar.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

// Shows the host QML in a real window and works it as a user would, finding items by objectName
// and sending mouse and key events. Tests create it after the ReturnsRig, so it is destroyed
// first, and check ready() before anything else.
class Window {
public:
  Window() {
    // The import path has to be known before setSource, which loads the QML and resolves its
    // imports.
    view_.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view_.setResizeMode(QQuickView::SizeRootObjectToView);
    view_.resize(800, 1400);
    view_.setSource(QUrl::fromLocalFile(test_support::sourceDir() + QStringLiteral("/tests/returns/ReturnsHost.qml")));
    view_.show();
    view_.requestActivate();
  }
  // A missing root object means the QML did not load. The window must also be active, or key
  // presses would not reach the focused field.
  bool ready() { return view_.rootObject() && QTest::qWaitForWindowActive(&view_); }

  // The shown item of that key (list rows and popups through the visual tree).
  QQuickItem* item(const QString& key) { return shown(view_.contentItem(), key); }
  // Searches depth first and returns the first match. A hidden or fully transparent item is
  // skipped with all its children, because a child can have full opacity of its own and still not
  // be seen.
  static QQuickItem* shown(QQuickItem* root, const QString& key) {
    for (QQuickItem* child : root->childItems()) {
      if (!child->isVisible() || child->opacity() <= 0)
        continue;
      if (child->objectName() == key)
        return child;
      if (QQuickItem* found = shown(child, key))
        return found;
    }
    return nullptr;
  }
  QString text(const QString& key) {
    QQuickItem* i = item(key);
    // The marker differs from an empty text, so comparing with an empty string also proves that
    // the item is shown.
    return i ? i->property("text").toString() : QStringLiteral("<%1 not shown>").arg(key);
  }
  // Clicks the middle of a shown, enabled item once it stands still.
  bool click(const QString& key) {
    // Waits up to 100 x 30 ms, about 3 seconds, for a page change to finish, since both pages may
    // be on screen during it.
    QObject* stack = view_.contentItem()->findChild<QObject*>(QStringLiteral("nav-stack"));
    for (int n = 0; n < 100 && stack && stack->property("busy").toBool(); ++n)
      QTest::qWait(30);
    QQuickItem* i = nullptr;
    QPointF at;
    for (int n = 0; n < 100; ++n) {
      i = item(key);
      if (i && i->isEnabled() && i->width() > 0) {
        const QPointF now = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        // The item counts as still when two looks 30 ms apart find its middle at the same place.
        // It is looked up afresh each time because a list may replace its rows.
        if (now == at)
          break;
        at = now;
      }
      QTest::qWait(30);
    }
    if (!i || !i->isEnabled())
      return false;
    QTest::mouseClick(&view_, Qt::LeftButton, {}, at.toPoint());
    return true;
  }
  // The click gives the field its focus, and the Return key at the end submits the text.
  // Characters go through Latin-1, so this suits codes and numbers, not Hindi.
  bool type(const QString& key, const QString& text) {
    if (!click(key))
      return false;
    for (const QChar c : text)
      QTest::keyClick(&view_, c.toLatin1());
    QTest::keyClick(&view_, Qt::Key_Return);
    return true;
  }
  QQuickView& view() { return view_; }

private:
  QQuickView view_;
};

}  // namespace

class TestReturnsView : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    test_support::registerQml();
    // The tests compare the texts on screen, so the language is fixed to English.
    i18n::appLang().set(QStringLiteral("en"));
  }
  // Runs before each test, so a QML warning makes that test fail even if its own checks pass.
  void init() { test_support::failOnQmlWarnings(); }

  // A cashier starts a return from the list: bill, line, reason, the quote after its
  // wait, the send, the result; back on the list it shows the new waiting request.
  void cashierReturn() {
    ReturnsRig rig;
    Window w;
    QVERIFY(w.ready());
    QTRY_COMPARE(w.text("returns-waiting-heading"), QStringLiteral("Waiting for the owner (1)"));
    // A cashier sees neither the approval limit nor an approve button, but can open the note of a
    // finished return.
    QVERIFY(!w.item("returns-limit"));
    QVERIFY(!w.item("returns-approve-501"));
    QVERIFY(w.item("returns-note-498"));

    QVERIFY(w.click("returns-new"));
    QTRY_VERIFY(w.item("return-hint"));
    QVERIFY(w.type("return-code", "4095"));
    QTRY_COMPARE(w.text("return-bill-title"), QStringLiteral("4095 · ₹2,450.00"));
    QVERIFY(w.item("return-credit-hint"));
    QVERIFY(!w.item("return-mode-store_credit"));
    // Sending stays blocked until a line is chosen and the quote has arrived.
    QVERIFY(!w.item("return-send")->isEnabled());

    QVERIFY(w.click("return-plus-1"));
    QTRY_COMPARE(w.text("return-qty-1"), QStringLiteral("1"));
    QVERIFY(w.item("return-cond-1"));
    QQuickItem* reason = w.item("return-reason");
    QVERIFY(reason);
    // The reason is picked by keyboard, which avoids opening the popup list: one press of Down
    // selects the first reason.
    reason->forceActiveFocus();
    QTest::keyClick(&w.view(), Qt::Key_Down);
    QTRY_COMPARE(reason->property("displayText").toString(), QStringLiteral("Damaged or broken"));
    QVERIFY(w.click("return-mode-upi"));
    QTRY_VERIFY(w.item("return-mode-upi")->property("checked").toBool());

    // The quote waits on the rig's clock, so moving that clock forward replaces a real delay.
    rig.device.clock.advance(ReturnScreen::kQuoteWaitMs);
    QTRY_COMPARE(w.text("return-total"), QStringLiteral("₹2,450.00"));
    // The total of 2,450 is above the limit of 2,000, so the return needs approval and the button
    // is worded to match.
    QCOMPARE(w.text("return-owner-line"), QStringLiteral("Above the limit — waits for the owner's approval. (Limit: ₹2,000.00)"));
    QTRY_VERIFY(w.item("return-send")->isEnabled());
    QCOMPARE(w.text("return-send"), QStringLiteral("Send to the owner for approval"));
    QVERIFY(w.click("return-send"));
    QTRY_COMPARE(w.text("return-result"), QStringLiteral("Sent to the owner for approval"));
    // Checks what was really sent: the refund mode chosen on screen must be in the request body.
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
    Window w;
    QVERIFY(w.ready());
    QTRY_COMPARE(w.text("returns-waiting-heading"), QStringLiteral("Waiting for your approval (1)"));
    QCOMPARE(w.text("returns-limit-title"), QStringLiteral("Approval limit for cashier returns: ₹2,000.00"));
    // This opens the dialog; the approval itself follows from "returns-yes".
    QVERIFY(w.click("returns-approve-501"));
    QTRY_VERIFY(w.item("returns-yes"));
    QVERIFY(w.click("returns-yes"));
    QTRY_COMPARE(SnackBar::instance().text(), QStringLiteral("Credit note CN-9003"));
    // The approved return leaves the waiting list, 1 to 0, and its row now offers the credit note.
    QTRY_COMPARE(w.text("returns-waiting-heading"), QStringLiteral("Waiting for your approval (0)"));
    QVERIFY(w.item("returns-note-501"));
  }
};

QTEST_MAIN(TestReturnsView)
#include "test_returns_view.moc"
