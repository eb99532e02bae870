// The Today dashboard without a window, against the HTTPS test backend: the panels'
// texts, the comparison with yesterday, the alert rows, the team card beside it,
// the screens it opens and its failures.
#include "i18n/i18n.h"
#include "screens/owner/today_screen.h"
#include "support/test_support.h"
#include "today_rig.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString kDashboard = QStringLiteral("/api/v1/store/dashboard");
const QString kCheckins = QStringLiteral("/api/v1/store/staff/checkins");

// Finds a row by its key, so the checks don't depend on the order of rows. An unknown key gives an
// empty map, whose values read as 0, false or empty text.
QVariantMap row(const QVariantList& rows, const QString& key) {
  for (const QVariant& r : rows)
    if (r.toMap().value(QStringLiteral("key")).toString() == key)
      return r.toMap();
  return {};
}

// Sets a value deep inside a JSON object, making the objects on the way.
void setIn(QJsonObject& root, QStringList path, const QJsonValue& value) {
  // Takes one name off the path at each level, so the path must hold at least one. For stores,
  // s12, today, total it goes down through three objects and writes the value under "total".
  const QString head = path.takeFirst();
  if (path.isEmpty()) {
    root.insert(head, value);
    return;
  }
  // This is a copy, and a missing or non-object value reads as an empty object. The changed copy
  // therefore has to be inserted again below, or the new value would be lost.
  QJsonObject inner = root.value(head).toObject();
  setIn(inner, path, value);
  root.insert(head, inner);
}

// Waits for the dashboard figures. The team card loads separately, so tests that need it also wait
// for hasTeam().
void loaded(TodayScreen& screen) { QVERIFY(QTest::qWaitFor([&] { return !screen.loading(); }, 5000)); }

}  // namespace

// Checks TodayScreen through its properties, with no view. The name given to TodayRig picks who is
// signed in: the default user has a busy shop, "meena" a day without sales, and "ravi" is refused
// the figures. Tests with odd figures replace the whole dashboard answer through setFault with
// status 200; the tests of late answers edit the backend's data between two loads.
class TestToday : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { test_support::registerQml(); }
  void init() { i18n::appLang().set(QStringLiteral("en")); }

  void figures() {
    TodayRig rig;
    TodayScreen screen(rig.app.get(), nullptr);
    // The screen counts as loading from its construction, before any request, so it doesn't first
    // pass for an empty day.
    QVERIFY(screen.loading());
    screen.reload();
    loaded(screen);
    QVERIFY(screen.error() == std::nullopt);
    QCOMPARE(screen.totalText(), QString::fromUtf8("₹1,500.00"));
    // 1,500 over 42 bills is 35.714, shown to two decimals; the rise on the next line is 500 on
    // 1,000, or +50%.
    QCOMPARE(screen.billsLine(), QString::fromUtf8("42 bills · average ₹35.71"));
    QCOMPARE(screen.yesterdayLine(), QString::fromUtf8("Yesterday: ₹1,000.00  (+50%)"));
    QVERIFY(screen.upOnYesterday());
    QCOMPARE(screen.refundsLine(), QString::fromUtf8("Returns: 2 · refunded ₹180.00"));

    // "wallet" counts in the sum: the four bars fall short of full.
    const QVariantList pay = screen.payRows();
    // Four kinds of payment are listed, but each share is a part of the whole sum: UPI is 700 of
    // 1,500. The four add up to 1,450, and the missing 50 is the wallet money, which has no bar.
    QCOMPARE(pay.size(), 4);
    QStringList labels;
    double shares = 0;
    for (const QVariant& r : pay) {
      labels << r.toMap().value("label").toString();
      shares += r.toMap().value("share").toDouble();
    }
    QCOMPARE(labels.join('|'), QStringLiteral("Cash|UPI|Card|Credit (udhaar)"));
    QCOMPARE(row(pay, "upi").value("share").toDouble(), 0.7 / 1.5);
    QCOMPARE(row(pay, "cash").value("amountText").toString(), QString::fromUtf8("₹600"));
    QCOMPARE(shares, 1450.0 / 1500.0);

    const QVariantList alerts = screen.alerts();
    QCOMPARE(alerts.size(), 7);
    QCOMPARE(row(alerts, "held_messages").value("count").toLongLong(), 3);
    QVERIFY(row(alerts, "held_messages").value("active").toBool());
    QCOMPARE(row(alerts, "held_messages").value("tone").toString(), QStringLiteral("amber"));
    // Fractions are cut off, not rounded: 2.7 counts as 2. A row is active by its whole count, so
    // 0.5 becomes 0 and leaves the row inactive.
    QCOMPARE(row(alerts, "low_stock").value("count").toLongLong(), 2);  // 2.7
    QVERIFY(!row(alerts, "refill_tasks").value("active").toBool());   // 0.5
    QCOMPARE(row(alerts, "refill_tasks").value("count").toLongLong(), 0);
    QVERIFY(!row(alerts, "returns_waiting").value("active").toBool());

    // The highest day is 92 high, a day without sales 2.
    const QVariantList week = screen.weekBars();
    QCOMPARE(week.size(), 7);
    QCOMPARE(week.at(1).toMap().value("height").toDouble(), 92.0);
    QCOMPARE(week.at(2).toMap().value("height").toDouble(), 2.0);
    // Bars scale to 90 for the best day, here 1,800, on top of a base of 2. So 900 gives 45 + 2 =
    // 47, the best day 92 and a day without sales 2.
    QCOMPARE(week.at(0).toMap().value("height").toDouble(), 900.0 * 90 / 1800 + 2);
    // The label is the day of the month: seven days ending on the 17th start on the 11th.
    QCOMPARE(week.at(0).toMap().value("label").toString(), QStringLiteral("11"));

    QCOMPARE(screen.top().at(0).toMap().value("detail").toString(), QStringLiteral("18 sold"));
    QCOMPARE(screen.top().at(0).toMap().value("amountText").toString(), QString::fromUtf8("₹486"));
    QCOMPARE(screen.low().at(0).toMap().value("stockText").toString(), QStringLiteral("3 (+12 back)"));
    QCOMPARE(screen.low().at(1).toMap().value("stockText").toString(), QStringLiteral("1"));

    // The team card: the first four of six people, asked without a day.
    QTRY_VERIFY(screen.hasTeam());
    // One reload asks for the dashboard and the check-ins once each. The check-in request has no
    // query, so the server decides which day is today.
    QCOMPARE(rig.requests("GET", kCheckins).size(), 1);
    QVERIFY(rig.requests("GET", kCheckins).first().rawQuery.isEmpty());
    const QVariantMap team = screen.teamCard();
    QCOMPARE(team.value("summary").toString(), QString::fromUtf8("Checked in: 6 · Still in: 4"));
    // Someone who has checked out gets both times, the others just their arrival. The summary
    // above still counts all six people.
    QCOMPARE(team.value("lines").toStringList(),
             QStringList({QString::fromUtf8("Asha · 09:12–18:05"), QString::fromUtf8("Ravi · 09:30"),
                          QString::fromUtf8("Sunil · 10:02"), QString::fromUtf8("Pooja · 10:15")}));
    QCOMPARE(team.value("seeAll").toString(), QString::fromUtf8("See all ›"));
  }

  void quietDay() {
    TodayRig rig(QStringLiteral("meena"));
    TodayScreen screen(rig.app.get(), nullptr);
    screen.reload();
    loaded(screen);
    // With nothing sold yesterday there is no base for a percentage, so the line stops after the
    // amount.
    QCOMPARE(screen.yesterdayLine(), QString::fromUtf8("Yesterday: ₹0.00"));
    // Equal days, here zero and zero, count as up.
    QVERIFY(screen.upOnYesterday());
    QVERIFY(screen.refundsLine().isEmpty());
    QVERIFY(screen.top().isEmpty());
    QVERIFY(screen.low().isEmpty());
    QVERIFY(screen.weekBars().isEmpty());
    for (const QVariant& r : screen.payRows()) {
      // A total of zero must give shares of 0 and not the result of dividing zero by zero.
      QCOMPARE(r.toMap().value("share").toDouble(), 0.0);
      QCOMPARE(r.toMap().value("amountText").toString(), QString::fromUtf8("₹0"));
    }
    for (const QVariant& r : screen.alerts())
      QVERIFY(!r.toMap().value("active").toBool());
    // An answer with nobody in it still makes a team card, one with a text in place of names; a
    // failed load makes none.
    QTRY_VERIFY(screen.hasTeam());
    QCOMPARE(screen.teamCard().value("empty").toString(), QStringLiteral("Nobody has checked in on this day."));
  }

  void percent_data() {
    QTest::addColumn<double>("today");
    QTest::addColumn<double>("yesterday");
    QTest::addColumn<QString>("expected");
    QTest::newRow("up half") << 1500.0 << 1000.0 << "+50";
    QTest::newRow("down a fifth") << 800.0 << 1000.0 << "-20";
    QTest::newRow("equal") << 1000.0 << 1000.0 << "+0";
    // The sign comes from the figures before rounding: 996 against 1,000 is -0.4%, which rounds to
    // 0 but still shows as a fall.
    QTest::newRow("small fall keeps its sign") << 996.0 << 1000.0 << "-0";
    // Exactly -0.5% goes to -1, and +0.5% in the next row to +1, so rises and falls round alike.
    QTest::newRow("half away from zero, down") << 995.0 << 1000.0 << "-1";
    QTest::newRow("half away from zero, up") << 1005.0 << 1000.0 << "+1";
  }
  void percent() {
    QFETCH(double, today);
    QFETCH(double, yesterday);
    QFETCH(QString, expected);
    QCOMPARE(TodayScreen::percentText(today, yesterday), expected);
  }

  // An error answer and no answer; older figures stay; the team card stays away.
  void failures() {
    TodayRig rig;
    rig.backend.setFault(kCheckins, BackendFault::answer(500, QJsonObject{{"error", "Team is down"}}));
    TodayScreen screen(rig.app.get(), nullptr);
    screen.reload();
    loaded(screen);
    QVERIFY(screen.hasData());
    // loaded() has waited just for the dashboard. The pause gives the failed team answer time to
    // arrive before the checks that it brings no card and no error text.
    QTest::qWait(50);
    QVERIFY(!screen.hasTeam());
    QVERIFY(screen.errorText().isEmpty());

    rig.backend.setFault(kDashboard, BackendFault::answer(500, QJsonObject{{"error", "Figures are late"}}));
    screen.reload();
    // Waits for the text itself, as the earlier figures are already in place and say nothing about
    // this second load.
    QTRY_COMPARE(screen.errorText(), QStringLiteral("Figures are late"));
    QVERIFY(screen.hasData());
    QCOMPARE(screen.totalText(), QString::fromUtf8("₹1,500.00"));

    // The faults go first, so that the next message comes from the refused connection and not from
    // an error answer.
    rig.backend.clearFaults();
    rig.backend.setRefuseConnections(true);
    screen.reload();
    QTRY_COMPARE(screen.errorText(), QString::fromUtf8("Offline — today's figures show when the phone is online."));
    rig.backend.setRefuseConnections(false);
    screen.reload();
    // A load that succeeds clears the error left by the one before.
    QTRY_VERIFY(screen.errorText().isEmpty());
  }

  // A refusal must end the loading state as well: loaded() would otherwise time out. No figures
  // were loaded before it, so the screen has an error and no data.
  void staffRefused() {
    TodayRig rig(QStringLiteral("ravi"));
    TodayScreen screen(rig.app.get(), nullptr);
    screen.reload();
    loaded(screen);
    QVERIFY(!screen.hasData());
    QVERIFY(!screen.errorText().isEmpty());
  }

  // A day of net refunds stands as a day without sales (never below the base line)
  // and keeps its amount.
  void weekBarsNeverNegative() {
    TodayRig rig;
    const QJsonArray week{QJsonObject{{"day", "2026-12-15"}, {"total", 1000}},
                          QJsonObject{{"day", "2026-12-16"}, {"total", -500}},
                          QJsonObject{{"day", "2026-12-17"}, {"total", "-1e300"}}};
    // The answer holds nothing but the week, so the other parts of the dashboard are missing in
    // this load.
    rig.backend.setFault(kDashboard, BackendFault::answer(200, QJsonObject{{"week", week}}), 1);
    TodayScreen screen(rig.app.get(), nullptr);
    // Waiting on load() itself returns when this load has ended, without watching loading().
    QCoro::waitFor(screen.load());
    const QVariantList bars = screen.weekBars();
    QCOMPARE(bars.size(), 3);
    QCOMPARE(bars.at(0).toMap().value("height").toDouble(), 92.0);
    // Unclamped, -500 against a best day of 1,000 would give -45 + 2 = -43. The third day does the
    // same with a huge amount sent as text.
    QCOMPARE(bars.at(1).toMap().value("height").toDouble(), 2.0);
    QCOMPARE(bars.at(2).toMap().value("height").toDouble(), 2.0);
    QCOMPARE(bars.at(1).toMap().value("label").toString(), QStringLiteral("16"));
    QCOMPARE(bars.at(1).toMap().value("valueText").toString(), QString::fromUtf8("-₹500"));
    QCOMPARE(bars.at(0).toMap().value("valueText").toString(), QString::fromUtf8("₹1,000"));

    // Every day below zero: all on the base line.
    const QJsonArray refunds{QJsonObject{{"day", "2026-12-16"}, {"total", -20}}};
    rig.backend.setFault(kDashboard, BackendFault::answer(200, QJsonObject{{"week", refunds}}), 1);
    QCoro::waitFor(screen.load());
    // No day here is above zero to scale by, yet the height must still come out as the base of 2.
    QCOMPARE(screen.weekBars().at(0).toMap().value("height").toDouble(), 2.0);
  }

  // Alert counts are whole numbers in range; one past any count reads as none.
  void alertCountsInRange() {
    TodayRig rig;
    // Both huge numbers lie far outside a 64-bit integer, where a plain conversion from double is
    // undefined. They read as 0, not as the largest or smallest count, while the text "2" reads as
    // a number.
    const QJsonObject alerts{{"held_messages", 1e300}, {"returns_waiting", "2"}, {"low_stock", -1e300}};
    rig.backend.setFault(kDashboard, BackendFault::answer(200, QJsonObject{{"alerts", alerts}}), 1);
    TodayScreen screen(rig.app.get(), nullptr);
    QCoro::waitFor(screen.load());
    QCOMPARE(row(screen.alerts(), "held_messages").value("count").toLongLong(), 0);
    QVERIFY(!row(screen.alerts(), "held_messages").value("active").toBool());
    QCOMPARE(row(screen.alerts(), "low_stock").value("count").toLongLong(), 0);
    QCOMPARE(row(screen.alerts(), "returns_waiting").value("count").toLongLong(), 2);
    QVERIFY(row(screen.alerts(), "returns_waiting").value("active").toBool());
  }

  // A dashboard load that ends after a newer one does not overwrite it.
  void lateDashboardDropped() {
    TodayRig rig;
    TodayScreen screen(rig.app.get(), nullptr);
    // The delay is for one request, so the second load overtakes the first.
    rig.backend.setFault(kDashboard, BackendFault::delay(400), 1);
    auto first = screen.load();  // today's total 1,500, answered late
    // The first request must reach the backend before the data changes and the second load starts;
    // otherwise the delay could fall on the wrong request.
    QTRY_COMPARE(rig.requests("GET", kDashboard).size(), 1);
    setIn(rig.backend.data(QStringLiteral("dashboard")), {"stores", "s12", "today", "total"}, 2500);
    QCoro::waitFor(screen.load());
    QCOMPARE(screen.totalText(), QString::fromUtf8("₹2,500.00"));
    // Lets the late answer arrive, then checks that the total is still the newer one. The task is
    // moved because it can't be copied.
    QCoro::waitFor(std::move(first));
    QCOMPARE(screen.totalText(), QString::fromUtf8("₹2,500.00"));
  }

  // The same for the team's check-ins beside it.
  void lateTeamDropped() {
    TodayRig rig;
    TodayScreen screen(rig.app.get(), nullptr);
    rig.backend.setFault(kCheckins, BackendFault::delay(400), 1);
    auto first = screen.loadTeam();  // six people, answered late
    QTRY_COMPARE(rig.requests("GET", kCheckins).size(), 1);
    // Moves the backend's idea of today back a day, so the second answer differs from the first.
    setIn(rig.backend.data(QStringLiteral("dashboard")), {"checkins", "s12", "today_is"}, "2026-12-16");
    QCoro::waitFor(screen.loadTeam());
    const QString newer = screen.teamCard().value("summary").toString();
    QVERIFY(!newer.isEmpty());
    // If both answers had the same summary, the last comparison could not tell which of them won.
    QVERIFY(newer != QString::fromUtf8("Checked in: 6 · Still in: 4"));
    QCoro::waitFor(std::move(first));
    QCOMPARE(screen.teamCard().value("summary").toString(), newer);
  }

  // Active rows with a screen open it; a closed screen reloads; the till button asks for "till".
  void opening() {
    TodayRig rig;
    TodayScreen screen(rig.app.get(), nullptr);
    screen.reload();
    loaded(screen);
    // Records each request to open a screen, in order, so the list below also shows which calls
    // asked for nothing.
    QSignalSpy opened(&screen, &TodayScreen::openScreen);
    screen.openAlert(QStringLiteral("held_messages"));
    screen.openAlert(QStringLiteral("returns_waiting"));  // 0 waiting
    screen.openAlert(QStringLiteral("low_stock"));        // opens nothing
    screen.openTeam();
    // The held row (3 waiting) and the team card open their screens.
    QStringList got;
    for (const QList<QVariant>& call : opened)
      got << call.at(0).toString();
    QCOMPARE(got, (QStringList{QStringLiteral("held"), QStringLiteral("team")}));
    QCOMPARE(row(screen.alerts(), "held_messages").value("opens").toString(), QStringLiteral("held"));
    // The row names its screen even with nothing waiting, so it is the inactive state that stops
    // openAlert here. The low stock row is the opposite case: active, but without a screen.
    QCOMPARE(row(screen.alerts(), "returns_waiting").value("opens").toString(), QStringLiteral("return-requests"));

    // Taken before the close, because the reload above has already asked for the dashboard.
    const qsizetype before = rig.requests("GET", kDashboard).size();
    screen.screenClosed();
    QTRY_COMPARE(rig.requests("GET", kDashboard).size(), before + 1);

    QStringList asked;
    // openTill reports in two ways, through this callback and through the tabRequested signal, and
    // each must come exactly once.
    screen.onTab = [&asked](const QString& key) { asked << key; };
    QSignalSpy tab(&screen, &TodayScreen::tabRequested);
    screen.openTill();
    QCOMPARE(asked, QStringList{QStringLiteral("till")});
    QCOMPARE(tab.size(), 1);
  }
};

QTEST_MAIN(TestToday)
#include "test_today.moc"
