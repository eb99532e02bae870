// The worklist and task screens offscreen against the HTTPS test backend, driven
// by clicks: a card opens the task, its actions post, the sheet allocates, and
// the list reloads when the task closes reporting a change.
#include "i18n/i18n.h"
#include "screens/tasks/allocate_sheet.h"
#include "support/test_support.h"
#include "support/view_rig.h"
#include "ui/snack_bar.h"
#include "worklist_rig.h"

#include <QQuickItem>

using test_support::ViewRig;

namespace {

// Both tests load this one host page, so moving between the list and the task screen happens
// inside a single view.
const QString kHost = QStringLiteral("tests/tasks/WorklistHost.qml");

}  // namespace

// Each test builds its WorklistRig before its ViewRig. The signed-in app and its backend then
// exist before the QML loads, and since locals are destroyed in reverse order the view goes first.
class TestWorklistView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs once before the tests. The language change is a coroutine, so it is waited for here: the
  // tests compare English labels and would race with it otherwise.
  void initTestCase() {
    test_support::registerQml();
    QCoro::waitFor(i18n::setLang(QStringLiteral("en")));
  }
  void init() {
    test_support::failOnQmlWarnings();
    SnackBar::instance().dismiss();  // a message left by the test before would cover the action bar
  }

  // The assignee adds an update; back reports the change and the list reloads.
  void updateFromTheList() {
    WorklistRig rig(QStringLiteral("sunil"));
    ViewRig s(kHost, QSize(700, 1100));
    QVERIFY(s.ready());
    QTRY_VERIFY(s.item(QStringLiteral("wl-101")));
    QCOMPARE(s.text(QStringLiteral("wl-filter-all")), QStringLiteral("All (1)"));
    QCOMPARE(s.text(QStringLiteral("wl-filter-mine")), QStringLiteral("For you (1)"));
    // The filter has no item at all here, rather than an item showing zero.
    QVERIFY(!s.item(QStringLiteral("wl-filter-free")));
    QVERIFY(s.click(QStringLiteral("wl-filter-mine")));
    QTRY_VERIFY(s.item(QStringLiteral("wl-filter-mine"))->property("checked").toBool());

    QVERIFY(s.click(QStringLiteral("wl-101")));
    QTRY_VERIFY(s.item(QStringLiteral("task-update")));
    QCOMPARE(s.text(QStringLiteral("task-title")), QStringLiteral("Count the biscuit shelf before the weekend order"));
    QCOMPARE(s.text(QStringLiteral("task-due-value")), QStringLiteral("20-03-2031"));
    QVERIFY(s.item(QStringLiteral("task-report")));
    QVERIFY(!s.item(QStringLiteral("task-assign")));
    QVERIFY(s.item(QStringLiteral("task-menu")));
    QVERIFY(s.item(QStringLiteral("task-open-web")));
    QVERIFY(s.item(QStringLiteral("task-step-number-1")));  // stage 1: its number shows
    QVERIFY(!s.item(QStringLiteral("task-step-number-0")));  // a check before it
    QVERIFY(!s.item(QStringLiteral("task-how-lines")));
    QVERIFY(s.click(QStringLiteral("task-how-toggle")));
    QTRY_VERIFY(s.item(QStringLiteral("task-how-lines")));

    // The presenter has to be in place before the click, because it is what answers the text
    // dialog. Returning an empty optional instead would cancel the dialog and nothing would be
    // posted.
    rig.answerTexts([](const WorklistRig::Asked&) { return std::optional<QString>(QStringLiteral("Front rack counted")); });
    QVERIFY(s.click(QStringLiteral("task-update")));
    QTRY_COMPARE(rig.posts(101).size(), 1);
    QTRY_VERIFY(s.item(QStringLiteral("task-history-1")));
    QTRY_COMPARE(s.text(QStringLiteral("snack-text")), QStringLiteral("Update saved"));
    // The action is enabled again once the post has been answered, so a second update could
    // follow.
    QVERIFY(s.item(QStringLiteral("task-update"))->isEnabled());

    // Still one fetch after filtering, opening the task and posting. That makes the second fetch
    // below the result of going back, not of the update itself.
    QCOMPARE(rig.gets(WorklistRig::kList), 1);
    QVERIFY(s.click(QStringLiteral("task-back")));
    QTRY_VERIFY(s.item(QStringLiteral("wl-101")));
    QTRY_COMPARE(rig.gets(WorklistRig::kList), 2);
    QTRY_VERIFY(!s.item(QStringLiteral("task-screen")));
  }

  // The owner allocates through the sheet, then snoozes from the menu, which closes the task.
  void allocateThenSnooze() {
    WorklistRig rig(QStringLiteral("asha"));
    ViewRig s(kHost, QSize(700, 1100));
    QVERIFY(s.ready());
    QTRY_VERIFY(s.item(QStringLiteral("wl-102")));
    QVERIFY(s.click(QStringLiteral("wl-102")));
    QTRY_VERIFY(s.item(QStringLiteral("task-assign")));
    QCOMPARE(s.text(QStringLiteral("task-assign")), QStringLiteral("Allocate"));
    QVERIFY(!s.item(QStringLiteral("task-banner")));

    QVERIFY(s.click(QStringLiteral("task-assign")));
    QTRY_VERIFY(s.opened(QStringLiteral("allocate-sheet")));
    // With nobody chosen yet, the save button offers to take the task back. Its label follows the
    // chosen person, as the change to "Allocate" below shows.
    QCOMPARE(s.text(QStringLiteral("alloc-save")), QStringLiteral("Take it back"));
    QCOMPARE(s.item(QStringLiteral("alloc-person"))->property("currentText").toString(),
             QStringLiteral("Nobody — take it back"));
    // The sheet object behind the QML item is fetched so that a person can be chosen directly,
    // without driving the combo box's popup.
    auto* sheet = qobject_cast<AllocateSheet*>(s.object(QStringLiteral("allocate-sheet"))->property("sheet").value<QObject*>());
    QVERIFY(sheet);
    sheet->choosePerson(QStringLiteral("ravi"));
    QTRY_COMPARE(s.text(QStringLiteral("alloc-save")), QStringLiteral("Allocate"));
    QVERIFY(s.click(QStringLiteral("alloc-due-7")));
    QTRY_VERIFY(s.item(QStringLiteral("alloc-due-7"))->property("checked").toBool());
    // The rig's clock stands at 17 December 2026, so seven days on is the 24th. The screen shows
    // day first, while the posted body below carries the same date as 2026-12-24.
    QCOMPARE(s.text(QStringLiteral("alloc-due-pick")), QStringLiteral("24-12-2026"));
    QVERIFY(s.click(QStringLiteral("alloc-save")));
    QTRY_COMPARE(rig.posts(102).size(), 1);
    // The body is compared as text, so the key order and the empty "text" field are part of what
    // is checked.
    QCOMPARE(QString::fromUtf8(rig.posts(102)[0].body),
             QStringLiteral(R"({"action":"assign","to":"ravi","due":"2026-12-24","text":""})"));
    QTRY_COMPARE(s.text(QStringLiteral("task-assign")), QStringLiteral("Re-allocate"));
    // Waits until the sheet is gone before the menu on the task screen is clicked.
    QTRY_VERIFY(!s.object(QStringLiteral("allocate-sheet")));

    QVERIFY(s.click(QStringLiteral("task-menu")));
    QTRY_VERIFY(s.item(QStringLiteral("task-menu-snooze")));
    QVERIFY(s.item(QStringLiteral("task-menu-dismiss")));
    QVERIFY(s.click(QStringLiteral("task-menu-snooze")));
    QTRY_VERIFY(!s.item(QStringLiteral("task-screen")));
    QTRY_VERIFY(!s.item(QStringLiteral("wl-102")));
    // The other card is still there, so the snoozed one is missing because it left the list and
    // not because the list is empty.
    QVERIFY(s.item(QStringLiteral("wl-101")));
    // The assign request is the first post for this task, so the snooze is read from the end of
    // the list.
    QCOMPARE(QString::fromUtf8(rig.posts(102).last().body), QStringLiteral(R"({"action":"snooze"})"));
  }
};

QTEST_MAIN(TestWorklistView)
#include "test_worklist_view.moc"
