// The bills tab and the bill view without a window: India-time day labels and
// clock times, the day's list and its failures, the bills queued on the device with
// their actions, and one bill with its rows, over the HTTPS test backend.
#include "bills_rig.h"

#include "screens/bills/bill_view.h"
#include "screens/bills/bills_screen.h"
#include "support/snack_log.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimeZone>

namespace {

// Expected texts, compared letter for letter with what the screens show. The same lost connection
// reads differently by place: the day's list gives kOffline, one bill's view gives kNoAnswer and a
// queued bill that was sent by hand gives kStillOffline.
const QString kOffline = QString::fromUtf8("Offline — the store's bills show when the phone is online.");
const QString kNoAnswer = QString::fromUtf8("Could not reach TALVEX — check your internet connection.");
const QString kStillOffline = QString::fromUtf8("Still offline — the bills are safe on this phone.");
const QString kSignIn = QString::fromUtf8("Sign in again to send it — it is safe on this phone until then.");

// The text must carry its zone, as the trailing Z does here; without one Qt would read it as
// device-local time. A text that does not parse gives an invalid QDateTime, not an error.
QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// A moment at `hhmm` India time, `daysAgo` India days before today.
QDateTime istToday(int daysAgo, int h, int m) {
  // 19800 seconds is 5 h 30 min. A fixed offset is enough, as India has no daylight saving, and it
  // needs no zone database on the machine.
  const QTimeZone ist(19800);
  // Today is read from the machine's real clock and turned into India time before the date is
  // taken. At 20:00 UTC it is already 01:30 of the next day in India, so the UTC date would be one
  // day short.
  const QDate day = QDateTime::currentDateTimeUtc().toTimeZone(ist).date().addDays(-daysAgo);
  // The rig's clock runs on UTC moments: 23:00 India time goes out as 17:30Z of the same date.
  return QDateTime(day, QTime(h, m), ist).toUTC();
}

// QTRY_VERIFY keeps the event loop running while it polls, which is what lets the backend's answer
// reach the screen. A plain wait without events would never see loading end.
void waitLoaded(const BillsScreen& s) { QTRY_VERIFY(!s.loading()); }
// The view ends in one of two states, loaded or failed, and this returns on either. Tests that
// need one of them check loaded() afterwards.
void waitLoaded(const BillView& v) { QTRY_VERIFY(v.loaded() || v.error()); }

// Keeps the order of the screen's rows, so comparing the result checks the order as well as the
// titles.
QStringList titles(const BillsScreen& s) {
  QStringList out;
  for (const QVariant& row : s.billRows())
    out << row.toMap().value(QStringLiteral("title")).toString();
  return out;
}

// Gives the first row with that title. Without a match the map is empty, and its values then read
// as "", 0 and false.
QVariantMap rowOf(const BillsScreen& s, const QString& title) {
  for (const QVariant& row : s.billRows())
    if (row.toMap().value(QStringLiteral("title")).toString() == title)
      return row.toMap();
  return {};
}

// "label=value", with "!" after a big row.
QStringList kvRows(const BillView& v) {
  QStringList out;
  for (const QVariant& r : v.rows()) {
    const QVariantMap row = r.toMap();
    out << row.value(QStringLiteral("label")).toString() + QLatin1Char('=') + row.value(QStringLiteral("value")).toString() +
               (row.value(QStringLiteral("big")).toBool() ? QStringLiteral("!") : QString());
  }
  return out;
}

// "title | subtitle | total"
QStringList lineRows(const BillView& v) {
  QStringList out;
  for (const QVariant& r : v.lines()) {
    const QVariantMap row = r.toMap();
    out << row.value(QStringLiteral("title")).toString() + QStringLiteral(" | ") +
               row.value(QStringLiteral("subtitle")).toString() + QStringLiteral(" | ") +
               row.value(QStringLiteral("totalText")).toString();
  }
  return out;
}

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for its
// namesake, which then runs once per row. Every run builds its own rig, so queue, stock and
// backend start afresh and the next bill the store numbers is 4101 in each test that sends one.
class TestBillsScreen : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Runs once before the tests. Test mode points QStandardPaths at separate folders, so a run does
  // not touch the real app data of the machine's user.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // ---- date routines

  void dayLabel_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("label");
    // Noon in India on a date years after the moments below, so the rows using it are neither
    // today nor yesterday and must show the full date.
    const QDateTime later = utc("2026-12-17T06:30:00Z");
    const QDateTime tenPastMidnight = utc("2024-03-05T18:40:00Z");  // 00:10 IST, 6 March
    // 18:45Z plus 5:30 is 00:15 on 6 March in India, one day on from the UTC date.
    QTest::newRow("a UTC evening is the next India day") << later << utc("2024-03-05T18:45:00Z") << "06-03-2024";
    QTest::newRow("India morning, same UTC date") << later << utc("2024-03-05T10:00:00Z") << "05-03-2024";
    // 18:20Z is 23:50 on 5 March in India, only twenty minutes before now, yet "Yesterday": the
    // label goes by calendar days in India, not by hours passed.
    QTest::newRow("23:50 IST the evening before") << tenPastMidnight << utc("2024-03-05T18:20:00Z") << "Yesterday";
    QTest::newRow("00:05 IST the same night") << tenPastMidnight << utc("2024-03-05T18:35:00Z") << "Today";
    QTest::newRow("the 06-03 moment once it is 6 March") << tenPastMidnight << utc("2024-03-05T18:45:00Z") << "Today";
    // 13:35 at five hours behind UTC is 18:35Z, or 00:05 in India. The label must follow the
    // instant, not the date or zone the QDateTime carries.
    QTest::newRow("another zone, same instant")
        << tenPastMidnight << QDateTime(QDate(2024, 3, 5), QTime(13, 35), QTimeZone(-5 * 3600)) << "Today";
    // toLocalTime() keeps the instant and changes only its zone, so this row must hold whatever
    // zone the test machine is set to.
    QTest::newRow("device-local time of the instant")
        << tenPastMidnight << utc("2024-03-05T18:20:00Z").toLocalTime() << "Yesterday";
    // 18:29Z is 23:59 on 4 March in India, the last minute before India's midnight at 18:30Z. Two
    // calendar days back, the words end and the date begins.
    QTest::newRow("two India days back") << tenPastMidnight << utc("2024-03-04T18:29:00Z") << "04-03-2024";
    // An invalid moment gives an empty label rather than a made-up date.
    QTest::newRow("no moment") << later << QDateTime() << "";
  }
  void dayLabel() {
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, moment);
    QFETCH(QString, label);
    FakeClock clock;
    // The label takes its "today" from the clock passed in, which is what lets a row fix both
    // sides of midnight.
    clock.current = now;
    QCOMPARE(bills_screen::dayLabel(moment, &clock), label);
  }

  void hm_data() {
    // Tells a missing text from an empty one: when false, hm() gets std::nullopt and the text
    // column is ignored.
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hm");
    QTest::newRow("UTC evening") << true << "2024-03-05T18:45:00Z" << "00:15";
    // The offset in the text is already India's, so the hour stays 09, and the 59 seconds are cut
    // off, not rounded up to 09:08.
    QTest::newRow("with an offset") << true << "2024-03-05T09:07:59+05:30" << "09:07";
    QTest::newRow("milliseconds") << true << "2024-03-05T03:30:00.250Z" << "09:00";
    QTest::newRow("empty") << true << "" << "";
    QTest::newRow("none") << false << "" << "";
    QTest::newRow("not a time") << true << "yesterday at 5" << "";
    // Well formed but impossible: even in a leap year 30 February does not exist. It must give an
    // empty text and not roll over to 1 March.
    QTest::newRow("no such date") << true << "2024-02-30T10:00:00Z" << "";
    QTest::newRow("no such hour") << true << "2024-03-05T25:00:00Z" << "";
  }
  void hm() {
    QFETCH(bool, given);
    QFETCH(QString, text);
    QFETCH(QString, hm);
    QCOMPARE(bills_screen::hm(given ? std::optional<QString>(text) : std::nullopt), hm);
  }

  // ---- the day's list

  // At 00:10 IST the shown day is the new India date; the chevrons step by whole days
  // and never past the present.
  void stepsByDaysAcrossMidnight() {
    // Ten past midnight on 6 March in India, while the UTC date is still 5 March. A screen working
    // with UTC dates would ask for the wrong day.
    BillsRig rig(QStringLiteral("ravi"), utc("2024-03-05T18:40:00Z"));
    BillsScreen screen(rig.app.get(), nullptr);
    waitLoaded(screen);
    // Building the screen starts the first load by itself, and it sends exactly one request.
    QCOMPARE(rig.salesRequests().size(), 1);
    QCOMPARE(rig.salesRequests().last().rawQuery, QByteArray("day=2024-03-06"));
    QCOMPARE(screen.dayLabel(), QStringLiteral("Today"));
    QCOMPARE(titles(screen), QStringList{QStringLiteral("4089")});
    // The bill was made at 18:45Z on 5 March, which is 00:15 on 6 March in India, so it belongs to
    // the new day.
    QCOMPARE(rowOf(screen, QStringLiteral("4089")).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("00:15 · 1 items"));

    QVERIFY(!screen.move(1));  // today: nothing, no request
    // Leaves time for a stray request to arrive; without the pause the unchanged count below would
    // prove little.
    QTest::qWait(50);
    QCOMPARE(rig.salesRequests().size(), 1);

    QVERIFY(screen.move(-1));
    // Checked before the wait on purpose: the label changes with the step itself and does not wait
    // for the day's answer.
    QCOMPARE(screen.dayLabel(), QStringLiteral("Yesterday"));
    waitLoaded(screen);
    QCOMPARE(rig.salesRequests().last().rawQuery, QByteArray("day=2024-03-05"));
    QCOMPARE(titles(screen), QStringList{QStringLiteral("4088")});
    QCOMPARE(screen.summary(), QStringLiteral("1 bills · ₹708.00"));

    QVERIFY(screen.move(-1));
    QCOMPARE(screen.dayLabel(), QStringLiteral("04-03-2024"));
    waitLoaded(screen);
    // noBills() is true here because the day was loaded and is empty. A failed load has no rows
    // either but must not say so; failuresInline checks that side.
    QVERIFY(screen.noBills());
    QCOMPARE(screen.summary(), QStringLiteral("0 bills · ₹0.00"));

    // Two steps without a wait between them, so the second leaves while the first day's answer is
    // still due. Both go through and both send a request.
    QVERIFY(screen.move(1));
    QVERIFY(screen.move(1));
    QCOMPARE(screen.dayLabel(), QStringLiteral("Today"));
    QVERIFY(!screen.move(1));
    waitLoaded(screen);
    // One first load, two steps back and two forward make five. The two refused steps into the
    // future add nothing.
    QCOMPARE(rig.salesRequests().size(), 5);
    QCOMPARE(rig.salesRequests().last().rawQuery, QByteArray("day=2024-03-06"));
  }

  // The rows of today: return and paid states, and cashier names for owners only.
  void rows_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("isReturn");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QString>("total");
    // The staff rows leave the cashier out, while the owner's row for the same bill 4100 puts the
    // name between the item count and the payment state.
    QTest::newRow("staff: unpaid") << "ravi" << 0 << "4100" << "12:45 · 1 items · unpaid" << "bill-80007" << false
                                   << false << "₹356.00";
    QTest::newRow("owner: unpaid") << "asha" << 0 << "4100" << "12:45 · 1 items · Ravi Kulkarni · unpaid"
                                   << "bill-80007" << false << false << "₹356.00";
    // A credit note carries the isReturn flag, shows its amount without a minus sign and counts as
    // paid.
    QTest::newRow("owner: credit note") << "asha" << 0 << "CN-18" << "10:30 · 1 items · Asha Patil" << "bill-80006"
                                        << true << true << "₹215.00";
    QTest::newRow("staff: paid") << "ravi" << 0 << "4098" << "09:15 · 2 items" << "bill-80005" << false << true
                                 << "₹816.00";
    // Of ₹245.00, ₹100.00 was paid in cash and ₹145.00 is on credit, as the bill view's row for
    // 4096 shows. Part paid still means paid is false; only the subtitle tells it from unpaid.
    QTest::newRow("staff: part paid") << "ravi" << 1 << "4096" << "11:20 · 1 items · part paid" << "bill-80003"
                                      << false << false << "₹245.00";
  }
  void rows() {
    QFETCH(QString, user);
    QFETCH(int, daysAgo);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, key);
    QFETCH(bool, isReturn);
    QFETCH(bool, paid);
    QFETCH(QString, total);
    // 23:00 lies after the latest of the day's bills, made at 12:45.
    BillsRig rig(user, istToday(0, 23, 0));
    BillsScreen screen(rig.app.get(), nullptr);
    waitLoaded(screen);
    // The constructor always loads today, so an older day needs a step and a second wait before
    // its rows are there.
    if (daysAgo > 0) {
      screen.move(-daysAgo);
      waitLoaded(screen);
    }
    const QVariantMap row = rowOf(screen, title);
    QCOMPARE(row.value(QStringLiteral("subtitle")).toString(), subtitle);
    QCOMPARE(row.value(QStringLiteral("key")).toString(), key);
    // mid(5) cuts off "bill-": the key "bill-80007" must carry the same number as the row's id.
    QCOMPARE(row.value(QStringLiteral("id")).toLongLong(), key.mid(5).toLongLong());
    QCOMPARE(row.value(QStringLiteral("isReturn")).toBool(), isReturn);
    QCOMPARE(row.value(QStringLiteral("paid")).toBool(), paid);
    QCOMPARE(row.value(QStringLiteral("totalText")).toString(), total);
    if (daysAgo == 0) {
      // In the answer's order (latest first); the day's total nets the credit note.
      QCOMPARE(titles(screen), (QStringList{QStringLiteral("4100"), QStringLiteral("CN-18"), QStringLiteral("4098")}));
      // 356 + 816 - 215 = 957. The credit note adds one to the count of bills but is taken off the
      // amount.
      QCOMPARE(screen.summary(), QStringLiteral("3 bills · ₹957.00"));
    }
  }

  // A bill id opens as a whole number: a numeric text counts, a number past any
  // whole number opens nothing real (id 0) instead of a wrapped one.
  void billIdsAsWholeNumbers() {
    BillsRig rig(QStringLiteral("ravi"), istToday(0, 23, 0));
    // Four forms of an id: a number far past 64 bits, digits as text, a double with a whole value,
    // and a text with a stray sign in it.
    const QJsonArray bills{QJsonObject{{"id", 1e300}, {"bill_no", "huge"}},
                           QJsonObject{{"id", "81001"}, {"bill_no", "text"}},
                           QJsonObject{{"id", 81002.0}, {"bill_no", "number"}},
                           QJsonObject{{"id", "81#03"}, {"bill_no", "junk"}}};
    // Has to be in place before the screen is made, since the constructor already asks for the
    // day.
    rig.backend.setFault(BillsRig::kSalesPath,
                         BackendFault::answer(200, QJsonObject{{"bills", bills}, {"count", 4}, {"total", 0}}), 1);
    BillsScreen screen(rig.app.get(), nullptr);
    waitLoaded(screen);
    QCOMPARE(rowOf(screen, QStringLiteral("huge")).value(QStringLiteral("id")).toLongLong(), 0);
    QCOMPARE(rowOf(screen, QStringLiteral("text")).value(QStringLiteral("id")).toLongLong(), 81001);
    QCOMPARE(rowOf(screen, QStringLiteral("number")).value(QStringLiteral("id")).toLongLong(), 81002);
    // One wrong character voids the whole text: the result is 0, not the leading 81.
    QCOMPARE(rowOf(screen, QStringLiteral("junk")).value(QStringLiteral("id")).toLongLong(), 0);
  }

  // Ids past what a JavaScript number holds cross QML as their digits: the bills list hands
  // the view the id as text and the view opens exactly that bill.
  void billIdsCrossQmlAsDigits() {
    BillsRig rig(QStringLiteral("ravi"), istToday(0, 23, 0));
    // A QJsonObject keeps a qint64 exactly, so the value is still whole when it reaches the
    // screen; the loss would come only where it turns into a double.
    const qint64 big = 9007199254740993;  // 2^53 + 1: a double rounds it to ...992
    const QJsonArray bills{QJsonObject{{"id", big}, {"bill_no", "big"}}};
    rig.backend.setFault(BillsRig::kSalesPath,
                         BackendFault::answer(200, QJsonObject{{"bills", bills}, {"count", 1}, {"total", 0}}), 1);
    BillsScreen screen(rig.app.get(), nullptr);
    waitLoaded(screen);
    const QVariant id = rowOf(screen, QStringLiteral("big")).value(QStringLiteral("id"));
    // The type matters as much as the value: a number here would become a double in JavaScript and
    // open bill 9007199254740992 instead.
    QCOMPARE(id.typeId(), QMetaType::QString);
    QCOMPARE(id.toString(), QStringLiteral("9007199254740993"));

    BillView view;  // as QML makes it: the id is set before the view starts
    // Goes through the property system with text, the way a QML binding does. The property takes
    // and gives text, while billId() returns the 64-bit number.
    QVERIFY(view.setProperty("billId", id));
    QCOMPARE(view.billId(), big);
    QCOMPARE(view.property("billId").toString(), QStringLiteral("9007199254740993"));
  }

  // A failed load shows its text and keeps the rows it had; a failed first load shows
  // only the text.
  void failuresInline_data() {
    QTest::addColumn<int>("status");  // 0: no answer
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("text");
    // The order of choice for the text: the answer's "error", then its "detail", then a general
    // sentence with the status number. With no answer at all there is no status, and the offline
    // text is used.
    QTest::newRow("backend error") << 500 << R"({"error":"Sales are being recounted."})" << "Sales are being recounted.";
    QTest::newRow("detail only") << 422 << R"({"detail":"day is out of range."})" << "day is out of range.";
    QTest::newRow("no message") << 502 << "{}" << "Something went wrong (502).";
    QTest::newRow("no answer") << 0 << "" << kOffline;
  }
  void failuresInline() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, text);
    BillsRig rig(QStringLiteral("ravi"), istToday(0, 23, 0));
    // No count is given here, so the failure lasts until heal() and covers both screens' loads. A
    // status of 0 means refused connections instead of an HTTP error.
    auto fail = [&] {
      if (status)
        rig.backend.setFault(BillsRig::kSalesPath,
                             BackendFault::answer(status, QJsonDocument::fromJson(body.toUtf8()).object()));
      else
        rig.backend.setRefuseConnections(true);
    };
    // Undoes both kinds of failure, so it can be called without knowing which one the row used.
    auto heal = [&] {
      rig.backend.clearFaults();
      rig.backend.setRefuseConnections(false);
    };

    fail();
    {
      // Lives in its own block so that it is gone before the backend recovers and the second
      // screen starts.
      BillsScreen first(rig.app.get(), nullptr);
      waitLoaded(first);
      QCOMPARE(first.errorText(), text);
      QVERIFY(!first.hasData());
      QVERIFY(first.billRows().isEmpty());
      // An unknown day is not an empty day: without data the screen must not claim that there are
      // no bills, and the summary stays blank rather than showing a zero total.
      QVERIFY(!first.noBills());
      QCOMPARE(first.summary(), QString());
    }
    heal();

    BillsScreen screen(rig.app.get(), nullptr);
    waitLoaded(screen);
    QCOMPARE(screen.billRows().size(), 3);
    fail();
    screen.returnScreenClosed();  // reloads the same day
    // loading() turns true within the call itself. waitLoaded() depends on that; otherwise it
    // would return at once and the checks after it would see the old state.
    QVERIFY(screen.loading());
    QCOMPARE(screen.errorText(), QString());
    waitLoaded(screen);
    QCOMPARE(screen.errorText(), text);
    // The failure text stands beside the old rows and summary, so the cashier keeps the last known
    // list.
    QCOMPARE(screen.billRows().size(), 3);
    QCOMPARE(screen.summary(), QStringLiteral("3 bills · ₹957.00"));
    heal();
    screen.returnScreenClosed();
    waitLoaded(screen);
    // A good load after a failed one clears the text.
    QCOMPARE(screen.errorText(), QString());
  }

  // A user without the right gets the refusal as the list's error text, and hasData() stays false
  // just as after any failed first load.
  void withoutTheTillRight() {
    BillsRig rig(QStringLiteral("sunil"));
    BillsScreen screen(rig.app.get(), nullptr);
    waitLoaded(screen);
    QCOMPARE(screen.errorText(), QStringLiteral("You do not have access to this."));
    QVERIFY(!screen.hasData());
  }

  // A slow answer for the day left behind does not overwrite the newer day.
  void lateAnswerDropped() {
    BillsRig rig(QStringLiteral("ravi"), istToday(0, 23, 0));
    // Holds back the answer for today by 400 ms, long enough for the step below to be made while
    // it is still on its way.
    rig.backend.setFault(BillsRig::kSalesPath, BackendFault::delay(400), 1);
    BillsScreen screen(rig.app.get(), nullptr);
    screen.move(-1);
    // Longer than the 400 ms delay, so the late answer has had time to arrive before anything is
    // checked. With a shorter wait the test could pass without ever meeting it.
    QTest::qWait(600);
    waitLoaded(screen);
    // Two requests show that the step did not wait for the first answer. The titles below then
    // show that yesterday's rows were left alone.
    QCOMPARE(rig.salesRequests().size(), 2);
    QCOMPARE(screen.dayLabel(), QStringLiteral("Yesterday"));
    QCOMPARE(titles(screen), (QStringList{QStringLiteral("4097"), QStringLiteral("4096")}));
  }

  // ---- bills waiting on this device

  void queuedTiles() {
    BillsRig rig(QStringLiteral("ravi"), utc("2024-03-05T18:40:00Z"));
    const PendingBill refused = rig.keepRefused(QStringLiteral("Unknown product 999."));
    // Moves the clock from 00:10 to 00:12 in India between the two bills, so each tile can be told
    // by its own time.
    rig.device.clock.current = utc("2024-03-05T18:42:00Z");
    const PendingBill waiting = rig.keep(530);
    rig.keep(99, {}, QStringLiteral("meena@mg-road"));  // another scope stays hidden
    BillsScreen screen(rig.app.get(), nullptr);
    QSignalSpy redraws(&screen, &BillsScreen::queueChanged);

    QCOMPARE(screen.pendingHeading(), QStringLiteral("Waiting on this phone (2)"));
    // Tiles come in the order the bills were kept: the refused one first, then the waiting one.
    const QVariantList tiles = screen.pendingTiles();
    QCOMPARE(tiles.size(), 2);
    const auto first = tiles.at(0).value<PendingTile>();
    const auto second = tiles.at(1).value<PendingTile>();
    QCOMPARE(first.uid(), refused.uid);
    QVERIFY(first.refused());
    // The store's reason is shown on the refused tile only; a waiting bill has an empty error
    // line.
    QCOMPARE(first.errorLine(), QStringLiteral("Unknown product 999."));
    QCOMPARE(first.line(), QStringLiteral("Ref. ") + refused.shortRef() + QStringLiteral(" · 00:10 · Today"));
    QCOMPARE(first.totalText(), QStringLiteral("₹265.00"));
    QCOMPARE(second.uid(), waiting.uid);
    QVERIFY(!second.refused());
    QCOMPARE(second.errorLine(), QString());
    QCOMPARE(second.line(), QStringLiteral("Ref. ") + waiting.shortRef() + QStringLiteral(" · 00:12 · Today"));
    QCOMPARE(second.totalText(), QStringLiteral("₹530.00"));

    // 19:00Z is 00:30 on 7 March in India. Tiles are asked for again without any reload, and the
    // day word in them follows the clock while the time 00:12 stays.
    rig.device.clock.current = utc("2024-03-06T19:00:00Z");  // the next India day
    QCOMPARE(screen.pendingTiles().at(1).value<PendingTile>().line(),
             QStringLiteral("Ref. ") + waiting.shortRef() + QStringLiteral(" · 00:12 · Yesterday"));

    // The tab follows the queue.
    QCoro::waitFor(rig.queue.drop(waiting));
    // The screen passes on changes of the queue through queueChanged, so a view bound to it
    // redraws without a call from outside.
    QVERIFY(!redraws.isEmpty());
    QCOMPARE(screen.pendingHeading(), QStringLiteral("Waiting on this phone (1)"));
    QCoro::waitFor(rig.queue.drop(refused));
    // With nothing left the heading is empty, not a heading that counts to zero.
    QCOMPARE(screen.pendingHeading(), QString());
    QVERIFY(screen.pendingTiles().isEmpty());
  }

  void sendNow_data() {
    // An empty fault leaves the backend working, a number is the HTTP status it answers with, and
    // "down" refuses connections. The status column counts only where the bill stays.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<QString>("status");
    QTest::newRow("sent") << "" << "Sent · 4101" << false << "";
    // A 422 is the store's final word on this bill: its message is shown and the bill is marked
    // refused. The 401, the 503 and the lost connection say nothing about the bill itself, so in
    // those rows it stays waiting for another try.
    QTest::newRow("refused") << "422" << "The product is blocked." << true << "refused";
    QTest::newRow("sign in") << "401" << kSignIn << true << "waiting";
    QTest::newRow("busy") << "503" << kStillOffline << true << "waiting";
    QTest::newRow("offline") << "down" << kStillOffline << true << "waiting";
  }
  void sendNow() {
    QFETCH(QString, fault);
    QFETCH(QString, snack);
    QFETCH(bool, stays);
    QFETCH(QString, status);
    BillsRig rig;
    // A refused bill is set back to waiting and posted again.
    const PendingBill bill = rig.keepRefused(QStringLiteral("Shop closed for stock taking."));
    if (fault == QLatin1String("down"))
      rig.backend.setRefuseConnections(true);
    else if (!fault.isEmpty())
      rig.backend.setFault(BillsRig::kSalePath,
                           BackendFault::answer(BackendReply::error(fault.toInt(), QStringLiteral("The product is blocked."))));
    BillsScreen screen(rig.app.get(), nullptr);
    SnackLog snacks;
    // sendNow() returns the same text that it shows as a snack, and the next check makes sure that
    // it was shown once only.
    QCOMPARE(QCoro::waitFor(screen.sendNow(bill.uid)), snack);
    QCOMPARE(snacks.texts(), QStringList{snack});
    const auto left = rig.queue.forScope(rig.session.scope());
    QCOMPARE(left.size(), stays ? 1 : 0);
    // The bill started out refused, so "waiting" proves that it was set back before the post; left
    // alone, it would still read "refused" after a 401, a 503 or a lost connection.
    if (stays)
      QCOMPARE(left.first().status, status);
  }

  // A refused bill that took product 101 twice (2, and 1 as a free gift) and 102 once
  // gives that stock back when removed; it asks first and a "no" changes nothing.
  void removeRefused() {
    BillsRig rig;
    // 2 × 265 + 0 + 140 = 670. Product 101 stands on two lines so that the return of stock has to
    // add them up.
    const QJsonArray items{BillsRig::item(101, 2, 265), BillsRig::item(101, 1, 0, true, 0), BillsRig::item(102, 1, 140)};
    const PendingBill bill = rig.keepRefused(QStringLiteral("Unknown product 999."), BillsRig::sale(items, 670));
    const PendingBill waiting = rig.keep(100);
    // Read after both bills were kept, so these are the levels with their stock already taken. The
    // sums below rest on that.
    const double tea = rig.stockOf(101), small = rig.stockOf(102);
    BillsScreen screen(rig.app.get(), nullptr);
    QSignalSpy asked(&screen, &BillsScreen::askRemove);

    // A waiting bill may still reach the store: it is never removed.
    QVERIFY(!QCoro::waitFor(screen.removePending(waiting.uid)));
    // No question either: the waiting bill is turned down before the user is asked.
    QCOMPARE(asked.size(), 0);

    // removePending() waits for removeAnswered() after it has sent askRemove, so something must
    // answer or the wait would not end. This stands in for the dialog's "no".
    connect(&screen, &BillsScreen::askRemove, &screen, [&screen] { screen.removeAnswered(false); });
    QVERIFY(!QCoro::waitFor(screen.removePending(bill.uid)));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(rig.queue.forScope(rig.session.scope()).size(), 2);
    QCOMPARE(rig.stockOf(101), tea);

    // The "no" handler has to go first, or it would answer before the new one. Only connections to
    // the screen itself are cut; the spy keeps counting, which is why the count reaches 2 further
    // down.
    disconnect(&screen, &BillsScreen::askRemove, &screen, nullptr);
    connect(&screen, &BillsScreen::askRemove, &screen, [&screen] { screen.removeAnswered(true); });
    QVERIFY(QCoro::waitFor(screen.removePending(bill.uid)));
    // Two sold and one free make three: the gift had left the shelf as well.
    QCOMPARE(rig.stockOf(101), tea + 3);
    QCOMPARE(rig.stockOf(102), small + 1);
    const auto left = rig.queue.forScope(rig.session.scope());
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().uid, waiting.uid);
    // Looks at the rows written on the device, not at the queue in memory. A bill gone only from
    // memory would be back after a restart.
    QByteArray stored;
    for (const auto& [key, text] : rig.device.prefs.utf8WithPrefix(BillQueue::kRowPrefix))
      stored += text;
    QVERIFY(!stored.contains(bill.uid.toUtf8()));
    QVERIFY(stored.contains(waiting.uid.toUtf8()));
    // Gone: a second remove neither asks nor gives the stock back again.
    QVERIFY(!QCoro::waitFor(screen.removePending(bill.uid)));
    // Still 2, one for the "no" and one for the "yes". Returning the stock a second time would put
    // goods on the books that the shop does not have.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(rig.stockOf(101), tea + 3);
  }

  // The provisional receipt of a queued bill names its lines from the catalogue.
  void provisionalReceipt() {
    BillsRig rig(QStringLiteral("ravi"), utc("2024-03-05T18:40:00Z"));
    // A product with an id and nothing else, to tell "known but without a name" from "not in the
    // catalogue".
    const Product unnamed(QJsonObject{{QStringLiteral("id"), 555}});
    rig.catalog.upsert(unnamed);
    // 2 × 265 + 10 + 5 = 545, the total given to the bill below.
    const QJsonArray items{BillsRig::item(101, 2, 265), BillsRig::item(555, 1, 10), BillsRig::item(99999, 1, 5)};
    const PendingBill bill = rig.keep(545, BillsRig::sale(items, 545));

    const QJsonObject names = bills_screen::lineNames(bill.payload, &rig.catalog);
    QCOMPARE(names.value(QStringLiteral("101")).toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("Tata Tea Gold 500g"));
    // The product was found, so its empty name is passed on as it is. The "#" form with the id is
    // kept for products the catalogue does not know, like 99999.
    QCOMPARE(names.value(QStringLiteral("555")).toObject().value(QStringLiteral("name")).toString(), QString());
    QCOMPARE(names.value(QStringLiteral("99999")).toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("#99999"));

    const QJsonObject receiptBill = bills_screen::pendingReceipt(bill, &rig.catalog);
    QCOMPARE(receiptBill.value(QStringLiteral("total")).toDouble(), 545.0);
    // The receipt made on the phone carries no tax amount of its own; it stands at 0.
    QCOMPARE(receiptBill.value(QStringLiteral("tax")).toDouble(), 0.0);
    // The moment the bill was kept, in UTC with milliseconds, not the moment of printing.
    QCOMPARE(receiptBill.value(QStringLiteral("at")).toString(), QStringLiteral("2024-03-05T18:40:00.000Z"));
    QCOMPARE(receiptBill.value(QStringLiteral("lines")).toArray().at(2).toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("#99999"));

    // "Print" hands it to the print dialog under the bill's reference.
    BillsScreen screen(rig.app.get(), nullptr);
    // The bill is looked up by its uid in the queue. It has no number from the store yet, so the
    // print job is named after the short reference.
    QCoro::waitFor(screen.printPending(bill.uid));
    QCOMPARE(rig.printing.calls.size(), 1);
    QCOMPARE(rig.printing.calls.first().jobName, bill.shortRef());
  }

  // Pull to refresh sends the waiting bills first, so the new bill is in the list.
  void pullToRefresh() {
    BillsRig rig;
    // Keeps the first load from succeeding, so that the screen starts with an error text which the
    // refresh must clear.
    rig.backend.setRefuseConnections(true);
    BillsScreen screen(rig.app.get(), nullptr);
    waitLoaded(screen);
    rig.keep(265);
    rig.backend.setRefuseConnections(false);
    // Empties the request log so that the first entry below is the first request of the refresh,
    // not one left from the failed load.
    rig.backend.clearLog();

    QCoro::waitFor(screen.refresh());
    QVERIFY(rig.queue.forScope(rig.session.scope()).isEmpty());
    // The sale has to be posted before the day is asked for. The other way round the list would
    // come back without 4101 and the bill would be in neither place on screen.
    QCOMPARE(rig.backend.requests().first().path, BillsRig::kSalePath);
    QCOMPARE(screen.errorText(), QString());
    QVERIFY(titles(screen).contains(QStringLiteral("4101")));
  }

  // The openers reload the day when a return screen closes.
  void reloadsWhenAReturnScreenCloses() {
    BillsRig rig;
    BillsScreen screen(rig.app.get(), nullptr);
    waitLoaded(screen);
    // The query is kept as it was sent, so the check below shows that the reload asks for the same
    // day and does not jump.
    const QByteArray day = rig.salesRequests().last().rawQuery;
    screen.returnScreenClosed();
    waitLoaded(screen);
    QCOMPARE(rig.salesRequests().size(), 2);
    QCOMPARE(rig.salesRequests().last().rawQuery, day);
  }

  // ---- the bill view

  void billView_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("meta");
    QTest::addColumn<QString>("creditTitle");
    QTest::addColumn<QString>("reason");
    // "-" marks a bill without a customer, for which the name is not compared at all.
    QTest::addColumn<QString>("customer");  // "-": none
    QTest::addColumn<bool>("canReturn");
    // 520 + 296 = 816, and the payments 500 + 316 make the same. The GST is already inside the
    // total and is not added, and the card payment of 0 gets no row.
    QTest::newRow("cash and UPI, card at 0")
        << qint64(80005) << "4098"
        << QStringList{"Red Label Tea 1kg | 1 × ₹520.00 | ₹520.00",
                       "Fortune Sunlite Refined Sunflower Oil 1L | 2 × ₹148.00 | ₹296.00"}
        << QStringList{"incl. GST=₹38.86", "Total=₹816.00!", "Cash=₹500.00", "UPI=₹316.00"} << "09:15 · Ravi Kulkarni"
        << "" << "" << "-" << true;
    // 430 - 10 = 420. The gift keeps its line at ₹0.00 with a mark in front, and the discount row
    // appears only for bills that have one.
    QTest::newRow("discount and a gift")
        << qint64(80004) << "4097"
        << QStringList{"India Gate Basmati Rice Classic 1kg | 2 × ₹215.00 | ₹430.00",
                       "🎁 Tata Tea Gold 250g | 1 × ₹0.00 | ₹0.00"}
        << QStringList{"Discount=-₹10.00", "incl. GST=₹20.00", "Total=₹420.00!", "Card=₹420.00"}
        << "18:40 · Asha Patil" << "" << "" << "-" << true;
    // A credit note says "Refund" where a sale says "Total", names the bill it returns and cannot
    // be returned again.
    QTest::newRow("credit note")
        << qint64(80006) << "CN-18" << QStringList{"India Gate Basmati Rice Classic 1kg | 1 × ₹215.00 | ₹215.00"}
        << QStringList{"incl. GST=₹10.24", "Refund=₹215.00!", "Cash=₹215.00"} << "10:30 · Asha Patil"
        << "Credit note — return of bill 4097" << "Reason: Packet torn" << "-" << false;
    // 100 + 145 = 245: the part on credit is listed like a payment, so the rows still add up to
    // the total.
    QTest::newRow("loose quantity, customer on credit")
        << qint64(80003) << "4096" << QStringList{"Aashirvaad Shudh Chakki Atta 5kg | 1 × ₹245.00 | ₹245.00"}
        << QStringList{"incl. GST=₹0.00", "Total=₹245.00!", "Cash=₹100.00", "Credit (udhaar)=₹145.00"}
        << "11:20 · Ravi Kulkarni" << "" << "" << "Sunita Deshmukh" << true;
    // 1.5 × 132 = 198. A fraction is written out, while whole quantities in the other rows show no
    // decimals.
    QTest::newRow("1.5 kg") << qint64(80002) << "4089" << QStringList{"Moong Dal Chilka Loose | 1.5 × ₹132.00 | ₹198.00"}
                            << QStringList{"incl. GST=₹0.00", "Total=₹198.00!", "UPI=₹198.00"} << "00:15 · Asha Patil"
                            << "" << "" << "-" << true;
    // The bill is the JSON in the test below. Its numbers come partly as text and still count (2 ×
    // 58 = 116), an unknown pay key is shown under its own name, and 00:00Z reads 05:30. Missing
    // parts leave blanks: no cashier after the dot, no bill number after "return of bill".
    QTest::newRow("other pay key, text numbers, credit note without reason")
        << qint64(80900) << "CN-19" << QStringList{"Amul Butter 100g | 2 × ₹58.00 | ₹116.00"}
        << QStringList{"incl. GST=₹0.00", "Refund=₹116.00!", "Cash=₹16.00", "wallet=₹100.00"} << "05:30 · "
        << "Credit note — return of bill " << "" << "-" << false;
  }
  void billView() {
    QFETCH(qint64, id);
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    QFETCH(QString, meta);
    QFETCH(QString, creditTitle);
    QFETCH(QString, reason);
    QFETCH(QString, customer);
    QFETCH(bool, canReturn);
    BillsRig rig;
    // Added to the backend in every run, though only the CN-19 row opens it. It must be there
    // before the view is made, as the view asks for its bill at once.
    rig.addHistoryBill(QJsonDocument::fromJson(R"({"id": 80900, "bill_no": "CN-19", "at": "2024-03-05T00:00:00Z",
        "is_return": true, "reason": "", "lines": [{"name": "Amul Butter 100g", "qty": "2", "price": "58", "total": "116"}],
        "tax": "0", "total": "116", "pay": {"wallet": 100, "cash": "16", "upi": 0}})").object());

    BillView view(id, rig.app.get());
    // Until the answer is in, the title is the plain word "Bill"; nothing has run the event loop
    // yet at this point.
    QCOMPARE(view.title(), QStringLiteral("Bill"));
    waitLoaded(view);
    // On failure this prints the view's own error text, which says more than a bare false.
    QVERIFY2(view.loaded(), qPrintable(view.errorText()));
    QCOMPARE(rig.backend.requests().last().path, QStringLiteral("/api/v1/store/bill/") + QString::number(id));
    QCOMPARE(view.title(), title);
    QCOMPARE(lineRows(view), lines);
    QCOMPARE(kvRows(view), rows);
    QCOMPARE(view.metaLine(), meta);
    QCOMPARE(view.creditTitle(), creditTitle);
    QCOMPARE(view.reasonLine(), reason);
    QCOMPARE(view.hasCustomer(), customer != QLatin1String("-"));
    // The name means something only when there is a customer, so hasCustomer() is checked first.
    if (view.hasCustomer())
      QCOMPARE(view.customerName(), customer);
    QCOMPARE(view.canReturn(), canReturn);
    QCOMPARE(view.billNo(), title);
  }

  void billViewFailures_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown id") << "ravi" << qint64(424242) << "" << "No such bill.";
    // Same text as for an id that does not exist, so the user cannot tell from it that another
    // store has such a bill.
    QTest::newRow("another store's bill") << "ravi" << qint64(80101) << "" << "No such bill.";
    QTest::newRow("no till right") << "sunil" << qint64(80005) << "" << "You do not have access to this.";
    QTest::newRow("no answer") << "ravi" << qint64(80005) << "down" << kNoAnswer;
    // The status is 200, but "bill" holds a text instead of an object. The view takes this as no
    // answer and does not show an empty bill.
    QTest::newRow("answer without a bill") << "ravi" << qint64(80005) << "empty" << kNoAnswer;
  }
  void billViewFailures() {
    QFETCH(QString, user);
    QFETCH(qint64, id);
    QFETCH(QString, fault);
    QFETCH(QString, error);
    BillsRig rig(user);
    if (fault == QLatin1String("down"))
      rig.backend.setRefuseConnections(true);
    else if (fault == QLatin1String("empty"))
      rig.backend.setFault(QStringLiteral("/api/v1/store/bill/80005"),
                           BackendFault::answer(200, QJsonObject{{QStringLiteral("bill"), QStringLiteral("gone")}}));
    BillView view(id, rig.app.get());
    waitLoaded(view);
    QVERIFY(!view.loaded());
    QCOMPARE(view.errorText(), error);
    // After a failure the view looks as it did before loading: plain title, no rows and no return,
    // which would need a bill to act on.
    QCOMPARE(view.title(), QStringLiteral("Bill"));
    QVERIFY(view.rows().isEmpty());
    QVERIFY(!view.canReturn());
  }

  // The receipt actions act on the loaded bill: print, share, and the shop's print
  // station for a bill the store made.
  void billViewActions() {
    BillsRig rig;
    // The bill goes through the queue to the store first, since the shop's print station works
    // with a bill id that only the store can give.
    const PendingBill kept = rig.keep(265);
    const SendResult sent = QCoro::waitFor(rig.queue.send(&rig.api, kept));
    // Must come before the next line: a failed QCOMPARE leaves the test here, so the bill is read
    // only from a send that went through.
    QCOMPARE(int(sent.outcome), int(SendOutcome::sent));
    // toInteger() reads the id as a 64-bit whole number without a detour through a double.
    const qint64 id = sent.bill->value(QStringLiteral("id")).toInteger();

    BillView view(id, rig.app.get());
    waitLoaded(view);
    QCOMPARE(view.title(), QStringLiteral("4101"));
    QCOMPARE(lineRows(view), QStringList{QStringLiteral("Tata Tea Gold 500g | 1 × ₹265.00 | ₹265.00")});
    SnackLog snacks;
    // The call returns before the store has answered, so the snack is waited for. Only after that
    // is the backend's list of jobs looked at.
    view.printAtShop();
    QTRY_COMPARE(snacks.texts(), QStringList{QStringLiteral("Sent to the shop printer")});
    const QJsonArray jobs = rig.backend.data(QStringLiteral("print_station")).value(QStringLiteral("jobs")).toArray();
    QCOMPARE(jobs.size(), 1);
    // The station gets the bill's id, not a finished receipt.
    QCOMPARE(jobs.first().toObject().value(QStringLiteral("bill_id")).toInteger(), id);

    view.printReceipt();
    QTRY_COMPARE(rig.printing.calls.size(), 1);
    // A bill from the store prints under its number; a queued one, in provisionalReceipt, goes by
    // its short reference. The shared PDF takes its file name from the number too.
    QCOMPARE(rig.printing.calls.first().jobName, QStringLiteral("4101"));
    view.shareReceipt();
    QTRY_COMPARE(rig.share.paths.size(), 1);
    QVERIFY(rig.share.paths.first().endsWith(QStringLiteral("/4101.pdf")));
  }

  // A view closed before its answer arrives drops it.
  void billViewClosedEarly() {
    BillsRig rig;
    rig.backend.setFault(QStringLiteral("/api/v1/store/bill/80005"), BackendFault::delay(150));
    // On the heap so that the test picks the moment it dies: right after the constructor has asked
    // for the bill and well before the 150 ms are over.
    auto* view = new BillView(80005, rig.app.get());
    delete view;
    QTest::qWait(300);  // the answer arrives for a view that is gone
    // The request did go out, and only once. Getting this far without a crash shows that the
    // answer did not touch the deleted view.
    QCOMPARE(rig.backend.requests().size(), 1);
  }
};

// Supplies main() with an application object, whose event loop the waits above rely on. The moc
// file is included below because a class with Q_OBJECT is declared in this .cpp and not in a
// header.
QTEST_MAIN(TestBillsScreen)
#include "test_bills_screen.moc"
