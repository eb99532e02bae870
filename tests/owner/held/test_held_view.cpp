// The messages waiting for approval offscreen against the HTTPS test backend, opened
// from the Today tab's row and from the Me tab's tile: reading and sending one,
// cancelling a rejection, select mode with untick, select all and a bulk delete, the
// menu's reject all down to the empty state, a failed load, pull-to-refresh and a bulk reject.
#include "../../staff/me/me_rig.h"
#include "i18n/i18n.h"
#include "support/test_support.h"
#include "support/view_rig.h"
#include "today_rig.h"
#include "ui/snack_bar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using test_support::ViewRig;

namespace {

// A missing item counts as disabled, so `!enabled(...)` alone does not prove that the button is on
// the page. QQuickItem::isEnabled() also takes the parents into account: a button inside a
// disabled parent reads as disabled here.
bool enabled(ViewRig& view, const QString& key) {
  QQuickItem* i = view.item(key);
  return i && i->isEnabled();
}

// Both the address the list is loaded from and the stem of the single-message posts: message 101
// is answered at this path plus "/101".
const QString kHeld = QStringLiteral("/api/v1/store/held");
const QString kBulk = QStringLiteral("/api/v1/store/held/bulk");

// Answers the open confirmation: checks its question, then taps yes or no.
void answer(ViewRig& view, const QString& title, const QString& text, const QString& yes, bool accept) {
  // The checks in this helper return from the helper only. After a failure the test is marked
  // failed, but the calling slot still runs its next line.
  QObject* dialog = view.object(QStringLiteral("held-confirm"));
  QVERIFY(dialog);
  // A popup's "opened" turns true only when its opening transition has ended, so the texts are
  // read and the button is tapped on a dialog that has stopped moving.
  QTRY_VERIFY(dialog->property("opened").toBool());
  QCOMPARE(dialog->property("title").toString(), title);
  QCOMPARE(view.text(QStringLiteral("held-confirm-text")), text);
  QCOMPARE(view.text(QStringLiteral("held-yes")), yes);
  QVERIFY(view.click(accept ? QStringLiteral("held-yes") : QStringLiteral("held-no")));
  // Every confirmation on this page is found under the same name, "held-confirm". Waiting until it
  // is gone keeps the next call from picking up the dialog that is still closing, and keeps the
  // dialog from catching the next tap.
  QTRY_VERIFY(!dialog->property("visible").toBool());
}

// Pulls the list down past the refresh mark and lets go.
void pull(ViewRig& view, const QString& listKey) {
  // Not while the page still slides in.
  QTRY_VERIFY(!view.object(QStringLiteral("nav-stack"))->property("busy").toBool());
  QQuickItem* list = view.item(listKey);
  QVERIFY(list);
  // The press starts in the middle of the list's width, 20 pixels below its top edge. It is mapped
  // to scene coordinates because the mouse events are sent to the window and not to the list.
  const QPoint top = list->mapToScene(QPointF(list->width() / 2, 20)).toPoint();
  QTest::mousePress(&view.view(), Qt::LeftButton, {}, top);
  // The drag is made of 30 moves of 10 pixels, so the list sees a finger travelling and not one
  // jump. It ends 300 pixels below the press, where the button is then released.
  for (int dy = 10; dy <= 300; dy += 10)
    QTest::mouseMove(&view.view(), top + QPoint(0, dy));
  QTest::mouseRelease(&view.view(), Qt::LeftButton, {}, top + QPoint(0, 300));
}

}  // namespace

// Each slot builds its own rig and view, so no message carries over from one slot to the next.
// Within a slot the order matters: every step works on the cards the steps before it left. The rig
// is declared before the view, so the view is destroyed first, while the rig still exists.
class TestHeldView : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { test_support::registerQml(); }
  // Runs before each slot. The checks compare English labels, so the language must not depend on
  // what ran before.
  void init() { i18n::appLang().set(QStringLiteral("en")); }

  // One session over three messages: 101 is sent, 102 survives a cancelled rejection, 103 is
  // deleted in select mode, and 102 is finally rejected through the menu, which leaves the list
  // empty. Moving or dropping a step changes the counts that the later ones expect.
  void fromTheTodayTab() {
    test_support::failOnQmlWarnings();
    TodayRig rig;
    ViewRig view(QStringLiteral("tests/owner/today/TodayHost.qml"), QSize(800, 2400));
    QVERIFY(view.ready());
    // The count arrives with the dashboard's answer, so it is waited for. Tapping the row before
    // that could miss it.
    QTRY_COMPARE(view.text(QStringLiteral("today-count-held_messages")), QStringLiteral("3"));
    QVERIFY(view.click(QStringLiteral("today-alert-held_messages")));
    QTRY_VERIFY(view.item(QStringLiteral("held-screen")));
    QCOMPARE(view.depth(), 2);
    QTRY_VERIFY(view.item(QStringLiteral("held-card-103")));
    QCOMPARE(view.text(QStringLiteral("held-title")), QStringLiteral("Messages waiting for approval"));
    QVERIFY(view.item(QStringLiteral("held-select")));
    QVERIFY(view.item(QStringLiteral("held-menu")));
    // The close button and the bulk buttons belong to select mode, which must be off when the page
    // opens. The empty state must not show beside cards either.
    QVERIFY(!view.item(QStringLiteral("held-close")));
    QVERIFY(!view.item(QStringLiteral("held-bulk-reject")));
    QVERIFY(!view.item(QStringLiteral("held-empty")));

    // Open the first message and send it now.
    QVERIFY(!view.item(QStringLiteral("held-body-101")));
    QVERIFY(view.click(QStringLiteral("held-open-101")));
    QTRY_COMPARE(view.text(QStringLiteral("held-body-101")),
                 QString::fromUtf8("Dear Rahul, your bill B-1042 of ₹486 is attached."));
    QVERIFY(view.click(QStringLiteral("held-send-101")));
    answer(view, QStringLiteral("Send this message now?"), QStringLiteral("To: rahul@example.test"),
           QStringLiteral("Send now"), true);
    // Waiting for the card to go comes before reading the request list: first() needs at least one
    // recorded post to read.
    QTRY_VERIFY(!view.item(QStringLiteral("held-card-101")));
    // The id travels in the path and the body holds the action alone. Comparing whole objects also
    // fails on an extra field.
    QCOMPARE(TodayRig::body(rig.requests(QStringLiteral("POST"), kHeld + QStringLiteral("/101")).first()),
             QJsonObject({{"action", "approve"}}));
    QCOMPARE(SnackBar::instance().text(), QStringLiteral("Sent"));

    // A rejection that is cancelled posts nothing.
    QVERIFY(view.click(QStringLiteral("held-open-102")));
    QVERIFY(view.click(QStringLiteral("held-reject-102")));
    answer(view, QStringLiteral("Reject this message?"), QStringLiteral("It will never be sent."),
           QStringLiteral("Reject"), false);
    QVERIFY(rig.requests(QStringLiteral("POST"), kHeld + QStringLiteral("/102")).isEmpty());
    // The card has to stay for more than this check: the select mode steps below count on 102 and
    // 103 both being there.
    QVERIFY(view.item(QStringLiteral("held-card-102")));

    // Select mode: tick, tick, untick, select all, select none.
    QVERIFY(view.click(QStringLiteral("held-select")));
    QTRY_COMPARE(view.text(QStringLiteral("held-title")), QStringLiteral("0 selected"));
    QVERIFY(view.item(QStringLiteral("held-close")));
    QVERIFY(!view.item(QStringLiteral("held-select")));
    QVERIFY(!enabled(view, QStringLiteral("held-bulk-reject")));
    QVERIFY(!enabled(view, QStringLiteral("held-bulk-delete")));
    QCOMPARE(view.text(QStringLiteral("held-select-all")), QStringLiteral("Select all"));
    QVERIFY(view.click(QStringLiteral("held-pick-102")));
    QTRY_COMPARE(view.text(QStringLiteral("held-title")), QStringLiteral("1 selected"));
    QVERIFY(view.click(QStringLiteral("held-pick-103")));
    QTRY_COMPARE(view.text(QStringLiteral("held-title")), QStringLiteral("2 selected"));
    // The label follows the ticks. With 2 of 2 ticked it offers "Select none"; unticking 102 below
    // leaves 1 of 2, and it goes back to "Select all".
    QCOMPARE(view.text(QStringLiteral("held-select-all")), QStringLiteral("Select none"));
    QVERIFY(view.click(QStringLiteral("held-pick-102")));
    QTRY_COMPARE(view.text(QStringLiteral("held-title")), QStringLiteral("1 selected"));
    QVERIFY(!view.item(QStringLiteral("held-pick-102"))->property("checked").toBool());
    QVERIFY(view.item(QStringLiteral("held-pick-103"))->property("checked").toBool());
    QCOMPARE(view.text(QStringLiteral("held-bulk-reject")), QStringLiteral("Reject (1)"));
    QCOMPARE(view.text(QStringLiteral("held-bulk-delete")), QStringLiteral("Delete (1)"));
    QCOMPARE(view.text(QStringLiteral("held-select-all")), QStringLiteral("Select all"));
    // With one of two ticked, the button adds the missing tick and does not clear the one there:
    // the title goes from 1 to 2. Only the second tap, with everything ticked, takes it to 0.
    QVERIFY(view.click(QStringLiteral("held-select-all")));
    QTRY_COMPARE(view.text(QStringLiteral("held-title")), QStringLiteral("2 selected"));
    QVERIFY(view.item(QStringLiteral("held-pick-102"))->property("checked").toBool());
    QVERIFY(view.click(QStringLiteral("held-select-all")));
    QTRY_COMPARE(view.text(QStringLiteral("held-title")), QStringLiteral("0 selected"));

    // Delete one in select mode: asked first, then the list loads again.
    QVERIFY(view.click(QStringLiteral("held-pick-103")));
    // A tap on a disabled button does nothing, so the test waits until the tick has enabled it.
    QTRY_VERIFY(enabled(view, QStringLiteral("held-bulk-delete")));
    QVERIFY(view.click(QStringLiteral("held-bulk-delete")));
    answer(view, QStringLiteral("Delete 1 messages?"), QStringLiteral("They are removed for good and never sent."),
           QStringLiteral("Delete"), true);
    // The snack bar is a single shared object that had "Sent" as its text a few steps ago, so the
    // new text is waited for and not read at once.
    QTRY_COMPARE(SnackBar::instance().text(), QStringLiteral("Deleted: 1"));
    QCOMPARE(TodayRig::body(rig.requests(QStringLiteral("POST"), kBulk).first()),
             QJsonObject({{"action", "delete"}, {"ids", QJsonArray{103}}}));
    QTRY_VERIFY(!view.item(QStringLiteral("held-card-103")));
    // "Select" coming back shows that the finished delete also left select mode.
    QTRY_VERIFY(view.item(QStringLiteral("held-select")));
    QCOMPARE(view.text(QStringLiteral("held-title")), QStringLiteral("Messages waiting for approval"));
    QVERIFY(view.item(QStringLiteral("held-card-102")));

    // The menu rejects all: the empty state, with neither "Select" nor the menu.
    QVERIFY(view.click(QStringLiteral("held-menu")));
    QVERIFY(view.click(QStringLiteral("held-reject-all")));
    answer(view, QStringLiteral("Reject 1 messages?"), QStringLiteral("They will never be sent."),
           QStringLiteral("Reject"), true);
    QTRY_VERIFY(view.item(QStringLiteral("held-empty")));
    // This is the second bulk post of the session, hence last() where the delete used first(). The
    // menu sends "all" and no ids, although the question named the number of messages, here 1.
    QCOMPARE(TodayRig::body(rig.requests(QStringLiteral("POST"), kBulk).last()),
             QJsonObject({{"action", "reject"}, {"all", true}}));
    QCOMPARE(view.item(QStringLiteral("held-empty"))->property("text").toString(), QStringLiteral("Nothing is waiting."));
    QVERIFY(!view.item(QStringLiteral("held-select")));
    QVERIFY(!view.item(QStringLiteral("held-menu")));
    QVERIFY(!view.item(QStringLiteral("held-card-102")));

    // Back on Today, the dashboard loads again.
    const qsizetype loads = rig.requests(QStringLiteral("GET"), QStringLiteral("/api/v1/store/dashboard")).size();
    QVERIFY(view.click(QStringLiteral("held-back")));
    QTRY_COMPARE(view.depth(), 1);
    // Counted against the number taken just before leaving, because the dashboard was already
    // loaded when the test began. Coming back must add exactly one load.
    QTRY_COMPARE(rig.requests(QStringLiteral("GET"), QStringLiteral("/api/v1/store/dashboard")).size(), loads + 1);
  }

  // Two ids that one double cannot tell apart: each card sends and ticks its own.
  void idsPastDoublePrecision() {
    test_support::failOnQmlWarnings();
    TodayRig rig;
    // This is a reference into the backend's own data, while the "messages" object taken from it
    // is a copy. The edited copy must be inserted again, and before the view is created, so that
    // the first load already has these messages.
    QJsonObject& state = rig.backend.data(QStringLiteral("held"));
    QJsonObject all = state.value("messages").toObject();
    // The first id is 2 to the power 53. The next whole number, ending in 993, has no double of
    // its own and would round to the one ending in 992. The third message lacks "at" and "channel"
    // and must still get a card.
    all.insert("s12", QJsonArray{QJsonObject{{"id", 9007199254740992LL}, {"at", "2026-12-17T03:10:00Z"},
                                             {"to", "even@example.test"}, {"purpose", "Even"}, {"channel", "email"}},
                                 QJsonObject{{"id", 9007199254740993LL}, {"at", "2026-12-17T03:10:00Z"},
                                             {"to", "odd@example.test"}, {"purpose", "Odd"}, {"channel", "email"}},
                                 QJsonObject{{"id", 5}, {"to", "five@example.test"}, {"purpose", "Five"}}});
    state.insert("messages", all);
    ViewRig view(QStringLiteral("tests/owner/today/TodayHost.qml"), QSize(800, 2400));
    QVERIFY(view.ready());
    QTRY_COMPARE(view.text(QStringLiteral("today-count-held_messages")), QStringLiteral("3"));
    QVERIFY(view.click(QStringLiteral("today-alert-held_messages")));
    // Item names contain the id. If it passed through a double on the way, both cards would be
    // named with 992 and this one would never be found.
    QTRY_VERIFY(view.item(QStringLiteral("held-card-9007199254740993")));
    QVERIFY(view.item(QStringLiteral("held-card-9007199254740992")));

    QVERIFY(view.click(QStringLiteral("held-open-9007199254740993")));
    QTRY_VERIFY(view.item(QStringLiteral("held-send-9007199254740993")));
    QVERIFY(view.click(QStringLiteral("held-send-9007199254740993")));
    // The address in the question proves that the dialog belongs to the odd message and not to its
    // neighbour.
    answer(view, QStringLiteral("Send this message now?"), QStringLiteral("To: odd@example.test"),
           QStringLiteral("Send now"), true);
    QTRY_VERIFY(!view.item(QStringLiteral("held-card-9007199254740993")));
    QCOMPARE(rig.requests(QStringLiteral("POST"), kHeld + QStringLiteral("/9007199254740993")).size(), 1);
    QVERIFY(rig.requests(QStringLiteral("POST"), kHeld + QStringLiteral("/9007199254740992")).isEmpty());
    QVERIFY(view.item(QStringLiteral("held-card-9007199254740992")));

    QVERIFY(view.click(QStringLiteral("held-select")));
    QTRY_VERIFY(view.item(QStringLiteral("held-pick-9007199254740992")));
    QVERIFY(view.click(QStringLiteral("held-pick-9007199254740992")));
    QTRY_VERIFY(enabled(view, QStringLiteral("held-bulk-delete")));
    QVERIFY(view.click(QStringLiteral("held-bulk-delete")));
    answer(view, QStringLiteral("Delete 1 messages?"), QStringLiteral("They are removed for good and never sent."),
           QStringLiteral("Delete"), true);
    QTRY_COMPARE(SnackBar::instance().text(), QStringLiteral("Deleted: 1"));
    // The raw bytes are checked, since parsing them could hide a lost digit. The brackets around
    // the number show that it is the only id sent and that it is written out in full, without an
    // exponent.
    const QByteArray sent = rig.requests(QStringLiteral("POST"), kBulk).first().body;
    QVERIFY2(sent.contains("[9007199254740992]"), sent.constData());
    QTRY_VERIFY(!view.item(QStringLiteral("held-card-9007199254740992")));
    QVERIFY(view.item(QStringLiteral("held-card-5")));
  }

  // The Me tab's tile opens the same screen; a failed load shows its text until a
  // pull-to-refresh succeeds.
  void fromTheMeTab() {
    test_support::failOnQmlWarnings();
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("meena")));
    // The fault holds for one request only: the load on opening gets the 500, and the one started
    // by the pull gets the real list. It is set before the view exists, so no load can slip past
    // it.
    rig.backend.setFault(kHeld, BackendFault::answer(500, QJsonObject{{"error", "Outbox offline"}}), 1);
    ViewRig view(QStringLiteral("tests/staff/me/MeHost.qml"), QSize(800, 2000));
    QVERIFY(view.ready());
    QVERIFY(view.click(QStringLiteral("me-held")));
    QTRY_VERIFY(view.item(QStringLiteral("held-screen")));
    QTRY_COMPARE(view.text(QStringLiteral("held-error")), QStringLiteral("Outbox offline"));
    // A failed load must not look like an empty list: only the error shows, with neither the empty
    // text nor a way to select.
    QVERIFY(!view.item(QStringLiteral("held-select")));
    QVERIFY(!view.item(QStringLiteral("held-empty")));
    pull(view, QStringLiteral("held-list"));
    QTRY_VERIFY(view.item(QStringLiteral("held-card-201")));
    QVERIFY(!view.item(QStringLiteral("held-error")));
    // The failed load is counted as well: one on opening and one from the pull, with no retry in
    // between.
    QCOMPARE(rig.backend.requests(kHeld).size(), 2);
    QVERIFY(view.item(QStringLiteral("held-select")));

    // The bottom bar's reject: asked first, posts the picked id, the empty state follows.
    QVERIFY(view.click(QStringLiteral("held-select")));
    QTRY_VERIFY(view.item(QStringLiteral("held-pick-201")));
    QVERIFY(view.click(QStringLiteral("held-pick-201")));
    QTRY_VERIFY(enabled(view, QStringLiteral("held-bulk-reject")));
    QCOMPARE(view.text(QStringLiteral("held-bulk-reject")), QStringLiteral("Reject (1)"));
    QVERIFY(view.click(QStringLiteral("held-bulk-reject")));
    answer(view, QStringLiteral("Reject 1 messages?"), QStringLiteral("They will never be sent."),
           QStringLiteral("Reject"), true);
    QTRY_COMPARE(SnackBar::instance().text(), QStringLiteral("Rejected: 1"));
    QCOMPARE(rig.backend.requests(kBulk).size(), 1);
    QCOMPARE(QJsonDocument::fromJson(rig.backend.requests(kBulk).first().body).object(),
             QJsonObject({{"action", "reject"}, {"ids", QJsonArray{201}}}));
    // 201 was the only card, so rejecting it empties the list. The normal title and the missing
    // close button below show that select mode ended too.
    QTRY_VERIFY(view.item(QStringLiteral("held-empty")));
    QCOMPARE(view.text(QStringLiteral("held-title")), QStringLiteral("Messages waiting for approval"));
    QVERIFY(!view.item(QStringLiteral("held-close")));
  }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc code has to be included after it, as
// the next line does.
QTEST_MAIN(TestHeldView)
#include "test_held_view.moc"
