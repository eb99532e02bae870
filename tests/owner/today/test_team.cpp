// Team attendance without a window, against the HTTPS test backend: the India-time
// day, stepping and picking days, the person cards, and overlapping loads.
#include "i18n/i18n.h"
#include "screens/owner/team_screen.h"
#include "today_rig.h"
#include "../../staff/me/me_fakes.h"
#include "platform/url_opener.h"
#include "ui/ask_dialogs.h"

#include <QTest>

namespace {

const QString kCheckins = QStringLiteral("/api/v1/store/staff/checkins");

// Runs the event loop until the screen stops loading, for at most 5 seconds. It must return void
// because QVERIFY leaves the function with a bare return. That return leaves just this helper: on
// a timeout the test is marked as failed, but its remaining lines still run.
void loaded(TeamScreen& screen) { QVERIFY(QTest::qWaitFor([&] { return !screen.loading(); }, 5000)); }

// Reads the day from the query of the newest recorded GET, so a check sees what was really sent
// and not just what the screen shows. The text is empty both when nothing was asked and when the
// request named no day.
QString lastDay(const TodayRig& rig) {
  const auto asked = rig.requests(QStringLiteral("GET"), kCheckins);
  return asked.isEmpty() ? QString() : asked.last().queryValue(QStringLiteral("day"));
}

// Text that doesn't parse gives an empty object and no error, so a typing slip in a row shows up
// as a card with missing values.
QJsonObject person(const char* json) { return QJsonDocument::fromJson(json).object(); }

}  // namespace

// Drives TeamScreen directly, with no QML. Tests that load data build a TodayRig, start a load by
// reload, shift or pickDay, wait with loaded, then compare both the day sent to the backend and
// the texts on the screen. In the rig, today is 17 December 2026. The date, map and card tests run
// from data tables and need no backend.
class TestTeam : public QObject {
  Q_OBJECT

private slots:
  // The expected texts below are English, so the language is set before each test.
  void init() { i18n::appLang().set(QStringLiteral("en")); }
  // The presenter is global and one of them captures a local variable by reference. Clearing it
  // here also covers a test that a failed check ends early.
  void cleanup() { ask::setPresenter({}); }

  // India is 5 hours 30 minutes ahead of UTC, so its day changes at 18:30 UTC: 18:29 is 23:59 in
  // India, still the 31st, and a minute later it is 1 January there. The last two rows sit on
  // either side of that edge.
  void dates_data() {
    QTest::addColumn<QDateTime>("utc");
    QTest::addColumn<QString>("day");
    QTest::newRow("morning") << QDateTime(QDate(2026, 12, 17), QTime(6, 30), Qt::UTC) << "2026-12-17";
    QTest::newRow("23:30 UTC is tomorrow in India") << QDateTime(QDate(2026, 12, 17), QTime(23, 30), Qt::UTC) << "2026-12-18";
    QTest::newRow("18:29 UTC is still today") << QDateTime(QDate(2026, 12, 31), QTime(18, 29), Qt::UTC) << "2026-12-31";
    QTest::newRow("18:30 UTC is the new year") << QDateTime(QDate(2026, 12, 31), QTime(18, 30), Qt::UTC) << "2027-01-01";
  }
  void dates() {
    QFETCH(QDateTime, utc);
    QFETCH(QString, day);
    FakeClock clock;
    // The fixed time makes the result independent of the machine's own clock and zone.
    clock.current = utc;
    QCOMPARE(team_screen::ymd(team_screen::istToday(&clock)), day);
    // Month and day are padded to two digits, the year is not: 987 stays three digits long.
    QCOMPARE(team_screen::ymd(QDate(987, 3, 5)), QStringLiteral("987-03-05"));
  }

  // Opens on today; one step back shows yesterday and enables "Next"; never past today.
  void steppingDays() {
    TodayRig rig;
    TeamScreen screen(rig.app.get(), nullptr);
    screen.reload();
    loaded(screen);
    QCOMPARE(lastDay(rig), QStringLiteral("2026-12-17"));
    QCOMPARE(screen.dayLabel(), QStringLiteral("Today"));
    QVERIFY(!screen.canNext());
    // Six came and four are still in, so two have checked out; people() lists all six, whichever
    // state they are in.
    QCOMPARE(screen.checkedInChip(), QStringLiteral("Checked in: 6"));
    QCOMPARE(screen.stillInChip(), QStringLiteral("Still in: 4"));
    QCOMPARE(screen.people().size(), 6);
    QCOMPARE(screen.notIn(), QStringList{QString::fromUtf8("Ganesh · 10")});

    screen.shift(-1);
    loaded(screen);
    QCOMPARE(lastDay(rig), QStringLiteral("2026-12-16"));
    QCOMPARE(screen.dayLabel(), QStringLiteral("2026-12-16"));
    QVERIFY(screen.canNext());
    QCOMPARE(screen.people().size(), 1);

    screen.shift(+1);
    loaded(screen);
    QCOMPARE(screen.dayLabel(), QStringLiteral("Today"));
    // Counted before the step past today, so the checks below can show that the refused step
    // neither moves the day nor sends a request.
    const qsizetype asked = rig.requests("GET", kCheckins).size();
    screen.shift(+1);
    QCOMPARE(screen.day(), QDate(2026, 12, 17));
    QCOMPARE(rig.requests("GET", kCheckins).size(), asked);
  }

  // Two quick steps back: the later day's answer wins whatever arrives last.
  void quickSteps() {
    TodayRig rig;
    TeamScreen screen(rig.app.get(), nullptr);
    screen.reload();
    loaded(screen);
    // Delays one answer by 400 ms. The first step back takes the delay and the second is answered
    // at once, so the answers arrive in the opposite order to the requests.
    rig.backend.setFault(kCheckins, BackendFault::delay(400), 1);
    screen.shift(-1);  // 2026-12-16, answered late
    screen.shift(-1);  // 2026-12-15
    loaded(screen);
    // Outlasts the 400 ms delay, so the late answer has had time to arrive before the checks. The
    // 16th has one person and the 15th none: had the late answer won, the chip would read 1.
    QTest::qWait(600);
    QCOMPARE(screen.day(), QDate(2026, 12, 15));
    QCOMPARE(screen.checkedInChip(), QStringLiteral("Checked in: 0"));
    QVERIFY(screen.people().isEmpty());
  }

  void pickingADay() {
    TodayRig rig;
    TeamScreen screen(rig.app.get(), nullptr);
    screen.reload();
    loaded(screen);
    QVariant range;
    // Stands in for the dialog: it notes the range offered by the picker, then accepts a day as
    // ISO text. If the dialog has no picker, range stays empty and the comparison below fails.
    ask::setPresenter([&range](QObject*, AskDialog* dialog) {
      QObject* picker = dialog->property("picker").value<QObject*>();
      if (picker)
        range = picker->property("firstDate").toDate().toString(Qt::ISODate) + QLatin1Char('|') +
                picker->property("lastDate").toDate().toString(Qt::ISODate);
      dialog->accept(QStringLiteral("2025-06-01"));
    });
    QCoro::waitFor(screen.pickDay());
    // The calendar ends on today, the same upper bound that shift keeps.
    QCOMPARE(range.toString(), QStringLiteral("2024-01-01|2026-12-17"));
    loaded(screen);
    QCOMPARE(lastDay(rig), QStringLiteral("2025-06-01"));
    QCOMPARE(screen.dayLabel(), QStringLiteral("2025-06-01"));

    // Cancelling must leave the day chosen before, not return to today.
    ask::setPresenter([](QObject*, AskDialog* dialog) { dialog->cancel(); });
    QCoro::waitFor(screen.pickDay());
    QCOMPARE(screen.day(), QDate(2025, 6, 1));
  }

  void failures() {
    TodayRig rig;
    TeamScreen screen(rig.app.get(), nullptr);
    // An error answer shows the server's own text. With connections refused there is no such text,
    // so the screen supplies its own.
    rig.backend.setFault(kCheckins, BackendFault::answer(500, QJsonObject{{"error", "Register closed"}}), 1);
    screen.reload();
    loaded(screen);
    QCOMPARE(screen.errorText(), QStringLiteral("Register closed"));
    rig.backend.setRefuseConnections(true);
    screen.shift(-1);
    QVERIFY(QTest::qWaitFor([&] { return !screen.loading(); }, 5000));
    QCOMPARE(screen.errorText(), QString::fromUtf8("Could not reach TALVEX — check your internet connection."));
    // Neither load of this new screen succeeded, so there is nothing to show.
    QVERIFY(!screen.hasData());
  }

  // Map buttons hand only http and https links to the URL opener.
  void openingMaps_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://maps.example/?q=18.52,73.85" << true;
    QTest::newRow("http") << "http://maps.example/?q=18.52,73.85" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://maps.example/x" << true;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("phone") << "tel:100" << false;
    // A web scheme alone is not enough: a link without a host is refused too.
    QTest::newRow("no host") << "https:///x" << false;
    QTest::newRow("empty") << "" << false;
    // Read as a browser reads it: a blank inside is encoded, not a reason to refuse.
    QTest::newRow("blank in the query") << "https://maps.example/?q=18.52, 73.85" << true;
    QTest::newRow("blank in the path") << "https://maps.example/place/Shop 4" << true;
    QTest::newRow("blanks around") << "  http://maps.example/x  " << true;
    QTest::newRow("script with a blank") << "javascript: alert(1)" << false;
    QTest::newRow("file with a blank") << "file:///etc/pass wd" << false;
  }
  void openingMaps() {
    QFETCH(QString, url);
    QFETCH(bool, opened);
    FakeUrlOpener opener;
    url_opener::setCurrent(&opener);
    // Opening a map needs neither a signed-in app nor a backend, so both pointers are null.
    TeamScreen screen(nullptr, nullptr);
    screen.openMap(url);
    // Reset before the checks: a failed QCOMPARE returns at once and would leave the global
    // pointer on a destroyed opener.
    url_opener::setCurrent(nullptr);
    QCOMPARE(opener.opened.size(), opened ? 1 : 0);
    if (opened)
      QCOMPARE(opener.opened.first(), QUrl(url.trimmed(), QUrl::TolerantMode));
  }

  // The maps column holds the expected button labels joined with "|", so "In ±12 m|Out" means two
  // buttons and an empty text means none.
  void personCards_data() {
    QTest::addColumn<QJsonObject>("person");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<QString>("times");
    QTest::addColumn<QString>("maps");
    QTest::addColumn<QString>("noLocation");
    // The accuracy goes into a label just where it was sent: in_acc is 12, while out_acc is absent
    // and leaves a plain "Out".
    QTest::newRow("checked out, both places")
        << person("{\"name\":\"Asha\",\"in\":\"09:12\",\"out\":\"18:05\",\"hours\":8.9,\"month_days\":14,\"in_map\":\"https://m/1\",\"in_acc\":12,\"out_map\":\"https://m/2\"}")
        << "blue" << QString::fromUtf8("In 09:12 · Out 18:05 · 8.9 hours") << QString::fromUtf8("In ±12 m|Out") << "";
    // An empty "out" counts the same as a missing one, and the line then ends in "Still in"
    // without hours.
    QTest::newRow("empty out is still in, only the check-in place")
        << person("{\"name\":\"Ravi\",\"in\":\"09:30\",\"out\":\"\",\"month_days\":12,\"in_map\":\"https://m/3\"}") << "green"
        << QString::fromUtf8("In 09:30 · Still in") << "In" << "";
    QTest::newRow("no place at all")
        << person("{\"name\":\"Sunil\",\"in\":\"10:02\",\"month_days\":9}") << "green" << QString::fromUtf8("In 10:02 · Still in")
        << "" << "No location";
    // Only web pages become map buttons: another scheme counts as no place.
    QTest::newRow("map links that are not web pages")
        << person("{\"name\":\"Pooja\",\"in\":\"10:15\",\"month_days\":3,\"in_map\":\"javascript:alert(1)\",\"out_map\":\"file:///etc/passwd\"}")
        << "green" << QString::fromUtf8("In 10:15 · Still in") << "" << "No location";
    // The accuracy may come as text: "8" reads as 8 metres. The phone link is dropped without
    // affecting the check-in button.
    QTest::newRow("plain http map, other side a phone number")
        << person("{\"name\":\"Ganesh\",\"in\":\"11:00\",\"month_days\":1,\"in_map\":\"http://maps.example/?q=1\",\"in_acc\":\"8\",\"out_map\":\"tel:100\"}")
        << "green" << QString::fromUtf8("In 11:00 · Still in") << QString::fromUtf8("In ±8 m") << "";
    QTest::newRow("a blank in the map link is still a place")
        << person("{\"name\":\"Meena\",\"in\":\"09:00\",\"month_days\":2,\"in_map\":\"https://maps.example/?q=18.52, 73.85\",\"in_acc\":5}")
        << "green" << QString::fromUtf8("In 09:00 · Still in") << QString::fromUtf8("In ±5 m") << "";
  }
  void personCards() {
    QFETCH(QJsonObject, person);
    QFETCH(QString, tone);
    QFETCH(QString, times);
    QFETCH(QString, maps);
    QFETCH(QString, noLocation);
    const QVariantMap card = team_screen::personCard(person);
    QCOMPARE(card.value("tone").toString(), tone);
    QCOMPARE(card.value("timesLine").toString(), times);
    QStringList labels;
    for (const QVariant& m : card.value("maps").toList())
      labels << m.toMap().value("label").toString();
    QCOMPARE(labels.join('|'), maps);
    QCOMPARE(card.value("noLocation").toString(), noLocation);
    // The check-in button comes first when there is one, so inLabel must be filled exactly when
    // the joined labels start with "In".
    QCOMPARE(card.value("inLabel").toString().isEmpty(), !maps.startsWith(QStringLiteral("In")));
    QCOMPARE(card.value("daysText").toString(), QStringLiteral("Days this month: ") + person.value("month_days").toVariant().toString());
  }
};

QTEST_MAIN(TestTeam)
#include "test_team.moc"
