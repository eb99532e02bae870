// The stock tab's jobs and the expiry lots screen against the HTTPS test backend.
#include "i18n/i18n.h"
#include "screens/stock/expiry_screen.h"
#include "screens/stock/stock_screen.h"
#include "stock_rig.h"
#include "support/snack_log.h"

#include <QColor>
#include <QVariantMap>

namespace {

// Expected both when the connection is refused and when a 200 answer holds a list that can't be
// read as jobs, so this text alone doesn't tell the two cases apart.
const QString kOffline = QStringLiteral("Could not reach TALVEX — check your internet connection.");

// An id that isn't there gives an empty map, whose values read as empty strings and false. That is
// why loadsTheJobs compares the whole id list before it expects empty lines from a row.
QVariantMap rowOf(const QVariantList& rows, qint64 id) {
  for (const QVariant& r : rows)
    if (r.toMap().value(QStringLiteral("id")).toLongLong() == id)
      return r.toMap();
  return {};
}

// Keeps the order of the rows and any repeated id, so comparing the result checks order and count
// too, and an index in it can serve as the row number for markDone().
QList<qint64> idsOf(const StockScreen& s) {
  QList<qint64> ids;
  for (const QVariant& r : s.jobRows())
    ids << r.toMap().value(QStringLiteral("id")).toLongLong();
  return ids;
}

// Swaps the backend's own job list for a made-up one. Callers pass a count of 1 to rig.fault(), so
// a later load gets the ordinary list again.
BackendFault tasksAnswer(const QJsonArray& tasks) {
  return BackendFault::answer(200, QJsonObject{{QStringLiteral("tasks"), tasks}});
}

}  // namespace

// Qt Test runs the private slots in order and feeds each _data table to the slot of the same name.
// Tests that talk to the backend build their own StockRig and screen, so a job finished in one is
// still there in the next: each row of done() starts from seven jobs.
class TestStockTab : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The expected texts are the English ones, so the language has to be in place before the first
  // test. waitFor() blocks until the switch has finished.
  void initTestCase() { QCoro::waitFor(i18n::setLang(QStringLiteral("en"))); }

  void kinds_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("icon");
    // Colours are 0xAARRGGBB with full alpha, the form QColor::fromRgba() takes, so the same
    // numbers can be compared with the colours in the rows.
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<QString>("label");
    QTest::newRow("refill") << "refill_shelf" << "arrow_upward" << 0xFF38BDF8u << "Shelf empty — bring it from back stock";
    QTest::newRow("expired") << "move_to_expiry" << "event_busy" << 0xFFFF4D6Du << "Expired — pull it off the shelf";
    QTest::newRow("swap") << "fefo_swap" << "swap_vert" << 0xFFFFB23Fu << "Swap: put the sooner-expiry lot in front";
    QTest::newRow("put away") << "pending_move" << "inventory_2" << 0xFFFB923Cu << "Place the received goods in back stock";
    QTest::newRow("return") << "to_return" << "assignment_return" << 0xFFFFB23Fu << "Set aside to return to the supplier";
    QTest::newRow("repack") << "to_repack" << "move_to_inbox" << 0xFF38BDF8u << "Send for repacking";
    // A status the app doesn't know and an empty one share one fallback. Its colour equals that of
    // pending_move, so only the icon and the label tell them apart.
    QTest::newRow("unknown") << "dust_shelf" << "check_circle" << 0xFFFB923Cu << "Finish this job";
    QTest::newRow("none") << "" << "check_circle" << 0xFFFB923Cu << "Finish this job";
  }
  void kinds() {
    QFETCH(QString, status);
    const StockScreen::Kind kind = StockScreen::kind(status);
    QTEST(kind.icon, "icon");
    QTEST(kind.colour, "colour");
    QTEST(kind.label, "label");
  }

  void dates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date") << "2026-03-05" << "05-03-2026";
    // Without a zone nothing is converted: 23:30 stays on the 5th whatever time zone the test
    // machine runs in.
    QTest::newRow("date-time, no zone: as written") << "2026-03-05T23:30:00" << "05-03-2026";
    QTest::newRow("UTC") << "2026-03-05T20:00:00Z" << "05-03-2026";
    // 02:00 at +05:30 is 20:30 UTC on the day before, so the 5th is shown as the 4th.
    QTest::newRow("offset counts in UTC") << "2026-03-05T02:00:00+05:30" << "04-03-2026";
    // Text that isn't a date becomes an empty string and isn't echoed. oddJobs shows the effect
    // inside a sentence.
    QTest::newRow("unreadable") << "next week" << "";
    QTest::newRow("empty") << "" << "";
  }
  void dates() {
    QFETCH(QString, text);
    QTEST(StockScreen::date(text), "shown");
  }

  void loadsTheJobs() {
    StockRig rig;
    StockScreen s(&rig.api);
    QVERIFY(!s.loaded());
    QCOMPARE(s.jobCount(), 0);
    QCoro::waitFor(s.load());
    QVERIFY(s.loaded());
    QCOMPARE(idsOf(s), (QList<qint64>{41, 42, 43, 44, 45, 46, 47}));
    QCOMPARE(rig.requests(QStringLiteral("/tasks")).size(), 1);

    const QVariantMap refill = rowOf(s.jobRows(), 41);
    QCOMPARE(refill.value("key").toString(), QStringLiteral("job-41"));
    QCOMPARE(refill.value("product").toString(), QStringLiteral("Nandini Toned Milk 500ml"));
    // Built from the label of the job's kind, then the quantity and the unit.
    QCOMPARE(refill.value("line").toString(), QStringLiteral("Shelf empty — bring it from back stock · 12 pcs"));
    QCOMPARE(refill.value("moveLine").toString(), QStringLiteral("Bring the lot expiring 20-12-2026"));
    QCOMPARE(refill.value("laterLine").toString(), QStringLiteral("6 stays in back stock for the next refill (24-12-2026)"));
    QCOMPARE(refill.value("colour").value<QColor>(), QColor::fromRgba(0xFF38BDF8));
    const QVariantMap expired = rowOf(s.jobRows(), 42);
    // A job to pull off the shelf brings no other lot forward, so both extra lines stay empty.
    QCOMPARE(expired.value("moveLine").toString(), QString());
    QCOMPARE(expired.value("laterLine").toString(), QString());
    QCOMPARE(rowOf(s.jobRows(), 43).value("moveLine").toString(), QStringLiteral("Bring the lot expiring 15-01-2027"));
    // The space at the end is expected: the one between quantity and unit stays when no unit
    // follows.
    QCOMPARE(rowOf(s.jobRows(), 45).value("line").toString(), QStringLiteral("Set aside to return to the supplier · 2 "));
    QCOMPARE(rowOf(s.jobRows(), 46).value("line").toString(), QStringLiteral("Send for repacking · 1.5 L"));
  }

  // Jobs with missing or strangely typed fields still load. The first has no status and gives its
  // quantity as text, so it gets the fallback label and still reads 2.5 kg.
  void oddJobs() {
    StockRig rig;
    StockScreen s(&rig.api);
    rig.fault(QStringLiteral("/tasks"),
              tasksAnswer(QJsonArray{QJsonObject{{"id", 3}, {"product", "Loose Sugar"}, {"qty", "2.5"}, {"unit", "kg"},
                                                 {"move_exp", "soon"}, {"later_qty", 0}, {"later_exp", "2027-01-01"}},
                                     QJsonObject{{"id", 4.7}, {"status", "sweep"}, {"product", "Aisle 3"}, {"qty", 1}}}),
              1);
    QCoro::waitFor(s.load());
    const QVariantMap odd = rowOf(s.jobRows(), 3);
    QCOMPARE(odd.value("line").toString(), QStringLiteral("Finish this job · 2.5 kg"));
    // The move_exp text "soon" is no date, so the sentence stays and ends in a blank.
    QCOMPARE(odd.value("moveLine").toString(), QStringLiteral("Bring the lot expiring "));
    // The quantity decides here: with later_qty 0 there is no line, although later_exp is a valid
    // date.
    QCOMPARE(odd.value("laterLine").toString(), QString());
    // A fractional id is cut, not rounded: 4.7 gives 4, where rounding would give 5.
    QCOMPARE(rowOf(s.jobRows(), 4).value("key").toString(), QStringLiteral("job-4"));

    // An empty list: loaded, the badge shows 0.
    rig.fault(QStringLiteral("/tasks"), tasksAnswer(QJsonArray()), 1);
    QCoro::waitFor(s.load());
    QVERIFY(s.loaded());
    QCOMPARE(s.jobCount(), 0);
    QVERIFY(s.errorText().isEmpty());
  }

  // A failed first load shows only its error; a failed reload keeps the jobs under it.
  void loadFailures() {
    StockRig rig;
    StockScreen s(&rig.api);
    rig.backend.setRefuseConnections(true);
    QCoro::waitFor(s.load());
    QVERIFY(!s.loaded());
    QCOMPARE(s.errorText(), kOffline);
    rig.backend.setRefuseConnections(false);

    QCoro::waitFor(s.load());
    QCOMPARE(s.jobCount(), 7);
    // A load that succeeds has to clear the error of the one before, or the old message would stay
    // above fresh jobs.
    QVERIFY(s.errorText().isEmpty());

    // When the backend answers with an error, its own message is shown in place of the general
    // offline text.
    rig.fault(QStringLiteral("/tasks"), BackendFault::answer(BackendReply::error(503, QStringLiteral("Busy, try later."))), 1);
    QCoro::waitFor(s.load());
    QCOMPARE(s.errorText(), QStringLiteral("Busy, try later."));
    QCOMPARE(s.jobCount(), 7);

    // The status is 200, but the list holds numbers where job objects belong. The answer counts as
    // a failed load, so the seven jobs stay.
    rig.fault(QStringLiteral("/tasks"), BackendFault::answer(200, QJsonObject{{"tasks", QJsonArray{1, 2}}}), 1);
    QCoro::waitFor(s.load());
    QCOMPARE(s.errorText(), kOffline);
    QCOMPARE(s.jobCount(), 7);
  }

  // Signs in as a user who may not see the jobs. The exact wording is left open; it only has to
  // differ from the offline text, which shows that the backend did answer.
  void withoutTheRight() {
    StockRig rig(QStringLiteral("sunil"));
    StockScreen s(&rig.api);
    QCoro::waitFor(s.load());
    QVERIFY(!s.loaded());
    QVERIFY(!s.errorText().isEmpty());
    QVERIFY(s.errorText() != kOffline);
  }

  void done_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("told");
    // The number told is the quantity moved: job 41 is for 12 pcs. A job that moves nothing to the
    // shelf gets the plain word.
    QTest::newRow("refill moves 12") << qint64(41) << "Moved to the shelf: 12";
    QTest::newRow("refill moves 2.5") << qint64(47) << "Moved to the shelf: 2.5";
    QTest::newRow("nothing moved") << qint64(42) << "Done";
  }
  void done() {
    QFETCH(qint64, id);
    StockRig rig;
    StockScreen s(&rig.api);
    QCoro::waitFor(s.load());
    SnackLog snacks;
    const QString path = QStringLiteral("/tasks/") + QString::number(id);
    // Holds the answer back for 200 ms, so the checks right after markDone() see the job while its
    // request is still running.
    rig.fault(path, BackendFault::delay(200), 1);
    // markDone() takes a row number while busy() holds ids, so the row is looked up from the id
    // first.
    const int row = int(idsOf(s).indexOf(id));
    s.markDone(row);
    // Only this job's button is disabled while its request runs.
    QVERIFY(s.busy().contains(id));
    QVERIFY(rowOf(s.jobRows(), id).value("busy").toBool());
    QVERIFY(!rowOf(s.jobRows(), 44).value("busy").toBool());
    s.markDone(row);  // a second tap while it runs sends nothing
    QTRY_VERIFY(!s.busy().contains(id));
    QTEST(snacks.texts().join('|'), "told");
    QVERIFY(!idsOf(s).contains(id));
    QCOMPARE(s.jobCount(), 6);
    // Two taps, one request. The job's id travels in the path alone, and the body is an empty
    // object.
    QCOMPARE(rig.requests(path).size(), 1);
    QCOMPARE(bodyOf(rig.requests(path).first()), QJsonObject());
  }

  // A refusal is still an answer: its message is shown, the jobs are loaded again and the job's
  // button is released.
  void doneRefusedReloads() {
    StockRig rig;
    StockScreen s(&rig.api);
    QCoro::waitFor(s.load());
    SnackLog snacks;
    rig.fault(QStringLiteral("/tasks/44"), BackendFault::answer(BackendReply::error(409, QStringLiteral("Scan the shelf first."))), 1);
    // Row 3 is the fourth job, id 44 in the list 41 to 47, matching the path of the fault above.
    QCoro::waitFor(s.done(s.jobs()->at(3)));
    QCOMPARE(snacks.texts(), QStringList{QStringLiteral("Scan the shelf first.")});
    // One request from the first load and one from the reload, which may still be on its way when
    // done() returns, hence the retrying compare.
    QTRY_COMPARE(rig.requests(QStringLiteral("/tasks")).size(), 2);
    QVERIFY(s.busy().isEmpty());
    QVERIFY(idsOf(s).contains(44));
  }

  // Without an answer nobody knows whether the job was finished, so it stays in the list, free to
  // be tapped again.
  void doneWithoutAnswerKeepsTheJob() {
    StockRig rig;
    StockScreen s(&rig.api);
    QCoro::waitFor(s.load());
    SnackLog snacks;
    rig.backend.setRefuseConnections(true);
    QCoro::waitFor(s.done(s.jobs()->at(0)));
    QCOMPARE(snacks.texts(), QStringList{kOffline});
    QVERIFY(idsOf(s).contains(41));
    QVERIFY(s.busy().isEmpty());
    QTest::qWait(50);
    QCOMPARE(rig.requests(QStringLiteral("/tasks")).size(), 1);  // no reload
  }

  // Finished jobs are taken out by id, not by row: finishing row 0 of the ids 5, 6, 5 removes both
  // fives and leaves only 6.
  void sameIdLeavesTwice() {
    StockRig rig;
    StockScreen s(&rig.api);
    rig.fault(QStringLiteral("/tasks"),
              tasksAnswer(QJsonArray{QJsonObject{{"id", 5}, {"status", "to_repack"}, {"product", "A"}, {"qty", 1}},
                                     QJsonObject{{"id", 6}, {"status", "to_repack"}, {"product", "B"}, {"qty", 1}},
                                     QJsonObject{{"id", 5}, {"status", "fefo_swap"}, {"product", "C"}, {"qty", 1}}}),
              1);
    QCoro::waitFor(s.load());
    // Job 5 exists only in the made-up list above, so its finish is answered by hand as well.
    rig.fault(QStringLiteral("/tasks/5"), BackendFault::answer(200, QJsonObject{{"ok", true}}), 1);
    QCoro::waitFor(s.done(s.jobs()->at(0)));
    QCOMPARE(idsOf(s), QList<qint64>{6});
  }

  // A late answer of an earlier load never replaces a newer one.
  void lateLoadDropped() {
    StockRig rig;
    StockScreen s(&rig.api);
    rig.fault(QStringLiteral("/tasks"), BackendFault::delay(300), 1);
    // Not waited for on purpose, since the second load has to overtake this one.
    s.load();
    QTRY_COMPARE(rig.requests(QStringLiteral("/tasks")).size(), 1);  // answered after 300 ms
    // Set only after the first request has arrived, so this answer goes to the second load. It is
    // empty, so jobs turning up later could only come from the late answer.
    rig.fault(QStringLiteral("/tasks"), tasksAnswer(QJsonArray()), 1);
    QCoro::waitFor(s.load());
    QCOMPARE(s.jobCount(), 0);
    // Outlasts the 300 ms delay, so the old answer has had time to arrive before the count is
    // checked again.
    QTest::qWait(400);
    QCOMPARE(s.jobCount(), 0);
  }

  // ---- expiry lots

  void expiryWindows() {
    StockRig rig;
    ExpiryScreen e(&rig.api);
    QCOMPARE(e.days(), 30);
    QCoro::waitFor(e.load());
    QCOMPARE(rig.requests(QStringLiteral("/expiry")).last().rawQuery, QByteArray("days=30"));
    const QVariantList rows = e.lotRows();
    QCOMPARE(rows.size(), 4);
    auto row = [&rows](int i) { return rows.at(i).toMap(); };
    QCOMPARE(row(0).value("circle").toString(), QStringLiteral("!"));
    QCOMPARE(row(0).value("trailing").toString(), QStringLiteral("expired"));
    QCOMPARE(row(0).value("colour").value<QColor>(), QColor::fromRgba(0xFFFF4D6D));
    // Lot dates keep the year-first form here, unlike the day-first dates in the job lines.
    QCOMPARE(row(0).value("subtitle").toString(), QStringLiteral("3 pcs · Shelf · 2026-12-14"));
    QCOMPARE(row(1).value("circle").toString(), QStringLiteral("0"));
    QCOMPARE(row(1).value("trailing").toString(), QStringLiteral("0 days"));
    QCOMPARE(row(1).value("colour").value<QColor>(), QColor::fromRgba(0xFFFFB23F));
    QCOMPARE(row(1).value("subtitle").toString(), QStringLiteral("12 pcs · Cold stock · 2026-12-17"));
    // The edge between amber and blue lies between 7 and 8 days. The row with 0 days expires on
    // the 17th and this one on the 24th, so 7 days is still amber, and the next row with 8 is
    // blue.
    QCOMPARE(row(2).value("colour").value<QColor>(), QColor::fromRgba(0xFFFFB23F));
    QCOMPARE(row(2).value("subtitle").toString(), QStringLiteral("6 pcs · Back stock · 2026-12-24"));
    QCOMPARE(row(3).value("colour").value<QColor>(), QColor::fromRgba(0xFF38BDF8));
    QCOMPARE(row(3).value("trailing").toString(), QStringLiteral("8 days"));

    // The other window: the progress shows at once, then the longer list.
    e.setDays(90);
    QVERIFY(!e.loaded());
    QVERIFY(e.errorText().isEmpty());
    QTRY_VERIFY(e.loaded());
    QCOMPARE(rig.requests(QStringLiteral("/expiry")).last().rawQuery, QByteArray("days=90"));
    QCOMPARE(e.lotRows().size(), 6);
    QCOMPARE(e.lotRows().at(4).toMap().value("subtitle").toString(), QStringLiteral("2 pcs · Expiry area · 2027-01-20"));
    // A place the app has no label for is shown as the backend sent it.
    QCOMPARE(e.lotRows().at(5).toMap().value("subtitle").toString(), QStringLiteral("8 pcs · godown · 2027-03-01"));
    e.setDays(90);  // the same window: no new load
    QTest::qWait(50);
    QCOMPARE(rig.requests(QStringLiteral("/expiry")).size(), 2);
  }

  void expiryFailures() {
    StockRig rig;
    ExpiryScreen e(&rig.api);
    rig.backend.setRefuseConnections(true);
    QCoro::waitFor(e.load());
    QVERIFY(!e.loaded());
    QCOMPARE(e.errorText(), kOffline);
    rig.backend.setRefuseConnections(false);
    // Choosing the other window tries again: progress, not the old error.
    e.choose(QStringLiteral("90"));
    QVERIFY(!e.loaded());
    QVERIFY(e.errorText().isEmpty());
    QTRY_COMPARE(e.lotRows().size(), 6);

    rig.fault(QStringLiteral("/expiry"), BackendFault::answer(200, QJsonObject{{"lots", QJsonArray()}}), 1);
    // Choosing the window already shown loads nothing, so this test alternates between 90 and 30
    // to force a request each time.
    e.choose(QStringLiteral("30"));
    QTRY_VERIFY(e.loaded());
    QCOMPARE(e.lotRows().size(), 0);

    rig.fault(QStringLiteral("/expiry"), BackendFault::answer(BackendReply::error(403, QStringLiteral("No stock right."))), 1);
    e.choose(QStringLiteral("90"));
    QTRY_COMPARE(e.errorText(), QStringLiteral("No stock right."));
  }

  // Days to expiry past any whole number count as unreadable (0), not as expired.
  void expiryDaysOutOfRange() {
    StockRig rig;
    ExpiryScreen e(&rig.api);
    // 1e300 is a valid JSON number but fits no integer, so it reads as 0 days. The text "-2.5" is
    // read as a number and, being below zero, shows as expired.
    const QJsonArray lots{QJsonObject{{"product", "Far"}, {"qty", 1}, {"unit", "pcs"}, {"days", 1e300}},
                          QJsonObject{{"product", "Text"}, {"qty", 1}, {"unit", "pcs"}, {"days", "-2.5"}}};
    rig.fault(QStringLiteral("/expiry"), BackendFault::answer(200, QJsonObject{{"lots", lots}}), 1);
    QCoro::waitFor(e.load());
    const QVariantList rows = e.lotRows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toMap().value("circle").toString(), QStringLiteral("0"));
    QCOMPARE(rows.at(0).toMap().value("trailing").toString(), QStringLiteral("0 days"));
    QCOMPARE(rows.at(1).toMap().value("circle").toString(), QStringLiteral("!"));
  }

  // The answer for an earlier window that arrives last is dropped.
  void expiryLateAnswer() {
    StockRig rig;
    ExpiryScreen e(&rig.api);
    rig.fault(QStringLiteral("/expiry"), BackendFault::delay(300), 1);
    e.load();
    QTRY_COMPARE(rig.requests(QStringLiteral("/expiry")).size(), 1);  // answered after 300 ms
    e.setDays(90);
    QTRY_VERIFY(e.loaded());
    // The two windows differ in length, 4 lots for 30 days and 6 for 90, so the count tells whose
    // answer is on screen.
    QCOMPARE(e.lotRows().size(), 6);
    QTest::qWait(400);
    QCOMPARE(e.lotRows().size(), 6);
  }

  void places_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::newRow("shelf") << "shelf" << "Shelf";
    QTest::newRow("back stock") << "backstock" << "Back stock";
    QTest::newRow("cold") << "freeze" << "Cold stock";
    QTest::newRow("expiry") << "expiry" << "Expiry area";
    QTest::newRow("unknown as it came") << "Rack-7" << "Rack-7";
  }
  void places() {
    QFETCH(QString, key);
    QTEST(ExpiryScreen::where(key), "label");
  }
};

// The class is defined in a .cpp, so the moc output has to be included here; without it the
// Q_OBJECT parts would be missing at link time.
QTEST_MAIN(TestStockTab)
#include "test_stock_tab.moc"
