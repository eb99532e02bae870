// The worklist's and task screen's pieces that need no backend: stages, dates, the
// history kinds, the actions a "can" list offers, the filters and card tags, and
// the allocate sheet's choices.
#include "i18n/i18n.h"
#include "screens/tasks/allocate_sheet.h"
#include "screens/tasks/task_screen.h"
#include "screens/tasks/worklist_screen.h"
#include "support/fake_platform.h"
#include "theme/theme.h"
#include "ui/ask_dialogs.h"
#include "base/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Text that does not parse, or is not an object, gives an empty object, so a typo in a literal
// behaves like a task without fields.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Keeps the order of the actions, so comparing the result checks their sequence as well as their
// presence.
QStringList keysOf(const QList<task_screen::BarAction>& actions) {
  QStringList out;
  for (const auto& a : actions)
    out << a.key;
  return out;
}

// The order matters to the tests that choose by index: with the "nobody" entry at 0, asha is 1,
// sunil 2 and pooja 3. The last person's name equals the user name on purpose, to reach the label
// without brackets.
QJsonArray people() {
  return QJsonDocument::fromJson(R"([{"username":"asha","name":"Asha Patil"},{"username":"sunil","name":"Sunil Jadhav"},
                                     {"username":"pooja","name":"pooja"}])")
      .array();
}

}  // namespace

// Most tests come in pairs: the _data slot fills a table and Qt Test runs the slot of the same
// name once per row. The names and types given to addColumn() must match those in QFETCH, or the
// row fails. The expected labels are English, so they rest on the language set in initTestCase().
class TestTaskPieces : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs once before the tests. waitFor() blocks until the language is loaded, so no label is
  // compared earlier.
  void initTestCase() { QCoro::waitFor(i18n::setLang(QStringLiteral("en"))); }
  // Runs after each test and each data row, also after a failed one. The presenter set in
  // allocatePick() captures that test's locals by reference, so it must not outlive the call.
  void cleanup() { ask::setPresenter({}); }

  // The rows fix which fact wins when several hold: a closed or dismissed status (4), then
  // reported (3), then an update or sent_back in the history (2), then an assignee (1), else 0.
  void stage_data() {
    QTest::addColumn<QByteArray>("task");
    QTest::addColumn<int>("stage");
    QTest::newRow("closed though reported") << QByteArray(R"({"status":"closed","reported":true})") << 4;
    QTest::newRow("dismissed") << QByteArray(R"({"status":"dismissed"})") << 4;
    QTest::newRow("reported") << QByteArray(R"({"status":"open","reported":true,"assigned_to":"x"})") << 3;
    // No assigned_to here, so stage 2 comes from the history alone; the "sent back" row below has
    // an assignee and is still 2, not 1.
    QTest::newRow("update without assignee")
        << QByteArray(R"({"history":[{"kind":"assigned"},{"kind":"update"}]})") << 2;
    QTest::newRow("sent back") << QByteArray(R"({"assigned_to":"x","history":[{"kind":"sent_back"}]})") << 2;
    QTest::newRow("allocated") << QByteArray(R"({"assigned_to":"sunil","history":[{"kind":"assigned"}]})") << 1;
    // A number counts as an assignee too, while the empty string in the next row does not.
    QTest::newRow("allocated by number") << QByteArray(R"({"assigned_to":7})") << 1;
    QTest::newRow("empty assignee") << QByteArray(R"({"status":"open","assigned_to":""})") << 0;
    QTest::newRow("nothing") << QByteArray("{}") << 0;
  }
  void stage() {
    QFETCH(QByteArray, task);
    QFETCH(int, stage);
    QCOMPARE(task_screen::taskStage(QJsonDocument::fromJson(task).object()), stage);
  }

  // The two formats treat time zones differently: dmy() keeps the date as written, whenIst() moves
  // the moment to India's time, UTC+05:30.
  void dates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dmy");
    QTest::addColumn<QString>("when");
    QTest::newRow("date") << "2025-01-15" << "15-01-2025" << "15-01 00:00";
    QTest::newRow("utc moment") << "2025-01-15T04:40:00Z" << "15-01-2025" << "15-01 10:10";
    // 23:00 UTC plus 5:30 is 04:30 on the 16th, so the two columns name different days.
    QTest::newRow("late utc: date as written") << "2025-01-15T23:00:00Z" << "15-01-2025" << "16-01 04:30";
    // Already at +05:30, so the clock time stays 01:00; reading it as UTC would give 06:30.
    QTest::newRow("offset") << "2025-03-01T01:00:00+05:30" << "01-03-2025" << "01-03 01:00";
    QTest::newRow("space and millis") << "2025-01-15 04:40:00.250Z" << "15-01-2025" << "15-01 10:10";
    QTest::newRow("not a date") << "soon" << "" << "";
    // Well formed but not in the calendar: it must give an empty text rather than roll over into
    // March.
    QTest::newRow("impossible day") << "2025-02-30" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
  }
  void dates() {
    QFETCH(QString, text);
    QFETCH(QString, dmy);
    QFETCH(QString, when);
    QCOMPARE(task_screen::dmy(text), dmy);
    // Moments (with a "T" or a space) and rows with an empty "when" are compared; for a bare date
    // such as "2025-01-15" just dmy() is checked.
    if (text.contains(QLatin1Char('T')) || text.contains(QLatin1Char(' ')) || when.isEmpty())
      QCOMPARE(task_screen::whenIst(text), when);
    // A missing value gives an empty text, the same as an unreadable one.
    QCOMPARE(task_screen::dmy(std::nullopt), QString());
    QCOMPARE(task_screen::whenIst(std::nullopt), QString());
  }

  void kinds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("icon");
    QTest::newRow("assigned") << "assigned" << "Allocated" << theme::kBlue << "person_add";
    QTest::newRow("unassigned") << "unassigned" << "Taken back" << theme::kBlue << "person_add";
    QTest::newRow("update") << "update" << "Update" << theme::kBlue << "edit_note";
    QTest::newRow("reported") << "reported" << "Reported done" << theme::kGreen << "outlined_flag";
    QTest::newRow("sent_back") << "sent_back" << "Sent back" << theme::kRed << "undo";
    QTest::newRow("closed") << "closed" << "Closed" << theme::kGreen << "task_alt";
    QTest::newRow("resolved") << "resolved" << "Cleared by itself" << theme::kGreen << "task_alt";
    QTest::newRow("snoozed") << "snoozed" << "Snoozed" << theme::kAmber << "snooze";
    QTest::newRow("dismissed") << "dismissed" << "Dismissed" << theme::kRed << "block";
    // An unknown kind must still be drawable: its own text serves as the label, with blue and the
    // "block" icon as fallbacks.
    QTest::newRow("other kind as it came") << "escalated" << "escalated" << theme::kBlue << "block";
  }
  void kinds() {
    QFETCH(QString, kind);
    QFETCH(QString, label);
    QFETCH(QColor, color);
    QFETCH(QString, icon);
    QCOMPARE(task_screen::kindLabel(kind), label);
    QCOMPARE(task_screen::kindColor(kind), color);
    QCOMPARE(task_screen::kindIcon(kind), icon);
  }

  // The bar and the menu offer exactly what "can" holds, in their fixed order.
  void actionsFromCan_data() {
    // "bar" and "labels" run in parallel, entry by entry; "menu" holds the actions that are kept
    // off the bar.
    QTest::addColumn<QByteArray>("task");
    QTest::addColumn<QStringList>("bar");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("menu");
    QTest::newRow("only snooze") << QByteArray(R"({"can":["snooze"]})") << QStringList() << QStringList()
                                 << QStringList{"snooze"};
    QTest::newRow("nothing") << QByteArray(R"({"can":[]})") << QStringList() << QStringList() << QStringList();
    QTest::newRow("no can at all") << QByteArray("{}") << QStringList() << QStringList() << QStringList();
    // The input order differs from the expected one, so this row fails if the code merely copies
    // "can". The unknown "fly" must vanish from both the bar and the menu.
    QTest::newRow("all, shuffled, unassigned")
        << QByteArray(R"({"can":["dismiss","done","report","snooze","sendback","update","assign","fly"]})")
        << QStringList{"task-assign", "task-update", "task-sendback", "task-report", "task-done"}
        << QStringList{"Allocate", "Update", "Send back", "Report done", "Close — done"}
        << QStringList{"snooze", "dismiss"};
    // Both labels depend on the task's state: an assignee turns "Allocate" into "Re-allocate", and
    // a report turns "Close — done" into "Close — satisfied".
    QTest::newRow("assigned and reported")
        << QByteArray(R"({"assigned_to":"ravi","reported":true,"can":["assign","done","dismiss"]})")
        << QStringList{"task-assign", "task-done"} << QStringList{"Re-allocate", "Close — satisfied"}
        << QStringList{"dismiss"};
    // An empty assigned_to counts as unassigned, in line with stage 0 in stage_data().
    QTest::newRow("empty assignee allocates") << QByteArray(R"({"assigned_to":"","can":["assign"]})")
                                              << QStringList{"task-assign"} << QStringList{"Allocate"} << QStringList();
  }
  void actionsFromCan() {
    QFETCH(QByteArray, task);
    QFETCH(QStringList, bar);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, menu);
    const QJsonObject t = QJsonDocument::fromJson(task).object();
    const auto actions = task_screen::barActions(t);
    QCOMPARE(keysOf(actions), bar);
    QStringList shown;
    for (const auto& a : actions)
      shown << a.label;
    QCOMPARE(shown, labels);
    QCOMPARE(task_screen::menuActions(t), menu);
  }

  void actionLooks() {
    // The bar puts these in its own order, send back, report, close, so index 1 below is "report"
    // although "done" comes second in the input.
    const auto actions = task_screen::barActions(obj(R"({"can":["sendback","done","report"]})"));
    // QCOMPARE leaves the function on a mismatch, so the indexing below cannot run past the end of
    // a shorter list.
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions[0].textColor, theme::kRed);  // send back: red text
    QVERIFY(!actions[0].filled);
    QVERIFY(actions[1].filled);  // report done
    QCOMPARE(actions[2].color, theme::kGreen);  // close: green with black text
    QCOMPARE(actions[2].textColor, QColor(Qt::black));
    QCOMPARE(task_screen::menuLabel(QStringLiteral("snooze")), QStringLiteral("Snooze 3 days"));
    QCOMPARE(task_screen::menuLabel(QStringLiteral("dismiss")), QStringLiteral("Dismiss"));
  }

  void filters_data() {
    QTest::addColumn<QByteArray>("task");
    QTest::addColumn<QStringList>("in");
    // A task of one's own has an assignee, so it is not in "free".
    QTest::newRow("mine") << QByteArray(R"({"mine":true,"assigned_to":"sunil"})") << QStringList{"all", "mine"};
    // Reported and assigned to somebody else: it waits under "signoff" and is in neither "mine"
    // nor "free".
    QTest::newRow("reported") << QByteArray(R"({"reported":true,"assigned_to":"x"})") << QStringList{"all", "signoff"};
    QTest::newRow("empty assignee") << QByteArray(R"({"assigned_to":""})") << QStringList{"all", "free"};
    QTest::newRow("no assignee") << QByteArray("{}") << QStringList{"all", "free"};
  }
  void filters() {
    QFETCH(QByteArray, task);
    QFETCH(QStringList, in);
    const QJsonObject t = QJsonDocument::fromJson(task).object();
    QStringList got;
    // Walking filterKeys() makes the result follow the order of the filters, so the expected lists
    // must be written in that order.
    for (const QString& key : worklist_screen::filterKeys())
      if (worklist_screen::in(key, t))
        got << key;
    QCOMPARE(got, in);
    // A key that names no filter lets the task through, so an unknown filter shows the full list
    // rather than an empty one.
    QVERIFY(worklist_screen::in(QStringLiteral("unknown"), t));
  }

  // "texts" and "colors" run in parallel, one entry of each per tag.
  void tags_data() {
    QTest::addColumn<QByteArray>("task");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<QColor>>("colors");
    QTest::newRow("mine hides the name") << QByteArray(R"({"mine":true,"assigned_name":"Sunil"})")
                                         << QStringList{"For you"} << QList<QColor>{theme::kAccent};
    QTest::newRow("name") << QByteArray(R"({"mine":false,"assigned_name":"Sunil Jadhav"})")
                          << QStringList{"👤 Sunil Jadhav"} << QList<QColor>{theme::kBlue};
    QTest::newRow("due") << QByteArray(R"({"due":"2025-01-15","overdue":false})") << QStringList{"⏱ 15-01-2025"}
                         << QList<QColor>{theme::kBlue};
    // Same text as the row above: being overdue changes the colour and nothing else.
    QTest::newRow("overdue") << QByteArray(R"({"due":"2025-01-15","overdue":true})") << QStringList{"⏱ 15-01-2025"}
                             << QList<QColor>{theme::kRed};
    // The feedback is still there after a new report, but the report wins, so the card does not
    // show both states at once.
    QTest::newRow("reported hides sent back") << QByteArray(R"({"reported":true,"feedback":"again"})")
                                              << QStringList{"Reported done"} << QList<QColor>{theme::kGreen};
    QTest::newRow("sent back") << QByteArray(R"({"reported":false,"feedback":"again"})") << QStringList{"Sent back"}
                               << QList<QColor>{theme::kRed};
    // Fixes the order of the tags: assignee, due date, then the state of the work.
    QTest::newRow("all in order")
        << QByteArray(R"({"assigned_name":"Ravi","due":"2031-01-05","reported":true})")
        << QStringList{"👤 Ravi", "⏱ 05-01-2031", "Reported done"}
        << QList<QColor>{theme::kBlue, theme::kBlue, theme::kGreen};
    // Empty strings count as absent, so no tag with a bare icon or an empty text appears.
    QTest::newRow("none") << QByteArray(R"({"assigned_name":"","feedback":""})") << QStringList() << QList<QColor>();
  }
  void tags() {
    QFETCH(QByteArray, task);
    QFETCH(QStringList, texts);
    QFETCH(QList<QColor>, colors);
    QStringList gotTexts;
    QList<QColor> gotColors;
    for (const auto& tag : worklist_screen::tagsOf(QJsonDocument::fromJson(task).object())) {
      gotTexts << tag.text;
      gotColors << tag.color;
    }
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotColors, colors);
  }

  void departmentLine_data() {
    QTest::addColumn<QByteArray>("task");
    QTest::addColumn<QString>("line");
    // With both fields present the label wins; the next row shows the plain department as the
    // fallback.
    QTest::newRow("label") << QByteArray(R"({"department_label":"Stock room","department":"stock"})") << "Stock room";
    QTest::newRow("department") << QByteArray(R"({"department":"accounts"})") << "accounts";
    QTest::newRow("owner") << QByteArray(R"({"department_label":"Front","tier":"owner_approve"})")
                           << "Front · owner sign-off";
    // With no department in front, the separator dot must go as well.
    QTest::newRow("neither, owner") << QByteArray(R"({"tier":"owner_approve"})") << "owner sign-off";
  }
  void departmentLine() {
    QFETCH(QByteArray, task);
    QFETCH(QString, line);
    QCOMPARE(worklist_screen::departmentLine(QJsonDocument::fromJson(task).object()), line);
  }

  // The field lists nobody first; a name equal to its user name stands alone.
  void allocatePeople() {
    // Declared before the sheets, which are given a pointer to its clock, so that it is destroyed
    // after them.
    FakePlatform device;
    AllocateSheet sheet(people(), QStringLiteral("sunil"), std::nullopt, &device.clock);
    QStringList labels;
    for (const QVariant& v : sheet.personOptions())
      labels << v.toMap().value(QStringLiteral("label")).toString();
    QCOMPARE(labels, (QStringList{"Nobody — take it back", "Asha Patil (asha)", "Sunil Jadhav (sunil)", "pooja"}));
    // "Nobody" takes index 0, so sunil, the second person, is at 2.
    QCOMPARE(sheet.personIndex(), 2);
    QCOMPARE(sheet.saveLabel(), QStringLiteral("Allocate"));
    // Choosing "nobody" is an empty user name, and that is what turns the save label into "Take it
    // back".
    sheet.choosePersonAt(0);
    QCOMPARE(sheet.to(), QString());
    QCOMPARE(sheet.saveLabel(), QStringLiteral("Take it back"));
    sheet.choosePersonAt(3);
    QCOMPARE(sheet.to(), QStringLiteral("pooja"));

    // An assignee missing from the list shows as nobody, yet stays the choice.
    AllocateSheet stranger(people(), QStringLiteral("vikram"), std::nullopt, &device.clock);
    QCOMPARE(stranger.personIndex(), 0);
    QCOMPARE(stranger.to(), QStringLiteral("vikram"));
    // The label follows to(), not the index: the index is 0 here as well, yet saving would not
    // take the task back.
    QCOMPARE(stranger.saveLabel(), QStringLiteral("Allocate"));
  }

  // The quick chips compare with India's today (2026-12-17 on the fake clock).
  void allocateDue_data() {
    QTest::addColumn<QString>("due");
    // One flag for each quick chip, in the order today, in 3 days, in 7 days.
    QTest::addColumn<QList<bool>>("quick");
    QTest::addColumn<bool>("none");
    QTest::addColumn<QString>("chip");
    QTest::newRow("none") << QString() << QList<bool>{false, false, false} << true << "Pick a date";
    QTest::newRow("today") << "2026-12-17" << QList<bool>{true, false, false} << false << "17-12-2026";
    QTest::newRow("in 3 days") << "2026-12-20" << QList<bool>{false, true, false} << false << "20-12-2026";
    // The date part of a moment is enough: 17 December plus 7 days is the 24th, so the last chip
    // is selected.
    QTest::newRow("in 7 days, as a moment") << "2026-12-24T00:00:00Z" << QList<bool>{false, false, true} << false
                                            << "24-12-2026";
    // A past date matches no chip but is kept and shown, so opening the sheet does not lose it.
    QTest::newRow("overdue") << "2025-01-15" << QList<bool>{false, false, false} << false << "15-01-2025";
    // A text that is not a date counts as no due date, with the same expectations as the first
    // row.
    QTest::newRow("unreadable") << "someday" << QList<bool>{false, false, false} << true << "Pick a date";
  }
  void allocateDue() {
    QFETCH(QString, due);
    QFETCH(QList<bool>, quick);
    QFETCH(bool, none);
    QFETCH(QString, chip);
    FakePlatform device;
    // In UTC it is still the 16th, so a sheet that took its day from UTC would fail the check of
    // today() and select the wrong chips.
    device.clock.current = QDateTime(QDate(2026, 12, 16), QTime(20, 0), Qt::UTC);  // 01:30 on the 17th in India
    // The null QString of the "none" row stands for a missing due date and is passed as nullopt,
    // not as an empty text.
    AllocateSheet sheet(people(), QString(), due.isNull() ? std::nullopt : std::optional<QString>(due), &device.clock);
    QCOMPARE(sheet.today(), QDate(2026, 12, 17));
    QList<bool> selected;
    QStringList keys;
    for (const QVariant& v : sheet.quickDue()) {
      selected << v.toMap().value(QStringLiteral("selected")).toBool();
      keys << v.toMap().value(QStringLiteral("key")).toString();
    }
    // The number in each key is the count of days from today, which ties the flags to their chips.
    QCOMPARE(keys, (QStringList{"alloc-due-0", "alloc-due-3", "alloc-due-7"}));
    QCOMPARE(selected, quick);
    QCOMPARE(sheet.noDue(), none);
    QCOMPARE(sheet.dateChipText(), chip);
  }

  // The date picker runs from today to a year ahead; an old date opens it on today.
  void allocatePick_data() {
    QTest::addColumn<QString>("due");
    QTest::addColumn<QDate>("opensOn");
    QTest::newRow("none") << QString() << QDate(2026, 12, 17);
    QTest::newRow("ahead") << "2027-02-01" << QDate(2027, 2, 1);
    QTest::newRow("overdue") << "2025-01-15" << QDate(2026, 12, 17);
  }
  void allocatePick() {
    QFETCH(QString, due);
    QFETCH(QDate, opensOn);
    FakePlatform device;
    AllocateSheet sheet(people(), QString(), due.isNull() ? std::nullopt : std::optional<QString>(due), &device.clock);
    QDate first, last, shown;
    // Tells the presenter how to answer: the first round cancels, the second picks a date.
    bool pick = false;
    // Plays the user's part when the sheet asks for a date. It first notes the range and the
    // opening day, then answers. Both branches must answer the dialog, because waitFor() returns
    // only when pick() has finished.
    ask::setPresenter([&](QObject*, AskDialog* dialog) {
      auto* d = qobject_cast<AskDate*>(dialog);
      first = d->picker()->firstDate();
      last = d->picker()->lastDate();
      shown = d->picker()->selected();
      if (pick) {
        // Lies inside the range checked below, 17 December 2026 to 17 December 2027.
        d->picker()->select(QDate(2027, 3, 9));
        d->acceptPicked();
      } else {
        d->cancel();
      }
    });
    QCoro::waitFor(sheet.pick());
    QCOMPARE(first, QDate(2026, 12, 17));
    QCOMPARE(last, QDate(2027, 12, 17));
    QCOMPARE(shown, opensOn);
    QCOMPARE(sheet.noDue(), due.isNull());  // cancelling changes nothing
    pick = true;
    QCoro::waitFor(sheet.pick());
    QCOMPARE(sheet.due(), std::optional<QDate>(QDate(2027, 3, 9)));
    QCOMPARE(sheet.dateChipText(), QStringLiteral("09-03-2027"));
  }

  // Save gives the choice once; the body keeps its key order.
  void allocateSave() {
    FakePlatform device;
    AllocateSheet sheet(people(), QStringLiteral("asha"), std::nullopt, &device.clock);
    // Taken before the sheet is saved and awaited afterwards, so the answer has to be kept until
    // somebody asks for it.
    auto answer = sheet.result();
    sheet.choosePerson(QStringLiteral("sunil"));
    // Counted from the fake clock's 17 December, this gives the 20th.
    sheet.dueIn(3);
    // The spaces and the line break around the note must be gone from the answer, while those
    // between the words stay.
    sheet.setNote(QStringLiteral("  Before the weekend  \n"));
    // The spy must exist before save(), or it would miss the signal it is there to count.
    QSignalSpy finished(&sheet, &AllocateSheet::finished);
    sheet.save();
    sheet.cancel();  // too late: the sheet has closed
    QCOMPARE(finished.size(), 1);
    // The small coroutine turns the awaiter into a Task for waitFor(). The awaiter goes in as a
    // parameter, so the coroutine frame holds its own copy.
    const std::optional<QVariant> got = QCoro::waitFor([](ViewQuestion::Awaiter a) -> QCoro::Task<std::optional<QVariant>> {
      co_return co_await a;
    }(answer));
    QVERIFY(got);
    const QVariantMap map = got->toMap();
    QCOMPARE(map.value(QStringLiteral("to")).toString(), QStringLiteral("sunil"));
    QCOMPARE(map.value(QStringLiteral("due")).toString(), QStringLiteral("2026-12-20"));
    QCOMPARE(map.value(QStringLiteral("text")).toString(), QStringLiteral("Before the weekend"));
    // Compared as bytes, which makes the key order part of the check. A QJsonObject would sort the
    // keys into action, due, text, to.
    QCOMPARE(AllocateSheet::assignBody(map).toJson(),
             QByteArray(R"({"action":"assign","to":"sunil","due":"2026-12-20","text":"Before the weekend"})"));

    sheet.clearDue();  // ignored once closed
    AllocateSheet nobody(people(), QString(), std::nullopt, &device.clock);
    auto none = nobody.result();
    nobody.save();
    const std::optional<QVariant> taken = QCoro::waitFor([](ViewQuestion::Awaiter a) -> QCoro::Task<std::optional<QVariant>> {
      co_return co_await a;
    }(none));
    // Nobody and no date are still written out, as an empty "to" and a null "due"; the keys are
    // not left away.
    QCOMPARE(AllocateSheet::assignBody(taken->toMap()).toJson(),
             QByteArray(R"({"action":"assign","to":"","due":null,"text":""})"));

    AllocateSheet dropped(people(), QString(), std::nullopt, &device.clock);
    auto cancelled = dropped.result();
    dropped.cancel();
    // A cancelled sheet answers with nullopt. That differs from saving with nobody chosen, which
    // gives a map with an empty "to" and takes the task back.
    QVERIFY(!QCoro::waitFor([](ViewQuestion::Awaiter a) -> QCoro::Task<std::optional<QVariant>> {
      co_return co_await a;
    }(cancelled)));
  }
};

// Runs on a QCoreApplication, without a window system: the sheets are tested as plain objects, and
// QColor needs no GUI application. A test that opens a window does not belong here.
QTEST_GUILESS_MAIN(TestTaskPieces)
#include "test_task_pieces.moc"
