// Leave in the Me tab against the HTTPS test backend: labels, rows, the leave sheet's
// dates and request, and the posts (apply, cancel, approve, reject) with their
// snack bars and reloads.
#include "../me/me_rig.h"

#include "screens/staff/leave_rows.h"
#include "screens/staff/leave_sheet.h"
#include "screens/staff/me_screen.h"
#include "support/snack_log.h"
#include "support/test_support.h"
#include "ui/ask_dialogs.h"

#include <QJsonArray>
#include <QTest>

namespace {

// The days are a JSON value because tests pass numbers, numeric text and unreadable text. The
// dates are fixed, so they read the same in every expected subtitle.
QJsonObject leave(int id, const QString& type, const QJsonValue& days, const QString& status) {
  return QJsonObject{{"id", id}, {"type", type}, {"days", days}, {"from", "2026-12-01"}, {"to", "2026-12-02"},
                     {"status", status}};
}

// Replaces a user's employee entry `field` in the backend's staff state.
void setEmployee(TestBackend& backend, const QString& user, const QString& field, const QJsonValue& value) {
  // Only the outermost object is a reference into the backend. The nested ones are copies, so the
  // change is written back from the inside out; without the last two inserts the backend would
  // keep the old entry.
  QJsonObject& staff = backend.data("staff");
  QJsonObject employees = staff.value("employees").toObject();
  QJsonObject e = employees.value(user).toObject();
  e.insert(field, value);
  employees.insert(user, e);
  staff.insert("employees", employees);
}

struct LeaveRig : MeRig {
  // The rows read from this screen, so it is declared before them and outlives them.
  MeScreen me{app.get(), nullptr};
  LeaveRows rows;
  explicit LeaveRig(const QString& user) {
    // A constructor cannot use QVERIFY, which returns from a test function, so a failed sign-in
    // aborts the run.
    if (!signIn(user))
      qFatal("sign-in failed");
  }
  // Fetches the staff answer and hands the screen to the rows. Backend state has to be changed
  // before this call to show up, and a test that changes it later loads again.
  void load() {
    QCoro::waitFor(me.load());
    rows.setScreen(&me);
  }
};

}  // namespace

// The rows show what the last load brought, while the posts go to the backend by leave id. That is
// why tests check both the rows and the recorded requests, and why a repeated post can be tried
// after its row is gone.
class TestLeave : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Every code goes through both functions, which shows that they don't mix: "sick" is reworded
  // only as a type, and "pending" becomes "waiting" only as a status. A code unknown to a function
  // comes back unchanged.
  void labels_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::newRow("casual") << "casual" << "Casual leave" << "casual";
    QTest::newRow("sick") << "sick" << "Sick leave" << "sick";
    QTest::newRow("earned") << "earned" << "Earned leave" << "earned";
    QTest::newRow("unpaid") << "unpaid" << "Unpaid leave" << "unpaid";
    QTest::newRow("comp_off") << "comp_off" << "Comp-off" << "comp_off";
    QTest::newRow("pending") << "pending" << "pending" << "waiting";
    QTest::newRow("approved") << "approved" << "approved" << "approved";
    QTest::newRow("rejected") << "rejected" << "rejected" << "rejected";
    QTest::newRow("cancelled") << "cancelled" << "cancelled" << "cancelled";
    QTest::newRow("unknown") << "maternity" << "maternity" << "maternity";
  }
  void labels() {
    QFETCH(QString, code);
    QFETCH(QString, type);
    QCOMPARE(me_screen::leaveType(code), type);
    QFETCH(QString, status);
    QCOMPARE(me_screen::leaveStatus(code), status);
  }

  // Days may arrive as a number or as text: "1.5" is read as 1.5, while text that is no number and
  // a missing value both count as 0.
  void days_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<double>("days");
    QTest::newRow("number") << QJsonValue(2.0) << 2.0;
    QTest::newRow("text") << QJsonValue("1.5") << 1.5;
    QTest::newRow("unreadable") << QJsonValue("half") << 0.0;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0.0;
  }
  void days() {
    QFETCH(QJsonValue, value);
    QFETCH(double, days);
    QCOMPARE(me_screen::leaveDays(value), days);
  }

  void ownRows() {
    LeaveRig rig("ravi");
    QJsonArray seven;
    // The first three cover days given as text, days that cannot be read, and an unknown type with
    // an unknown status; the other four only fill the list to seven.
    seven << leave(1, "casual", "1.5", "pending") << leave(2, "sick", "x", "approved")
          << leave(3, "maternity", 2, "on_hold");
    for (int i = 4; i <= 7; ++i)
      seven << leave(i, "earned", 1, "rejected");
    setEmployee(rig.backend, "ravi", "leaves", seven);
    rig.load();
    const QVariantList rows = rig.rows.leaves();
    // Seven leaves go in and six rows come out.
    QCOMPARE(rows.size(), 6);
    const QVariantMap first = rows.at(0).toMap();
    QCOMPARE(first.value("title").toString(), QString::fromUtf8("Casual leave · 1.5 days"));
    QCOMPARE(first.value("subtitle").toString(), QString::fromUtf8("2026-12-01 → 2026-12-02 · waiting"));
    QVERIFY(first.value("pending").toBool());
    const QVariantMap second = rows.at(1).toMap();
    QCOMPARE(second.value("title").toString(), QString::fromUtf8("Sick leave · 0 days"));
    QVERIFY(second.value("subtitle").toString().endsWith(QString::fromUtf8(" · approved")));
    // Only a waiting leave is flagged as pending; the approved one is not.
    QVERIFY(!second.value("pending").toBool());
    const QVariantMap third = rows.at(2).toMap();
    QCOMPARE(third.value("title").toString(), QString::fromUtf8("maternity · 2 days"));
    QVERIFY(third.value("subtitle").toString().endsWith(QString::fromUtf8(" · on_hold")));
    // The sixth row is id 6, so the order of the answer is kept and the seventh entry is the one
    // left out.
    QCOMPARE(rows.at(5).toMap().value("id").toString(), QStringLiteral("6"));
  }

  void teamRows() {
    LeaveRig rig("asha");
    // Starts from the fixture's own entry, which stays first, and appends two: one with an empty
    // reason and one without the field.
    QJsonArray team = rig.backend.data("staff")["employees"].toObject()["asha"].toObject()["team_leave"].toArray();
    team << QJsonObject{{"id", 40}, {"name", "Sunil"}, {"type", "sick"}, {"days", 2}, {"from", "2026-12-28"},
                        {"to", "2026-12-29"}, {"reason", ""}}
         << QJsonObject{{"id", 41}, {"name", "Kiran"}, {"type", "unpaid"}, {"days", 1}, {"from", "2026-12-30"},
                        {"to", "2026-12-30"}};
    setEmployee(rig.backend, "asha", "team_leave", team);
    rig.load();
    const QVariantList rows = rig.rows.team();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).toMap().value("title").toString(), QString::fromUtf8("Ravi Kulkarni · Casual leave · 1 days"));
    QCOMPARE(rows.at(0).toMap().value("subtitle").toString(),
             QString::fromUtf8("2026-12-22 → 2026-12-22 · Sister's wedding"));
    // With an empty or a missing reason the subtitle ends after the dates, without a trailing
    // separator.
    QCOMPARE(rows.at(1).toMap().value("subtitle").toString(), QString::fromUtf8("2026-12-28 → 2026-12-29"));
    QCOMPARE(rows.at(2).toMap().value("subtitle").toString(), QString::fromUtf8("2026-12-30 → 2026-12-30"));
  }

  void leaveTypes() {
    LeaveRig rig("ravi");
    rig.load();
    QCOMPARE(rig.rows.leaveTypes(), QStringList({"casual", "sick", "earned", "unpaid", "comp_off"}));
    // Three answers are told apart: a filled list is used as it is, null becomes the single choice
    // "casual", and an empty array stays empty.
    rig.backend.data("staff").remove("leave_types");  // the answer then carries null
    rig.load();
    QCOMPARE(rig.rows.leaveTypes(), QStringList{"casual"});
    LeaveSheet fallback(rig.rows.leaveTypes());
    QCOMPARE(fallback.type(), QStringLiteral("casual"));
    QCOMPARE(fallback.typeChoices().size(), 1);
    rig.backend.data("staff").insert("leave_types", QJsonArray());
    rig.load();
    QCOMPARE(rig.rows.leaveTypes(), QStringList());
    LeaveSheet empty(rig.rows.leaveTypes());
    QVERIFY(empty.typeChoices().isEmpty());
    // Even without choices the request names a type, "casual", so the field is never sent blank
    // here.
    QCOMPARE(empty.request().value("type").toString(), QStringLiteral("casual"));
  }

  void sheetDates() {
    // The first type given is the one selected. A code without a known label is offered under the
    // code itself.
    LeaveSheet sheet({"sick", "odd_code"});
    QCOMPARE(sheet.type(), QStringLiteral("sick"));
    QCOMPARE(sheet.typeChoices().at(1).toMap().value("label").toString(), QStringLiteral("odd_code"));

    // A "From" after "To" moves "To"; a "To" before "From" becomes "From".
    sheet.setFrom(QDate(2027, 1, 10));
    QCOMPARE(sheet.toText(), QStringLiteral("2027-01-10"));
    // With "To" on the 12th, a "From" on the 11th changes nothing, as the range is still in order.
    // A "To" on the 5th would come before it and becomes the 11th.
    sheet.setTo(QDate(2027, 1, 12));
    sheet.setFrom(QDate(2027, 1, 11));
    QCOMPARE(sheet.toText(), QStringLiteral("2027-01-12"));
    sheet.setTo(QDate(2027, 1, 5));
    QCOMPARE(sheet.toText(), QStringLiteral("2027-01-11"));
    // Month and day are padded to two digits, but the year is not padded to four.
    QCOMPARE(LeaveSheet::iso(QDate(987, 3, 4)), QStringLiteral("987-03-04"));

    // A reason of blanks is trimmed to an empty string, and the key stays in the request.
    sheet.setReason(QStringLiteral("   "));
    const QJsonObject request = sheet.request();
    // keys() returns the names sorted, so this checks which fields exist and not the order they
    // are sent in; applyPostsAndReloads compares the raw body for that.
    QCOMPARE(request.keys(), QStringList({"from", "reason", "to", "type"}));
    QCOMPARE(request.value("reason").toString(), QString());
    QCOMPARE(request.value("from").toString(), QStringLiteral("2027-01-11"));
    QCOMPARE(request.value("to").toString(), QStringLiteral("2027-01-11"));
  }

  // Leave starts tomorrow, and the picker offers 30 days back to 365 ahead, all counted
  // from today's date in India, whatever the device's zone.
  void sheetDaysInIndiaTime_data() {
    // The shared rows supply the moment, the device's zone and the date expected in India.
    test_support::indiaDayRows();
  }

  void sheetDaysInIndiaTime() {
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, zone);
    QFETCH(QDate, today);
    // The fixed clock and the device zone are set up before the sheet and outlive it, so its dates
    // cannot depend on when or where the test runs.
    FakeClock clock;
    clock.current = now;
    test_support::DeviceZone device(zone);
    LeaveSheet sheet({"casual"}, nullptr, &clock);
    QCOMPARE(sheet.today(), today);
    // Both ends start on the day after today, so an untouched sheet asks for a single day.
    QCOMPARE(sheet.fromText(), today.addDays(1).toString(Qt::ISODate));
    QCOMPARE(sheet.toText(), today.addDays(1).toString(Qt::ISODate));

    QDate first, last, start;
    // Takes the place of the dialog on screen: it notes the range and the selected day, then
    // accepts at once so that pick() can finish without a user.
    ask::setPresenter([&](QObject*, AskDialog* dialog) {
      auto* date = qobject_cast<AskDate*>(dialog);
      first = date->picker()->firstDate();
      last = date->picker()->lastDate();
      start = date->picker()->selected();
      dialog->accept(today.addDays(20).toString(Qt::ISODate));
    });
    const auto picked = QCoro::waitFor(sheet.pick(today.addDays(3)));
    // The presenter refers to local variables of this test, so it must not stay installed after
    // they are gone.
    ask::setPresenter({});
    QCOMPARE(first, today.addDays(-30));
    QCOMPARE(last, today.addDays(365));
    // The day given to pick() is only the one preselected; the result is the day accepted in the
    // dialog.
    QCOMPARE(start, today.addDays(3));
    QCOMPARE(picked, std::optional<QDate>(today.addDays(20)));
  }

  void applyPostsAndReloads() {
    LeaveRig rig("ravi");
    rig.load();
    SnackLog snacks;
    // Dismissed: nothing is posted.
    connect(&rig.rows, &LeaveRows::sheetOpened, this, [](LeaveSheet* sheet) { sheet->dismiss(); });
    QCoro::waitFor(rig.rows.applyLeave(rig.rows.leaveTypes()));
    QVERIFY(rig.backend.requests("/api/v1/store/staff/leave").isEmpty());
    // Left connected, this handler would dismiss the second sheet as well.
    disconnect(&rig.rows, &LeaveRows::sheetOpened, this, nullptr);

    connect(&rig.rows, &LeaveRows::sheetOpened, this, [](LeaveSheet* sheet) {
      sheet->setType("earned");
      // Dates are taken relative to the sheet's own today, so they stay inside the allowed range
      // on any day the test runs.
      sheet->setFrom(sheet->today().addDays(3));
      sheet->setTo(sheet->today().addDays(4));
      sheet->setReason("  Village festival ");
      sheet->send();
    });
    QCoro::waitFor(rig.rows.applyLeave(rig.rows.leaveTypes()));
    const QList<QJsonObject> bodies = rig.bodies("/api/v1/store/staff/leave");
    QCOMPARE(bodies.size(), 1);
    QCOMPARE(bodies.first().value("type").toString(), QStringLiteral("earned"));
    QCOMPARE(bodies.first().value("reason").toString(), QStringLiteral("Village festival"));
    // As sent: {"type", "from", "to", "reason"} in that order.
    const QString from = bodies.first().value("from").toString();
    const QString to = bodies.first().value("to").toString();
    QCOMPARE(rig.backend.requests("/api/v1/store/staff/leave").first().body,
             QStringLiteral(R"({"type":"earned","from":"%1","to":"%2","reason":"Village festival"})").arg(from, to).toUtf8());
    QCOMPARE(snacks.texts(), QStringList{QString::fromUtf8("Leave applied — waiting for approval.")});
    // The rows were reloaded after the post and the new leave comes first. Both ends count, so a
    // leave from day 3 to day 4 is 2 days.
    const QVariantMap newest = rig.rows.leaves().first().toMap();
    QCOMPARE(newest.value("title").toString(), QString::fromUtf8("Earned leave · 2 days"));
    QVERIFY(newest.value("pending").toBool());
  }

  void cancelOwn() {
    LeaveRig rig("ravi");
    rig.load();
    SnackLog snacks;
    // post() is called directly because it can be awaited: when it returns, the snack bar has been
    // shown and the rows are reloaded.
    QCoro::waitFor(rig.rows.post("/api/v1/store/staff/leave/31/cancel", QJsonObject(), "Leave cancelled."));
    QCOMPARE(snacks.texts(), QStringList{"Leave cancelled."});
    QVERIFY(rig.rows.leaves().first().toMap().value("subtitle").toString().endsWith(" · cancelled"));
    QVERIFY(!rig.rows.leaves().first().toMap().value("pending").toBool());
    // A second cancel is refused: the backend's message, no reload.
    const int loads = rig.backend.requests("/api/v1/store/staff/me").size();
    rig.rows.cancel("31");
    QTRY_COMPARE(snacks.texts().size(), 2);
    QCOMPARE(snacks.texts().last(), QStringLiteral("Only a waiting request can be cancelled."));
    // A reload would come after the snack bar, so the test allows it 50 ms before counting again.
    QTest::qWait(50);
    QCOMPARE(rig.backend.requests("/api/v1/store/staff/me").size(), loads);
  }

  // An id stays one path segment: a "#" or "?" in it can't cut off the action and
  // send the post to another endpoint.
  void idsStayOneSegment_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("hash, cancel") << "31#" << true;
    QTest::newRow("query, cancel") << "31?all=1" << true;
    // An id that already looks escaped must not be decoded on the way: it arrives as "31%23" and
    // does not turn into "31#".
    QTest::newRow("percent, decide") << "31%23" << false;
    QTest::newRow("hash, decide") << "31#" << false;
  }
  void idsStayOneSegment() {
    QFETCH(QString, id);
    QFETCH(bool, cancel);
    LeaveRig rig(cancel ? "ravi" : "asha");
    rig.load();
    SnackLog snacks;
    // The sign-in and the load have already sent requests, so only those after this mark are
    // examined.
    const qsizetype before = rig.backend.requests().size();
    cancel ? rig.rows.cancel(id) : rig.rows.approve(id);
    QTRY_COMPARE(snacks.texts().size(), 1);
    const auto sent = rig.backend.requests().mid(before);
    // None of these ids names a leave, so the post is refused and no reload follows: one request
    // in all.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QStringLiteral("POST"));
    QCOMPARE(sent.first().path, "/api/v1/store/staff/leave/" + id + (cancel ? "/cancel" : "/decide"));
  }

  // Whole-number ids stay whole numbers, however large: the row carries its digits
  // and the post reaches that leave.
  void wholeNumberIds() {
    LeaveRig rig("ravi");
    // Thirty million is large enough to show the difference: a double written with Qt's default
    // six significant digits would read "3e+07" and the path would name no leave.
    setEmployee(rig.backend, "ravi", "leaves", QJsonArray{leave(30000000, "casual", 1, "pending")});
    rig.load();
    const QString id = rig.rows.leaves().first().toMap().value("id").toString();
    QCOMPARE(id, QStringLiteral("30000000"));
    SnackLog snacks;
    const qsizetype before = rig.backend.requests().size();
    rig.rows.cancel(id);
    QTRY_COMPARE(snacks.texts(), QStringList{"Leave cancelled."});
    QStringList posts;
    // The reload after a successful cancel is recorded too, so only the posts are collected.
    for (const auto& r : rig.backend.requests().mid(before))
      if (r.method == QStringLiteral("POST"))
        posts << r.path;
    QCOMPARE(posts, QStringList{"/api/v1/store/staff/leave/30000000/cancel"});
  }

  void decide_data() {
    QTest::addColumn<bool>("approve");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("status");
    QTest::newRow("approve") << true << "Approved" << "approved";
    QTest::newRow("reject") << false << "Rejected" << "rejected";
  }
  void decide() {
    QFETCH(bool, approve);
    QFETCH(QString, done);
    QFETCH(QString, status);
    LeaveRig rig("asha");
    rig.load();
    SnackLog snacks;
    approve ? rig.rows.approve("31") : rig.rows.reject("31");
    QTRY_COMPARE(snacks.texts(), QStringList{done});
    // After the reload the decided request is gone from the team's list, whichever way it was
    // decided.
    QTRY_VERIFY(rig.rows.team().isEmpty());
    QCOMPARE(rig.bodies("/api/v1/store/staff/leave/31/decide").first(),
             QJsonObject({{"action", approve ? "approve" : "reject"}}));
    // Looks at the employee's side in the backend as well: the decision has to reach Ravi's own
    // leave, not just clear the row of the person deciding.
    const QJsonObject ravi = rig.backend.data("staff")["employees"].toObject()["ravi"].toObject();
    QCOMPARE(ravi["leaves"].toArray().first().toObject()["status"].toString(), status);
    // Deciding twice is refused with the backend's message.
    approve ? rig.rows.approve("31") : rig.rows.reject("31");
    QTRY_COMPARE(snacks.texts().size(), 2);
    QCOMPARE(snacks.texts().last(), QStringLiteral("This leave has already been decided."));
  }

  void failures() {
    LeaveRig rig("ravi");
    rig.load();
    SnackLog snacks;
    // Not this user's team: the backend's refusal.
    rig.rows.approve("31");
    QTRY_COMPARE(snacks.texts(), QStringList{"No such leave request."});
    // No answer: the fixed offline text, nothing reloaded.
    const int loads = rig.backend.requests("/api/v1/store/staff/me").size();
    // The fault leaves the post without an answer, so the app cannot know the outcome and reports
    // that the server was not reached.
    rig.backend.setFault("/api/v1/store/staff/leave/31/cancel", BackendFault::dropAfterCommit());
    rig.rows.cancel("31");
    QTRY_COMPARE(snacks.texts().size(), 2);
    QCOMPARE(snacks.texts().last(), QString::fromUtf8("Could not reach TALVEX — check your internet connection."));
    QTest::qWait(50);
    // An unchanged count means the rows still show what they showed before the attempt.
    QCOMPARE(rig.backend.requests("/api/v1/store/staff/me").size(), loads);
  }
};

QTEST_MAIN(TestLeave)
#include "test_leave.moc"
