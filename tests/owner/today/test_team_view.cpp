// Team check-ins offscreen against the HTTPS test backend, opened from the Today
// tab's team card: the day row and its bounds, the calendar's range, the chips,
// the person cards with their map buttons, and the reload of Today on the way back.
#include "../../staff/me/me_fakes.h"
#include "i18n/i18n.h"
#include "platform/url_opener.h"
#include "support/test_support.h"
#include "support/view_rig.h"
#include "today_rig.h"

#include <QTest>

using test_support::ViewRig;

namespace {

bool enabled(ViewRig& view, const QString& key) {
  QQuickItem* i = view.item(key);
  return i && i->isEnabled();
}

const QString kCheckins = QStringLiteral("/api/v1/store/staff/checkins");
const QString kDashboard = QStringLiteral("/api/v1/store/dashboard");

QString lastDay(const TodayRig& rig) {
  const auto asked = rig.requests(QStringLiteral("GET"), kCheckins);
  return asked.isEmpty() ? QString() : asked.last().queryValue(QStringLiteral("day"));
}

// The model of the open calendar, from one of its shown parts.
QObject* pickerOf(ViewRig& view) {
  for (QQuickItem* i = view.item(QStringLiteral("date-month")); i; i = i->parentItem()) {
    QObject* model = i->property("model").value<QObject*>();
    if (model && model->inherits("DatePickerModel"))
      return model;
  }
  return nullptr;
}

}  // namespace

class TestTeamView : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { test_support::registerQml(); }
  void init() { i18n::appLang().set(QStringLiteral("en")); }

  void fromTheTodayTab() {
    test_support::failOnQmlWarnings();
    FakeUrlOpener opener;
    url_opener::setCurrent(&opener);
    TodayRig rig;
    ViewRig view(QStringLiteral("tests/owner/today/TodayHost.qml"), QSize(800, 2400));
    QVERIFY(view.ready());

    // The team card opens the screen on today.
    QVERIFY(view.click(QStringLiteral("today-team")));
    QTRY_VERIFY(view.item(QStringLiteral("team-screen")));
    QCOMPARE(view.depth(), 2);
    QCOMPARE(view.text(QStringLiteral("team-title")), QStringLiteral("Team check-ins"));
    QTRY_COMPARE(view.text(QStringLiteral("team-checked-in")), QStringLiteral("Checked in: 6"));
    QCOMPARE(lastDay(rig), QStringLiteral("2026-12-17"));
    QCOMPARE(view.text(QStringLiteral("team-still-in")), QStringLiteral("Still in: 4"));
    QCOMPARE(view.text(QStringLiteral("team-day")), QStringLiteral("Today"));
    QVERIFY(!enabled(view, QStringLiteral("team-next")));
    QVERIFY(enabled(view, QStringLiteral("team-prev")));
    QVERIFY(!view.item(QStringLiteral("team-empty")));
    QTRY_VERIFY(view.item(QStringLiteral("team-person-5")));

    // Asha checked out: blue, her times, both map buttons; a tap opens the map.
    QCOMPARE(view.text(QStringLiteral("team-times-0")), QString::fromUtf8("In 09:12 · Out 18:05 · 8.9 hours"));
    QCOMPARE(view.item(QStringLiteral("team-person-0"))->property("tone").value<QColor>(), QColor(0xFF38BDF8));
    QCOMPARE(view.text(QStringLiteral("team-map-in-0")), QString::fromUtf8("In ±12 m"));
    QCOMPARE(view.text(QStringLiteral("team-map-out-0")), QStringLiteral("Out"));
    QVERIFY(!view.item(QStringLiteral("team-no-location-0")));
    QVERIFY(view.click(QStringLiteral("team-map-in-0")));
    QTRY_COMPARE(opener.opened.size(), 1);
    QCOMPARE(opener.opened.first(), QUrl(QStringLiteral("https://maps.example.test/?q=18.52,73.85")));
    // Ravi is still in: green, one map button.
    QCOMPARE(view.item(QStringLiteral("team-person-1"))->property("tone").value<QColor>(), QColor(0xFF2BF0A0));
    QCOMPARE(view.text(QStringLiteral("team-times-1")), QString::fromUtf8("In 09:30 · Still in"));
    QVERIFY(view.item(QStringLiteral("team-map-in-1")));
    QVERIFY(!view.item(QStringLiteral("team-map-out-1")));
    QVERIFY(!view.item(QStringLiteral("team-no-location-1")));
    // Sunil left no place at all.
    QCOMPARE(view.text(QStringLiteral("team-no-location-2")), QStringLiteral("No location"));
    QVERIFY(!view.item(QStringLiteral("team-map-in-2")));
    QCOMPARE(view.text(QStringLiteral("team-not-in-0")), QString::fromUtf8("Ganesh · 10"));

    // One day back: its date, "Next" enabled, one person, no "not on this day" section.
    QVERIFY(view.click(QStringLiteral("team-prev")));
    QTRY_COMPARE(view.text(QStringLiteral("team-day")), QStringLiteral("2026-12-16"));
    QTRY_COMPARE(view.text(QStringLiteral("team-checked-in")), QStringLiteral("Checked in: 1"));
    QCOMPARE(lastDay(rig), QStringLiteral("2026-12-16"));
    QVERIFY(enabled(view, QStringLiteral("team-next")));
    QTRY_VERIFY(!view.item(QStringLiteral("team-person-1")));
    QVERIFY(view.item(QStringLiteral("team-person-0")));
    QVERIFY(!view.item(QStringLiteral("team-not-in")));

    // Another day back: nobody came.
    QVERIFY(view.click(QStringLiteral("team-prev")));
    QTRY_COMPARE(view.text(QStringLiteral("team-day")), QStringLiteral("2026-12-15"));
    QTRY_VERIFY(view.item(QStringLiteral("team-empty")));
    QCOMPARE(view.text(QStringLiteral("team-empty")), QStringLiteral("Nobody has checked in on this day."));
    QCOMPARE(view.text(QStringLiteral("team-checked-in")), QStringLiteral("Checked in: 0"));
    QVERIFY(!view.item(QStringLiteral("team-person-0")));

    // Forward twice reaches today again, and no further.
    QVERIFY(view.click(QStringLiteral("team-next")));
    QTRY_COMPARE(view.text(QStringLiteral("team-day")), QStringLiteral("2026-12-16"));
    QVERIFY(view.click(QStringLiteral("team-next")));
    QTRY_COMPARE(view.text(QStringLiteral("team-day")), QStringLiteral("Today"));
    QTRY_VERIFY(!enabled(view, QStringLiteral("team-next")));
    QTRY_COMPARE(view.text(QStringLiteral("team-checked-in")), QStringLiteral("Checked in: 6"));

    // The day label opens the calendar from 1 January 2024 to today, on the chosen day.
    QVERIFY(view.click(QStringLiteral("team-day")));
    QTRY_VERIFY(view.item(QStringLiteral("date-month")));
    QCOMPARE(view.text(QStringLiteral("date-month")), QStringLiteral("December 2026"));
    QObject* picker = pickerOf(view);
    QVERIFY(picker);
    QCOMPARE(picker->property("firstDate").toDate(), QDate(2024, 1, 1));
    QCOMPARE(picker->property("lastDate").toDate(), QDate(2026, 12, 17));
    QCOMPARE(picker->property("selected").toDate(), QDate(2026, 12, 17));
    QVERIFY(!enabled(view, QStringLiteral("date-next")));
    QVERIFY(view.click(QStringLiteral("date-previous")));
    QTRY_COMPARE(view.text(QStringLiteral("date-month")), QStringLiteral("November 2026"));
    QVERIFY(view.click(QStringLiteral("date-day-5")));
    QTRY_COMPARE(picker->property("selected").toDate(), QDate(2026, 11, 5));
    QVERIFY(view.click(QStringLiteral("ask-ok")));
    QTRY_COMPARE(view.text(QStringLiteral("team-day")), QStringLiteral("2026-11-05"));
    QTRY_COMPARE(lastDay(rig), QStringLiteral("2026-11-05"));
    QTRY_VERIFY(view.item(QStringLiteral("team-empty")));
    QVERIFY(enabled(view, QStringLiteral("team-next")));

    // Back on Today, the dashboard loads again.
    const qsizetype loads = rig.requests(QStringLiteral("GET"), kDashboard).size();
    QVERIFY(view.click(QStringLiteral("team-back")));
    QTRY_COMPARE(view.depth(), 1);
    QTRY_COMPARE(rig.requests(QStringLiteral("GET"), kDashboard).size(), loads + 1);
    url_opener::setCurrent(nullptr);
  }

  // A failed load shows its text in place of the list; the day row stays usable.
  void failure() {
    test_support::failOnQmlWarnings();
    TodayRig rig;
    ViewRig view(QStringLiteral("tests/owner/today/TodayHost.qml"), QSize(800, 2400));
    QVERIFY(view.ready());
    QTRY_VERIFY(view.item(QStringLiteral("today-team")));
    rig.backend.setFault(kCheckins, BackendFault::answer(500, QJsonObject{{"error", "Register closed"}}), 1);
    QVERIFY(view.click(QStringLiteral("today-team")));
    QTRY_COMPARE(view.text(QStringLiteral("team-error")), QStringLiteral("Register closed"));
    QVERIFY(!view.item(QStringLiteral("team-checked-in")));
    QVERIFY(view.click(QStringLiteral("team-prev")));
    QTRY_COMPARE(view.text(QStringLiteral("team-checked-in")), QStringLiteral("Checked in: 1"));
    QVERIFY(!view.item(QStringLiteral("team-error")));
  }
};

QTEST_MAIN(TestTeamView)
#include "test_team_view.moc"
