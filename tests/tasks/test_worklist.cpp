// The worklist and task screen controllers against the HTTPS test backend: what
// the list shows, the actions each user's "can" offers and what they post, the
// allocate sheet, reloads and closing, and the failures.
#include "i18n/i18n.h"
#include "platform/url_opener.h"
#include "screens/tasks/allocate_sheet.h"
#include "screens/tasks/task_screen.h"
#include "screens/tasks/worklist_screen.h"
#include "support/snack_log.h"
#include "theme/theme.h"
#include "worklist_rig.h"

#include <QJsonDocument>

namespace {

// The same text is expected for a refused connection and for an answer of status 200 whose task
// list is malformed, so a change to how either case is reported shows up in loadFailures.
const QString kOffline = QStringLiteral("Could not reach TALVEX — check your internet connection.");

// Reads one key from each map of a list, keeping the order. A map without the key adds an empty
// string, so the result is as long as the input. Booleans come out as "true" or "false", which is
// how the tests compare "selected".
QStringList values(const QVariantList& list, const char* key) {
  QStringList out;
  for (const QVariant& v : list)
    out << v.toMap().value(QLatin1String(key)).toString();
  return out;
}

// The shown rows of the task's information card: label -> value.
QMap<QString, QString> rowsOf(const TaskScreen& screen) {
  // A QMap sorts by label and keeps the last of two equal labels, so this form suits looking up
  // single rows. Tests that care about the order of the rows use values() on infoRows() instead.
  QMap<QString, QString> out;
  for (const QVariant& v : screen.infoRows())
    out.insert(v.toMap().value(QStringLiteral("label")).toString(), v.toMap().value(QStringLiteral("value")).toString());
  return out;
}

// A loaded task screen of the rig's user.
std::unique_ptr<TaskScreen> openTask(WorklistRig& rig, qint64 id) {
  // Returns null just when neither a task nor an error text appears before the wait runs out. A
  // failed load still gives a screen, so callers that need the task check loaded() as well as the
  // pointer. The screen is handed pointers to the rig's api and clock, so the rig is declared
  // first in each test and outlives it.
  auto screen = std::make_unique<TaskScreen>(&rig.api, id);
  screen->setClock(&rig.device.clock);
  screen->start();
  if (!QTest::qWaitFor([&] { return screen->loaded() || !screen->errorText().isEmpty(); }))
    return nullptr;
  return screen;
}

// This is true at once when nothing has started yet. After act() the tests therefore first wait
// for the post to reach the backend and then call this, so that it covers the answer and the
// reload that follows.
bool settled(TaskScreen& screen) {
  return QTest::qWaitFor([&] { return !screen.busy() && !screen.loading(); });
}

// Bodies are compared as exact text, so the order of the keys counts as well as the values.
// QJsonObject sorts its keys, which would put "due" before "to"; the expected assign bodies have
// "to" first.
QString bodyOf(const BackendRequest& r) { return QString::fromUtf8(r.body); }

// Records the links instead of starting a browser and reports success each time. The link is
// recorded during the call itself, because a QCoro task runs up to its first suspension without
// being awaited.
class FakeOpener final : public UrlOpener {
public:
  QList<QUrl> opened;
  QCoro::Task<bool> openExternal(QUrl url) override {
    opened << url;
    co_return true;
  }
};

}  // namespace

// Qt Test runs the private slots one by one, and a slot with a matching _data function runs once
// per row. Each test builds its own WorklistRig, so edits to tasks, faults and recorded requests
// do not carry over from one test to the next.
class TestWorklist : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs once before the tests. The expected labels and messages are English, so the language has
  // to be in place before a screen builds its texts; waitFor runs the event loop until the change
  // is complete.
  void initTestCase() { QCoro::waitFor(i18n::setLang(QStringLiteral("en"))); }

  // ---- The list ----

  // The owner sees every open task of the store, in the answer's order.
  void listShowsChipsAndCards() {
    WorklistRig rig(QStringLiteral("asha"));
    WorklistScreen list(&rig.api, nullptr);
    QVERIFY(!list.loaded());
    QCoro::waitFor(list.load());
    QVERIFY(list.loaded());
    // Task 105 is closed and task 201 belongs to another store, so neither appears here.
    QCOMPARE(values(list.cards(), "key"), (QStringList{"wl-101", "wl-102", "wl-103", "wl-104"}));
    // The counts come from the four open tasks: 103 is reported, while 102 and 104 have no
    // assignee. None of them is allocated to asha, so there is no "For you" chip.
    QCOMPARE(values(list.chips(), "label"),
             (QStringList{"All (4)", "Waiting for sign-off (1)", "Not allocated (2)"}));
    QCOMPARE(values(list.chips(), "objectName"), (QStringList{"wl-filter-all", "wl-filter-signoff", "wl-filter-free"}));

    const QVariantMap first = list.cards().first().toMap();
    QCOMPARE(first.value(QStringLiteral("title")).toString(), QStringLiteral("Count the biscuit shelf before the weekend order"));
    QCOMPARE(first.value(QStringLiteral("department")).toString(), QStringLiteral("Stock room"));
    QCOMPARE(first.value(QStringLiteral("flagColor")).value<QColor>(), theme::kRed);  // priority 4
    QCOMPARE(values(first.value(QStringLiteral("tags")).toList(), "text"),
             (QStringList{"👤 Sunil Jadhav", "⏱ 20-03-2031"}));
    const QVariantMap repriced = list.cards().at(1).toMap();
    QCOMPARE(repriced.value(QStringLiteral("flagColor")).value<QColor>(), theme::kAmber);  // priority missing
    const QVariantMap labels = list.cards().at(2).toMap();
    // The card joins the department and the task's label into one line, while the task screen
    // shows the same two as separate chips.
    QCOMPARE(labels.value(QStringLiteral("department")).toString(), QStringLiteral("Front of store · owner sign-off"));
    QCOMPARE(values(labels.value(QStringLiteral("tags")).toList(), "text"),
             (QStringList{"👤 Ravi Kulkarni", "⏱ 05-01-2031", "Reported done"}));  // no "Sent back" beside it
    const QVariantMap dairy = list.cards().at(3).toMap();
    // The card of task 104 shows "accounts" here, whereas the department chip on its task screen
    // is empty; the "urgent, overdue" row of taskDisplayEdges covers that side.
    QCOMPARE(dairy.value(QStringLiteral("department")).toString(), QStringLiteral("accounts"));
    QCOMPARE(values(dairy.value(QStringLiteral("tags")).toList(), "text"), QStringList{"⏱ 15-01-2025"});
    QCOMPARE(dairy.value(QStringLiteral("tags")).toList().first().toMap().value(QStringLiteral("color")).value<QColor>(),
             theme::kRed);  // overdue

    // Both the empty assignee and the missing one count as not allocated.
    list.choose(QStringLiteral("free"));
    QCOMPARE(values(list.cards(), "key"), (QStringList{"wl-102", "wl-104"}));
    // The chips stay in the order all, sign-off, free, so the third "true" is the free filter and
    // the other two have been switched off.
    QCOMPARE(values(list.chips(), "selected"), (QStringList{"false", "false", "true"}));
    list.choose(QStringLiteral("free"));  // chosen again: kept
    QCOMPARE(list.filter(), QStringLiteral("free"));
  }

  // Three allocated tasks, one the user's: only All and For you have chips.
  void chipsOnlyForFiltersWithTasks() {
    WorklistRig rig(QStringLiteral("asha"));
    // Each edit empties or fills one filter. Giving 102 to asha fills "For you" and leaves 104 as
    // the last unallocated task; closing 104 empties that filter, and un-reporting 103 empties the
    // sign-off one. Three open tasks remain.
    rig.edit(102, QJsonObject{{"assigned_to", "asha"}});
    rig.edit(103, QJsonObject{{"reported", false}, {"feedback", QJsonValue::Null}});
    rig.edit(104, QJsonObject{{"status", "closed"}});
    WorklistScreen list(&rig.api, nullptr);
    QCoro::waitFor(list.load());
    QCOMPARE(values(list.chips(), "label"), (QStringList{"All (3)", "For you (1)"}));
    // The user's own task carries "For you" in place of the person's name. Task 102 has no due
    // date, so there is no second tag.
    QCOMPARE(values(list.cards().at(1).toMap().value(QStringLiteral("tags")).toList(), "text"), QStringList{"For you"});
  }

  // A task id past any whole number is not wrapped round into a negative one.
  void taskIdOutOfRange() {
    WorklistRig rig(QStringLiteral("asha"));
    // A qint64 ends near 9.2e18, so 1e300 cannot be converted to one. The expected result is id 0,
    // which gives the key "wl-0", and the empty title makes the card fall back to "Task #0". The
    // other three cards must still appear.
    rig.edit(101, QJsonObject{{"id", 1e300}, {"title", ""}});
    WorklistScreen list(&rig.api, nullptr);
    QCoro::waitFor(list.load());
    QCOMPARE(values(list.cards(), "key"), (QStringList{"wl-0", "wl-102", "wl-103", "wl-104"}));
    // Read as a double so that an unconverted 1e300 in the card would show as itself instead of
    // being squeezed into an integer by the test.
    QCOMPARE(list.cards().first().toMap().value(QStringLiteral("id")).toDouble(), 0.0);
    QCOMPARE(list.cards().first().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Task #0"));
  }

  void emptyWorklist() {
    WorklistRig rig(QStringLiteral("asha"));
    rig.clearTasks();
    WorklistScreen list(&rig.api, nullptr);
    QCoro::waitFor(list.load());
    QVERIFY(list.loaded());
    // With no tasks even the "All" chip is left out; there is no "All (0)".
    QVERIFY(list.chips().isEmpty());
    QVERIFY(list.cards().isEmpty());
    QVERIFY(list.empty());
  }

  // A first load that fails shows its text; a failed reload keeps the list.
  void loadFailures_data() {
    QTest::addColumn<int>("status");  // 0: no answer; -1: an answer without a task list
    QTest::addColumn<QString>("error");
    // For the two rows with a real status the text is also what the fake backend sends, so they
    // check that the backend's own message reaches the screen.
    QTest::newRow("refused") << 403 << "You do not have access to this.";
    QTest::newRow("server error") << 500 << "Something broke.";
    QTest::newRow("no answer") << 0 << kOffline;
    // The answer has status 200 but its list holds a number beside an object. The whole load
    // counts as failed; the screen does not skip the bad element and show the rest.
    QTest::newRow("tasks not a list of objects") << -1 << kOffline;
  }
  void loadFailures() {
    QFETCH(int, status);
    QFETCH(QString, error);
    WorklistRig rig(QStringLiteral("asha"));
    // Called twice, before the first load and again after a good one, so the same failure meets
    // both an empty screen and a filled one. Status 0 stops the connection itself; the other cases
    // replace the answer of the list path.
    auto fail = [&] {
      if (status == 0)
        rig.backend.setRefuseConnections(true);
      else if (status == -1)
        rig.backend.setFault(WorklistRig::kList,
                             BackendFault::answer(200, QJsonObject{{"tasks", QJsonArray{1, QJsonObject()}}}));
      else
        rig.backend.setFault(WorklistRig::kList, BackendFault::answer(BackendReply::error(status, error)));
    };
    // Undoes both kinds of failure, so it works for every row without asking which one was set.
    auto heal = [&] {
      rig.backend.setRefuseConnections(false);
      rig.backend.clearFaults();
    };
    WorklistScreen list(&rig.api, nullptr);
    fail();
    QCoro::waitFor(list.load());
    QVERIFY(!list.loaded());
    QCOMPARE(list.errorText(), error);

    heal();
    QCoro::waitFor(list.load());
    QVERIFY(list.loaded());
    // A good load must also clear the text left by the failed one, or the list would stand beside
    // an old error.
    QCOMPARE(list.errorText(), QString());
    fail();
    QCoro::waitFor(list.load());
    QCOMPARE(list.cards().size(), 4);  // the list stays
  }

  // Overlapping loads: an older answer arriving last does not replace a newer one.
  void lateAnswerDropped() {
    WorklistRig rig(QStringLiteral("asha"));
    WorklistScreen list(&rig.api, nullptr);
    // The last argument limits the delay to one request. The first load is held for 400 ms and the
    // second is answered straight away, which makes the answers arrive in the reverse order.
    rig.backend.setFault(WorklistRig::kList, BackendFault::delay(400), 1);
    auto older = list.load();  // answered from the state as it is now, but late
    // Waits until the first request has reached the backend. If the task were edited earlier, the
    // older answer could already lack it, and the two answers would no longer differ.
    QTRY_COMPARE_WITH_TIMEOUT(rig.gets(WorklistRig::kList), 1, 30000);
    rig.edit(101, QJsonObject{{"status", "closed"}});
    QCoro::waitFor(list.load());
    QCOMPARE(list.cards().size(), 3);
    // The older answer still holds four tasks. Awaiting it to its end shows that it is dropped:
    // the count stays at three. The task object can only be moved, hence std::move.
    QCoro::waitFor(std::move(older));
    QCOMPARE(list.cards().size(), 3);
    // A dropped answer must still end the loading state, or the screen would look busy for good.
    QVERIFY(!list.loading());
  }

  // The list reloads only when the task screen closes with true.
  void reloadsOnlyAfterAChange() {
    WorklistRig rig(QStringLiteral("asha"));
    WorklistScreen list(&rig.api, nullptr);
    QSignalSpy asked(&list, &WorklistScreen::openRequested);
    list.start();
    list.start();  // once only
    QTRY_VERIFY(list.loaded());
    QCOMPARE(rig.gets(WorklistRig::kList), 1);

    list.openTask(103);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().first().toLongLong(), 103);
    list.taskClosed(false);
    // A reload that must not happen gives nothing to wait for, so the test allows 50 ms for a
    // wrong request to turn up before it counts again.
    QTest::qWait(50);
    QCOMPARE(rig.gets(WorklistRig::kList), 1);

    // "For you" chosen; its only task closes on the task screen.
    rig.edit(101, QJsonObject{{"assigned_to", "asha"}});
    QCoro::waitFor(list.load());
    list.choose(QStringLiteral("mine"));
    QCOMPARE(values(list.cards(), "key"), QStringList{"wl-101"});
    list.openTask(101);
    rig.edit(101, QJsonObject{{"status", "closed"}});
    list.taskClosed(true);
    // The third request is the reload: the first came from start() and the second from the direct
    // load() above. The count can rise before the answer is handled, so the next line waits for
    // loading to end.
    QTRY_COMPARE(rig.gets(WorklistRig::kList), 3);
    QTRY_VERIFY(!list.loading());
    QVERIFY(!values(list.chips(), "key").contains(QStringLiteral("mine")));
    // The filter stays on "mine" although its chip is gone, so the list is empty while three other
    // tasks are open. Choosing "all" brings them back without another load.
    QCOMPARE(list.filter(), QStringLiteral("mine"));
    QVERIFY(list.empty());
    list.choose(QStringLiteral("all"));
    QCOMPARE(list.cards().size(), 3);
  }

  // ---- One task ----

  void taskShowsItsParts() {
    WorklistRig rig(QStringLiteral("sunil"));
    auto screen = openTask(rig, 101);
    // QVERIFY returns from the test on failure, and the pointer is tested first, so the lines
    // below never touch a null screen.
    QVERIFY(screen && screen->loaded());
    QCOMPARE(screen->title(), QStringLiteral("Count the biscuit shelf before the weekend order"));
    QCOMPARE(screen->flagColor(), theme::kRed);
    QCOMPARE(values(screen->chips(), "text"), (QStringList{"Stock room", "High priority", "For you"}));
    QVERIFY(screen->hasUrl());
    QCOMPARE(screen->bannerText(), QString());
    // The stage as these tests pin it down: 0 not allocated, 1 allocated, 2 after an update or
    // after being sent back, 3 reported, 4 closed.
    QCOMPARE(screen->stage(), 1);
    const auto rows = rowsOf(*screen);
    QCOMPARE(rows.value(QStringLiteral("Raised by")), QStringLiteral("Stock agent · 14-12 10:10"));
    // The label depends on whether the task names a source. "Raised by" is followed by the source
    // and the time; "Raised", as for task 102, by the time alone. A task has one or the other.
    QVERIFY(!rows.contains(QStringLiteral("Raised")));
    QCOMPARE(rows.value(QStringLiteral("Allocated to")), QStringLiteral("Sunil Jadhav (by Asha Patil)"));
    QCOMPARE(rows.value(QStringLiteral("Due")), QStringLiteral("20-03-2031"));
    QCOMPARE(values(screen->history(), "head"), QStringList{"Allocated · Asha Patil"});
    // The time and the note share one text, split by a line break. An entry without a note has the
    // time alone, as in historyAndOverdueColours.
    QCOMPARE(values(screen->history(), "sub"), QStringList{"14-12 10:40\nBefore Friday evening, please."});
    // The assignee works on it: update, report; snooze in the menu.
    QCOMPARE(values(screen->actions(), "key"), (QStringList{"task-update", "task-report"}));
    QCOMPARE(values(screen->menu(), "label"), QStringList{"Snooze 3 days"});
  }

  void taskDisplayEdges_data() {
    QTest::addColumn<QString>("user");
    // The streamed values must have exactly the column's type and order, which is why the rows
    // write qint64(102) and not a plain 102.
    QTest::addColumn<qint64>("id");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QStringList>("rowLabels");
    QTest::addColumn<QStringList>("rowValues");
    // This column holds the keys of the bar's buttons, such as "task-assign", while the menu
    // column holds bare action names, such as "snooze". They are read from different fields in the
    // test below.
    QTest::addColumn<QStringList>("bar");
    QTest::addColumn<QStringList>("menu");
    QTest::newRow("unallocated, no source")
        << "ravi" << qint64(102) << 0 << QStringList{"Front of store"} << QString()
        << QStringList{"Raised", "Allocated to", "Due"} << QStringList{"15-12 14:30", "Nobody yet", "No due date"}
        << QStringList{"task-assign", "task-done"} << QStringList{"snooze", "dismiss"};
    // Task 103 still has its earlier feedback, but being reported takes precedence: the banner
    // speaks of sign-off and does not repeat the feedback.
    QTest::newRow("reported with feedback: green banner only")
        << "asha" << qint64(103) << 3 << QStringList{"Front of store", "owner sign-off"}
        << "Reported done — waiting for sign-off · Ravi Kulkarni"
        << QStringList{"Raised by", "Allocated to", "Due"}
        << QStringList{"Chairman · 10-12 09:00", "Ravi Kulkarni (by Asha Patil)", "05-01-2031"}
        << QStringList{"task-sendback", "task-done"} << QStringList();
    QTest::newRow("reported, seen by the executive: nothing to do")
        << "ravi" << qint64(103) << 3 << QStringList{"Front of store", "owner sign-off", "For you"}
        << "Reported done — waiting for sign-off · Ravi Kulkarni"
        << QStringList{"Raised by", "Allocated to", "Due"}
        << QStringList{"Chairman · 10-12 09:00", "Ravi Kulkarni (by Asha Patil)", "05-01-2031"} << QStringList()
        << QStringList();
    // The first chip is there with an empty text, so the department keeps its place in the list
    // even when it has no label.
    QTest::newRow("urgent, overdue, no label")
        << "asha" << qint64(104) << 0 << QStringList{"", "Urgent", "Overdue"} << QString()
        << QStringList{"Raised by", "Allocated to", "Due"}
        << QStringList{"Receiving agent · 10-01 10:30", "Nobody yet", "15-01-2025"}
        << QStringList{"task-assign", "task-done"} << QStringList{"snooze", "dismiss"};
    // Being closed wins over being reported in the stage, 4 and not 3, while the banner text still
    // follows the report. Nothing can be done to the task, so the bar and the menu are both empty.
    QTest::newRow("closed") << "asha" << qint64(105) << 4 << QStringList{"Front of store"}
                            << "Reported done — waiting for sign-off · Sunil Jadhav"
                            << QStringList{"Raised", "Allocated to", "Due"}
                            << QStringList{"02-11 08:30", "Sunil Jadhav (by Ravi Kulkarni)", "No due date"}
                            << QStringList() << QStringList();
  }
  void taskDisplayEdges() {
    QFETCH(QString, user);
    QFETCH(qint64, id);
    QFETCH(int, stage);
    QFETCH(QStringList, chips);
    QFETCH(QString, banner);
    QFETCH(QStringList, rowLabels);
    QFETCH(QStringList, rowValues);
    QFETCH(QStringList, bar);
    QFETCH(QStringList, menu);
    WorklistRig rig(user);
    auto screen = openTask(rig, id);
    QVERIFY(screen && screen->loaded());
    QCOMPARE(screen->stage(), stage);
    QCOMPARE(values(screen->chips(), "text"), chips);
    QCOMPARE(screen->bannerText(), banner);
    QCOMPARE(values(screen->infoRows(), "label"), rowLabels);
    QCOMPARE(values(screen->infoRows(), "value"), rowValues);
    QCOMPARE(values(screen->actions(), "key"), bar);
    QCOMPARE(values(screen->menu(), "action"), menu);
    // The bar is hidden only when it would have neither a button nor a menu entry. In the rows
    // above that holds for ravi's view of 103 and for the closed task; asha's view of 103 has
    // buttons but no menu and still shows it.
    QCOMPARE(screen->barShown(), !(bar.isEmpty() && menu.isEmpty()));
  }

  void historyAndOverdueColours() {
    WorklistRig rig(QStringLiteral("asha"));
    auto screen = openTask(rig, 104);
    QVERIFY(screen && screen->loaded());
    const QVariantMap entry = screen->history().first().toMap();
    QCOMPARE(entry.value(QStringLiteral("head")).toString(), QStringLiteral("escalated · system"));
    QCOMPARE(entry.value(QStringLiteral("sub")).toString(), QStringLiteral("16-01 10:10"));
    QCOMPARE(entry.value(QStringLiteral("icon")).toString(), QStringLiteral("block"));
    QCOMPARE(entry.value(QStringLiteral("color")).value<QColor>(), theme::kBlue);
    // "Due" is the last row and is red because 15-01-2025 lies before the rig's date. The first
    // row, "Raised by", has no such state and carries kNone.
    QCOMPARE(screen->infoRows().last().toMap().value(QStringLiteral("color")).value<QColor>(), theme::kRed);
    QCOMPARE(screen->infoRows().first().toMap().value(QStringLiteral("color")).value<QColor>(), task_screen::kNone);

    // Sent back and not reported: the amber banner with the feedback.
    rig.edit(103, QJsonObject{{"reported", false}});
    auto sentBack = openTask(rig, 103);
    QCOMPARE(sentBack->bannerText(), QStringLiteral("Sent back: Labels still crooked near the oil tins."));
    QCOMPARE(sentBack->bannerColor(), theme::kAmber);
    QCOMPARE(sentBack->stage(), 2);
  }

  void taskLoadFailures_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("error");
    // Three different reasons give the same answer: the id does not exist, the task is another
    // store's, or the user may not see it. A user without any right to the worklist gets the
    // access message instead, even for a task that exists.
    QTest::newRow("unknown id") << qint64(999) << "asha" << "No such task.";
    QTest::newRow("another store's task") << qint64(201) << "asha" << "No such task.";
    QTest::newRow("not the user's") << qint64(104) << "sunil" << "No such task.";
    QTest::newRow("no right") << qint64(101) << "kiran" << "You do not have access to this.";
  }
  void taskLoadFailures() {
    QFETCH(qint64, id);
    QFETCH(QString, user);
    QFETCH(QString, error);
    WorklistRig rig(user);
    auto screen = openTask(rig, id);
    QVERIFY(screen && !screen->loaded());
    QCOMPARE(screen->errorText(), error);
    QSignalSpy closed(screen.get(), &TaskScreen::closeRequested);
    screen->act(QStringLiteral("done"));  // nothing loaded: nothing to act on
    screen->back();
    screen->back();
    // back() twice gives one signal, so whoever opened the screen closes it once. The value is
    // false because nothing was changed.
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toBool(), false);
    QVERIFY(rig.posts(id).isEmpty());
  }

  // A failed reload keeps the task; an answer after closing is dropped.
  void taskReloads() {
    WorklistRig rig(QStringLiteral("asha"));
    auto screen = openTask(rig, 102);
    QVERIFY(screen && screen->loaded());
    rig.backend.setRefuseConnections(true);
    QCoro::waitFor(screen->load());
    QVERIFY(screen->loaded());
    QCOMPARE(screen->title(), QStringLiteral("Reprice the cold drinks after the new MRP"));
    rig.backend.setRefuseConnections(false);

    // The reload is held for 200 ms so that back() comes while it is under way. The changed title
    // is the marker: if the late answer were applied, the title check at the end would see it.
    rig.backend.setFault(WorklistRig::taskPath(102), BackendFault::delay(200), 1);
    rig.edit(102, QJsonObject{{"title", "Changed meanwhile"}});
    auto late = screen->load();
    screen->back();
    // Awaited to its end before the test returns, because the pending load still works on the
    // screen, which is destroyed with this function.
    QCoro::waitFor(std::move(late));
    QCOMPARE(screen->title(), QStringLiteral("Reprice the cold drinks after the new MRP"));
  }

  // ---- Actions ----

  // Update: the note is required; the task reloads and the screen stays.
  void updateThenReport() {
    WorklistRig rig(QStringLiteral("sunil"));
    auto screen = openTask(rig, 101);
    QVERIFY(screen);
    SnackLog snacks;
    // The handler stands in for the text dialog: a string means that OK was pressed, and an empty
    // optional means that the dialog was cancelled. The spaces around the note are there to show
    // that it is trimmed before it is sent.
    rig.answerTexts([](const WorklistRig::Asked&) { return std::optional<QString>(QStringLiteral("  Counted the front rack  ")); });
    screen->act(QStringLiteral("update"));
    QVERIFY(settled(*screen));
    QTRY_COMPARE(rig.posts(101).size(), 1);
    QVERIFY(settled(*screen));
    QCOMPARE(rig.asked.size(), 1);
    QCOMPARE(rig.asked[0].title, QStringLiteral("Add an update"));
    QCOMPARE(rig.asked[0].hint, QStringLiteral("What was done, what is next…"));
    QCOMPARE(rig.asked[0].ok, QStringLiteral("Save"));
    QVERIFY(rig.asked[0].required);
    QVERIFY(!rig.asked[0].okWhenEmpty);
    QCOMPARE(bodyOf(rig.posts(101)[0]), QStringLiteral(R"({"action":"update","text":"Counted the front rack"})"));
    QCOMPARE(snacks.texts(), QStringList{"Update saved"});
    QVERIFY(screen->changed());
    QVERIFY(!screen->isClosed());
    // The stage moves from 1 to 2 through the reload after the post, and the new history entry
    // comes the same way.
    QCOMPARE(screen->stage(), 2);
    QCOMPARE(values(screen->history(), "head").last(), QStringLiteral("Update · Sunil Jadhav"));

    // Report done with the note left blank: sent as an empty text; "open" keeps the screen.
    rig.answerTexts([](const WorklistRig::Asked&) { return std::optional<QString>(QString()); });
    screen->act(QStringLiteral("report"));
    QTRY_COMPARE(rig.posts(101).size(), 2);
    QVERIFY(settled(*screen));
    QVERIFY(rig.asked.last().okWhenEmpty);
    QCOMPARE(rig.asked.last().title, QStringLiteral("Report done"));
    QCOMPARE(rig.asked.last().hint, QStringLiteral("What was done? (optional)"));
    // A blank optional note still goes out as "text":"", unlike snooze, whose body has no "text"
    // at all.
    QCOMPARE(bodyOf(rig.posts(101)[1]), QStringLiteral(R"({"action":"report","text":""})"));
    QCOMPARE(snacks.texts().last(), QStringLiteral("Reported — waiting for sign-off"));
    QCOMPARE(screen->stage(), 3);
    QVERIFY(screen->actions().isEmpty());  // reported: nothing left for the assignee
    QVERIFY(screen->menu().isEmpty());
    QVERIFY(!screen->isClosed());
  }

  // Actions outside "can" are not offered and not sent; a cancelled dialog sends nothing.
  void onlyOfferedActions() {
    WorklistRig rig(QStringLiteral("sunil"));
    auto screen = openTask(rig, 101);
    QVERIFY(screen);
    rig.answerTexts([](const WorklistRig::Asked&) { return std::optional<QString>(); });
    for (const char* action : {"assign", "done", "dismiss", "sendback", "fly"})
      screen->act(QString::fromLatin1(action));
    screen->act(QStringLiteral("update"));  // offered, then cancelled
    // Gives a wrongly started post time to arrive. One dialog in the log means that of the six
    // calls only "update" got as far as asking for a text.
    QTest::qWait(50);
    QCOMPARE(rig.asked.size(), 1);
    QVERIFY(rig.posts(101).isEmpty());
    QVERIFY(!screen->changed());
  }

  // The close dialog follows "reported"; a status other than "open" closes the screen with true.
  void closeAction_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("title");
    QTest::newRow("reported") << qint64(103) << "Close — satisfied" << "Satisfied — close this task?";
    QTest::newRow("not reported") << qint64(102) << "Close — done" << "Close this task as done?";
  }
  void closeAction() {
    QFETCH(qint64, id);
    QFETCH(QString, label);
    QFETCH(QString, title);
    WorklistRig rig(QStringLiteral("asha"));
    auto screen = openTask(rig, id);
    QVERIFY(screen);
    QCOMPARE(values(screen->actions(), "label").last(), label);
    SnackLog snacks;
    QSignalSpy closed(screen.get(), &TaskScreen::closeRequested);
    rig.answerTexts([](const WorklistRig::Asked&) { return std::optional<QString>(QStringLiteral("Good work")); });
    screen->act(QStringLiteral("done"));
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toBool(), true);
    QCOMPARE(rig.asked.first().title, title);
    QCOMPARE(rig.asked.first().hint, QStringLiteral("Note (optional)"));
    QCOMPARE(rig.asked.first().ok, QStringLiteral("Close"));
    QCOMPARE(bodyOf(rig.posts(id)[0]), QStringLiteral(R"({"action":"done","text":"Good work"})"));
    QCOMPARE(snacks.texts(), QStringList{"Closed"});
    QCOMPARE(rig.stored(id).value(QStringLiteral("status")).toString(), QStringLiteral("closed"));
    // The one request is the load from openTask(). The screen closes on the answer to the post,
    // and reloading is left to the list, which gets true from the signal.
    QCOMPARE(rig.gets(WorklistRig::taskPath(id)), 1);  // no reload before closing
  }

  void sendBack() {
    WorklistRig rig(QStringLiteral("asha"));
    auto screen = openTask(rig, 103);
    QVERIFY(screen);
    SnackLog snacks;
    rig.answerTexts([](const WorklistRig::Asked&) { return std::optional<QString>(QStringLiteral("Oil tins row too")); });
    screen->act(QStringLiteral("sendback"));
    QTRY_COMPARE(rig.posts(103).size(), 1);
    QVERIFY(settled(*screen));
    QCOMPARE(rig.asked.first().title, QStringLiteral("Send back"));
    QCOMPARE(rig.asked.first().hint, QStringLiteral("What still needs doing?"));
    QVERIFY(rig.asked.first().required);
    QCOMPARE(bodyOf(rig.posts(103)[0]), QStringLiteral(R"({"action":"sendback","text":"Oil tins row too"})"));
    QCOMPARE(snacks.texts(), QStringList{"Sent back"});
    // The new note replaces the feedback that task 103 had before. With the report withdrawn, the
    // banner changes from sign-off to "Sent back" and the stage goes from 3 to 2.
    QCOMPARE(screen->bannerText(), QStringLiteral("Sent back: Oil tins row too"));
    QCOMPARE(screen->stage(), 2);
    QVERIFY(!screen->isClosed());
  }

  // Snooze posts at once and closes the screen even though the task stays open.
  void snoozeAndDismiss() {
    WorklistRig rig(QStringLiteral("ravi"));
    auto screen = openTask(rig, 102);
    QVERIFY(screen);
    SnackLog snacks;
    QSignalSpy closed(screen.get(), &TaskScreen::closeRequested);
    screen->act(QStringLiteral("snooze"));
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toBool(), true);
    QCOMPARE(bodyOf(rig.posts(102)[0]), QStringLiteral(R"({"action":"snooze"})"));
    QCOMPARE(snacks.texts(), QStringList{"Snoozed for 3 days"});
    WorklistScreen list(&rig.api, nullptr);
    QCoro::waitFor(list.load());
    // A snoozed task leaves the list although it is not closed, which is why the screen closes
    // with true and makes the list reload.
    QVERIFY(!values(list.cards(), "key").contains(QStringLiteral("wl-102")));

    // A second rig has its own backend and user, so the snooze above does not affect task 104
    // here.
    WorklistRig owner(QStringLiteral("asha"));
    auto other = openTask(owner, 104);
    QVERIFY(other);
    QSignalSpy gone(other.get(), &TaskScreen::closeRequested);
    owner.answerTexts([](const WorklistRig::Asked&) { return std::optional<QString>(); });
    other->act(QStringLiteral("dismiss"));
    QTRY_COMPARE(owner.asked.size(), 1);
    QCOMPARE(owner.asked.first().title, QStringLiteral("Dismiss this task?"));
    QCOMPARE(owner.asked.first().hint, QStringLiteral("Why? (optional)"));
    QCOMPARE(owner.asked.first().ok, QStringLiteral("Dismiss"));
    QVERIFY(owner.posts(104).isEmpty());  // cancelled
    // The same screen is used again after the cancelled dialog, which shows that cancelling leaves
    // it open and ready for another action.
    owner.answerTexts([](const WorklistRig::Asked&) { return std::optional<QString>(QStringLiteral("Settled by phone")); });
    other->act(QStringLiteral("dismiss"));
    QTRY_COMPARE(gone.size(), 1);
    QCOMPARE(bodyOf(owner.posts(104)[0]), QStringLiteral(R"({"action":"dismiss","text":"Settled by phone"})"));
    QCOMPARE(owner.stored(104).value(QStringLiteral("status")).toString(), QStringLiteral("dismissed"));
  }

  // Allocating: the sheet's choice goes out as {"action": "assign", ...}; the screen stays.
  void allocate() {
    WorklistRig rig(QStringLiteral("asha"));
    auto screen = openTask(rig, 102);
    QVERIFY(screen);
    QCOMPARE(values(screen->actions(), "label").first(), QStringLiteral("Allocate"));
    SnackLog snacks;
    // A QPointer turns null when its sheet is deleted. The later check that a new sheet was made
    // therefore cannot be fooled by a new object at the old address.
    QPointer<AllocateSheet> shown;
    // The lambda plays the user inside the signal. A failed QCOMPARE returns from the lambda only,
    // before save(), so no post follows and the wait below fails too.
    connect(screen.get(), &TaskScreen::allocateOpened, this, [&](AllocateSheet* sheet) {
      shown = sheet;
      QCOMPARE(sheet->personIndex(), 0);
      QVERIFY(sheet->noDue());
      sheet->choosePerson(QStringLiteral("sunil"));
      // Counted from the rig's clock: three days on from 2026-12-17 gives the 2026-12-20 in the
      // body below. The body uses the ISO form, while the screen shows the same day as 20-12-2026.
      sheet->dueIn(3);
      sheet->setNote(QStringLiteral(" Use the new rate card "));
      sheet->save();
    });
    screen->act(QStringLiteral("assign"));
    QTRY_COMPARE(rig.posts(102).size(), 1);
    QVERIFY(settled(*screen));
    QCOMPARE(bodyOf(rig.posts(102)[0]),
             QStringLiteral(R"({"action":"assign","to":"sunil","due":"2026-12-20","text":"Use the new rate card"})"));
    QCOMPARE(snacks.texts(), QStringList{"Allocated"});
    QCOMPARE(screen->stage(), 1);
    QCOMPARE(values(screen->actions(), "label").first(), QStringLiteral("Re-allocate"));
    QCOMPARE(rowsOf(*screen).value(QStringLiteral("Due")), QStringLiteral("20-12-2026"));
    QVERIFY(!screen->isClosed());
    QVERIFY(screen->changed());
    // Without this the first lambda would also run when the sheet is opened again, and would save
    // a second time. The connection was made with this object as its context, so it can be ended
    // by naming the object.
    disconnect(screen.get(), &TaskScreen::allocateOpened, this, nullptr);

    // Reopened: it starts from the task's values; the date due in 3 days is chosen.
    connect(screen.get(), &TaskScreen::allocateOpened, this, [&](AllocateSheet* sheet) {
      QVERIFY(sheet != shown);
      QCOMPARE(sheet->to(), QStringLiteral("sunil"));
      // Index 0 stands for nobody, so the people start at 1 and sunil is the third of them.
      QCOMPARE(sheet->personIndex(), 3);
      QCOMPARE(sheet->quickDue().at(1).toMap().value(QStringLiteral("selected")).toBool(), true);
      QCOMPARE(sheet->dateChipText(), QStringLiteral("20-12-2026"));
      QCOMPARE(sheet->note(), QString());
      sheet->cancel();  // dragged down: nothing sent
    });
    screen->act(QStringLiteral("assign"));
    QTest::qWait(50);
    QCOMPARE(rig.posts(102).size(), 1);
    disconnect(screen.get(), &TaskScreen::allocateOpened, this, nullptr);

    // Taken back: nobody, no date.
    connect(screen.get(), &TaskScreen::allocateOpened, this, [](AllocateSheet* sheet) {
      // Choosing nobody makes "to" an empty string, and clearing the date makes "due" null. Both
      // keys are still sent; the backend refuses an assign without "to", as the "missing to" row
      // shows.
      sheet->choosePersonAt(0);
      QCOMPARE(sheet->saveLabel(), QStringLiteral("Take it back"));
      sheet->clearDue();
      sheet->save();
    });
    screen->act(QStringLiteral("assign"));
    QTRY_COMPARE(rig.posts(102).size(), 2);
    QVERIFY(settled(*screen));
    QCOMPARE(bodyOf(rig.posts(102)[1]), QStringLiteral(R"({"action":"assign","to":"","due":null,"text":""})"));
    QCOMPARE(snacks.texts().last(), QStringLiteral("Taken back"));
    QCOMPARE(screen->stage(), 0);
    QCOMPARE(values(screen->history(), "head").last(), QStringLiteral("Taken back · Asha Patil"));
  }

  // An assignee the list lacks is sent again unchanged; the backend's refusal shows
  // in the snack bar and leaves the task, `changed` and the screen as they were.
  void refusedAction() {
    WorklistRig rig(QStringLiteral("asha"));
    rig.edit(101, QJsonObject{{"assigned_to", "vikram"}});
    auto screen = openTask(rig, 101);
    QVERIFY(screen);
    SnackLog snacks;
    connect(screen.get(), &TaskScreen::allocateOpened, this, [](AllocateSheet* sheet) {
      // Index 0 is also what the sheet shows for an assignee it cannot find. The label stays
      // "Allocate" and the body keeps "vikram", so saving without choosing anyone does not take
      // the task back by accident.
      QCOMPARE(sheet->personIndex(), 0);
      QCOMPARE(sheet->saveLabel(), QStringLiteral("Allocate"));
      sheet->save();
    });
    // Taken before the action so that the last check can tell that a refusal causes no reload.
    const int loads = rig.gets(WorklistRig::taskPath(101));
    screen->act(QStringLiteral("assign"));
    QTRY_COMPARE(rig.posts(101).size(), 1);
    QVERIFY(settled(*screen));
    QCOMPARE(bodyOf(rig.posts(101)[0]), QStringLiteral(R"({"action":"assign","to":"vikram","due":"2031-03-20","text":""})"));
    QCOMPARE(snacks.texts(), QStringList{"That person is not on this store's team."});
    QVERIFY(!screen->changed());
    QVERIFY(!screen->isClosed());
    QCOMPARE(rig.gets(WorklistRig::taskPath(101)), loads);
  }

  // No answer: the fixed offline text; the buttons come back.
  void actionWithoutAnswer() {
    WorklistRig rig(QStringLiteral("sunil"));
    auto screen = openTask(rig, 101);
    QVERIFY(screen);
    SnackLog snacks;
    rig.backend.setRefuseConnections(true);
    screen->act(QStringLiteral("snooze"));
    // Snooze has no dialog, so the screen is busy as soon as act() returns. The tests with a
    // dialog have to wait for this state.
    QVERIFY(screen->busy());
    QTRY_VERIFY(!screen->busy());
    QCOMPARE(snacks.texts(), QStringList{kOffline});
    QVERIFY(!screen->changed());
    QVERIFY(!screen->isClosed());
  }

  // While an action runs the bar's buttons rest; the menu still posts beside it.
  void busyKeepsBarButtonsOff() {
    WorklistRig rig(QStringLiteral("asha"));
    auto screen = openTask(rig, 102);
    QVERIFY(screen);
    // Set after the task has loaded, so the single delay falls on the post and keeps the screen
    // busy for 300 ms.
    rig.backend.setFault(WorklistRig::taskPath(102), BackendFault::delay(300), 1);
    rig.answerTexts([](const WorklistRig::Asked&) { return std::optional<QString>(QStringLiteral("done")); });
    screen->act(QStringLiteral("done"));
    QTRY_VERIFY(screen->busy());
    screen->act(QStringLiteral("assign"));
    // Must stay well below the 300 ms delay: the spy is only made on the line after next, and it
    // would miss the signal if the post had already been answered.
    QTest::qWait(20);
    QCOMPARE(rig.asked.size(), 1);  // no second dialog, no sheet
    QSignalSpy closed(screen.get(), &TaskScreen::closeRequested);
    QTRY_COMPARE(closed.size(), 1);
  }

  // The screen closed while its post ran: the snack still shows, nothing else happens.
  void closedWhilePosting() {
    WorklistRig rig(QStringLiteral("sunil"));
    auto screen = openTask(rig, 101);
    QVERIFY(screen);
    SnackLog snacks;
    QSignalSpy closed(screen.get(), &TaskScreen::closeRequested);
    rig.backend.setFault(WorklistRig::taskPath(101), BackendFault::delay(200), 1);
    rig.answerTexts([](const WorklistRig::Asked&) { return std::optional<QString>(QStringLiteral("Half done")); });
    screen->act(QStringLiteral("update"));
    QTRY_VERIFY(screen->busy());
    screen->back();
    QCOMPARE(closed.size(), 1);
    // The value is false because the answer has not come yet. The update is saved afterwards, but
    // the closed screen neither sets changed() nor sends a second signal.
    QCOMPARE(closed.first().first().toBool(), false);
    QTRY_COMPARE(snacks.texts(), QStringList{"Update saved"});
    QTest::qWait(50);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!screen->changed());
    QCOMPARE(rig.gets(WorklistRig::taskPath(101)), 1);  // no reload
  }

  // Back after a successful action reports the change.
  void backReportsChange() {
    WorklistRig rig(QStringLiteral("sunil"));
    auto screen = openTask(rig, 101);
    QVERIFY(screen);
    rig.answerTexts([](const WorklistRig::Asked&) { return std::optional<QString>(QStringLiteral("Shelf 1 done")); });
    screen->act(QStringLiteral("update"));
    QTRY_COMPARE(rig.posts(101).size(), 1);
    QVERIFY(settled(*screen));
    QSignalSpy closed(screen.get(), &TaskScreen::closeRequested);
    screen->back();
    QCOMPARE(closed.size(), 1);
    // The counterpart of closedWhilePosting: here the answer was handled before back(), so the
    // list is told to reload.
    QCOMPARE(closed.first().first().toBool(), true);
  }

  // The website link asks the backend for a signed-in link to the task's page.
  void openOnTheWebsite() {
    WorklistRig rig(QStringLiteral("sunil"));
    FakeOpener opener;
    // The current opener is a bare pointer to a local object, so it is set back to null below
    // before the function ends.
    url_opener::setCurrent(&opener);
    rig.backend.setFault(QStringLiteral("/api/v1/store/web-link"),
                         BackendFault::answer(200, QJsonObject{{"url", "https://talvex.example/s/one-time"}}));
    auto screen = openTask(rig, 101);
    QVERIFY(screen);
    screen->openWeb();
    QTRY_COMPARE(opener.opened.size(), 1);
    url_opener::setCurrent(nullptr);
    QCOMPARE(opener.opened.first(), QUrl(QStringLiteral("https://talvex.example/s/one-time")));
    const auto asked = rig.backend.requests(QStringLiteral("/api/v1/store/web-link"));
    QCOMPARE(asked.size(), 1);
    // The request carries the task's own path on the site in "to". What gets opened is the link
    // from the answer, not that path.
    QCOMPARE(asked.first().json()->value(QStringLiteral("to")).toString(), QStringLiteral("/stock/counts/new?shelf=biscuits"));
  }

  // ---- The backend keeps its own rules ----

  void backendRefuses_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("not in can") << "sunil" << "/api/v1/store/worklist/101" << QByteArray(R"({"action":"done","text":""})") << 403;
    QTest::newRow("sign-off needs the owner") << "ravi" << "/api/v1/store/worklist/103"
                                              << QByteArray(R"({"action":"done","text":""})") << 403;
    QTest::newRow("closed task") << "asha" << "/api/v1/store/worklist/105" << QByteArray(R"({"action":"dismiss"})") << 403;
    QTest::newRow("unknown id") << "asha" << "/api/v1/store/worklist/999" << QByteArray(R"({"action":"snooze"})") << 404;
    QTest::newRow("id not a number") << "asha" << "/api/v1/store/worklist/abc" << QByteArray(R"({"action":"snooze"})") << 404;
    QTest::newRow("unknown action") << "asha" << "/api/v1/store/worklist/102" << QByteArray(R"({"action":"fly"})") << 422;
    QTest::newRow("no action") << "asha" << "/api/v1/store/worklist/102" << QByteArray("{}") << 422;
    // A text of nothing but spaces counts as missing, in line with the required note in the
    // dialog.
    QTest::newRow("update without text") << "sunil" << "/api/v1/store/worklist/101"
                                         << QByteArray(R"({"action":"update","text":"  "})") << 422;
    QTest::newRow("text not a text") << "sunil" << "/api/v1/store/worklist/101"
                                     << QByteArray(R"({"action":"report","text":5})") << 422;
    // The date is in the form shown on the screen. The backend takes the ISO form, 2026-12-20.
    QTest::newRow("bad due") << "asha" << "/api/v1/store/worklist/102"
                             << QByteArray(R"({"action":"assign","to":"sunil","due":"20-12-2026","text":""})") << 422;
    QTest::newRow("missing to") << "asha" << "/api/v1/store/worklist/102"
                                << QByteArray(R"({"action":"assign","due":null,"text":""})") << 422;
    QTest::newRow("no worklist right") << "kiran" << "/api/v1/store/worklist/202"
                                       << QByteArray(R"({"action":"snooze"})") << 403;
  }
  void backendRefuses() {
    QFETCH(QString, user);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    WorklistRig rig(user);
    // A snapshot of the stored tasks, compared again at the end: a refused request must not have
    // changed any of them, not even in part.
    const QJsonArray before = rig.backend.data(QStringLiteral("worklist")).value(QStringLiteral("tasks")).toArray();
    // The lambda takes its values as parameters and captures nothing. Parameters are copied into
    // the coroutine's frame and last as long as it does, while captures would live in the lambda
    // object.
    const int got = QCoro::waitFor([](Api* api, QString path, QJsonObject body) -> QCoro::Task<int> {
      // Stays 200 when postJson() does not throw, so a request that is wrongly accepted fails the
      // comparison. Any exception other than ApiException becomes 0, which no row expects.
      int code = 200;
      try {
        co_await api->postJson(path, body);
      } catch (const ApiException& e) {
        code = e.status;
      } catch (...) {
        code = 0;
      }
      co_return code;
    }(&rig.api, path, QJsonDocument::fromJson(body).object()));
    QCOMPARE(got, status);
    QCOMPARE(rig.backend.data(QStringLiteral("worklist")).value(QStringLiteral("tasks")).toArray(), before);
  }
};

// Supplies main() with the application object and event loop that the waits need. The class with
// Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included below it.
QTEST_MAIN(TestWorklist)
#include "test_worklist.moc"
