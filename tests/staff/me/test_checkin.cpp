// The location sent with a check (over a fake location and over the plug-in
// service), the check panel's texts, the tool icons and which web links open.
#include "me_fakes.h"

#include "base/json_text.h"
#include "i18n/i18n.h"
#include "platform/location_plugin.h"
#include "platform/url_opener_plugin.h"
#include "screens/staff/checkin.h"
#include "screens/staff/me_screen.h"
#include "screens/staff/web_link.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

namespace {

// Checks the check-in helpers directly, with neither an app nor a backend behind them. Location
// cases run checkin::locateWith through QCoro::waitFor, which turns the event loop until the
// coroutine ends, and judge the JSON body it returns, where an empty object means no location. The
// remaining cases hand small JSON records to plain functions and compare texts, icon names or
// links. Tests with a _data partner run once per row and build their fakes anew, so no row depends
// on an earlier one.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

QJsonObject urlAnswer(const char* url) { return QJsonObject{{QStringLiteral("url"), QString::fromUtf8(url)}}; }

// QJsonDocument takes just an object or an array at the top level, so a bare value is wrapped
// first: 12 is parsed as [12] and the first element is handed back.
QJsonValue value(const char* json) {
  return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().first();
}

}  // namespace

// Table cells travel through Qt's meta-type system, so both column types are declared ahead of the
// class that fetches them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(LocationPermission)
Q_DECLARE_METATYPE(std::optional<LocationPermission>)

class TestCheckin : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void locate_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<LocationPermission>("permission");
    QTest::addColumn<std::optional<LocationPermission>>("afterRequest");
    QTest::addColumn<bool>("fixComes");
    QTest::addColumn<bool>("located");
    QTest::addColumn<int>("requests");
    // An empty optional tells the fake to leave the permission as it is when asked.
    const std::optional<LocationPermission> none;
    using P = LocationPermission;
    QTest::newRow("granted") << true << P::whileInUse << none << true << true << 0;
    QTest::newRow("always") << true << P::always << none << true << true << 0;
    // An undetermined permission neither prompts nor stops the search: no request, and the fix is
    // still used.
    QTest::newRow("undeterminable goes on") << true << P::unableToDetermine << none << true << true << 0;
    // Permission and fix are both good here, so the switched-off service alone must cause the
    // empty body.
    QTest::newRow("service off") << false << P::whileInUse << none << true << false << 0;
    QTest::newRow("denied, granted on asking") << true << P::denied << std::optional(P::whileInUse) << true << true << 1;
    QTest::newRow("denied, refused again") << true << P::denied << std::optional(P::denied) << true << false << 1;
    // One request, not two: a refusal for good ends the search after the first prompt.
    QTest::newRow("denied, then denied forever") << true << P::denied << std::optional(P::deniedForever) << true << false << 1;
    QTest::newRow("denied forever is not asked") << true << P::deniedForever << none << true << false << 0;
    QTest::newRow("no fix") << true << P::whileInUse << none << false << false << 0;
  }
  void locate() {
    QFETCH(bool, enabled);
    QFETCH(LocationPermission, permission);
    QFETCH(std::optional<LocationPermission>, afterRequest);
    QFETCH(bool, fixComes);
    QFETCH(bool, located);
    QFETCH(int, requests);
    FakeLocation device;
    device.enabled = enabled;
    device.permission = permission;
    device.afterRequest = afterRequest;
    // Without a fix the fake's currentPosition throws LocationError, which has to end as an empty
    // body and not as an exception.
    if (!fixComes)
      device.fix.reset();
    const QJsonObject body = QCoro::waitFor(checkin::locateWith(&device));
    // Compared before the early return below, so that the refused rows prove their number of
    // prompts too.
    QCOMPARE(device.requests, requests);
    if (!located) {
      QCOMPARE(body, QJsonObject());
      return;
    }
    // QJsonObject lists its keys sorted, hence acc first. The exact list also rules out extra
    // fields.
    QCOMPARE(body.keys(), (QStringList{"acc", "lat", "lng"}));
    QCOMPARE(body.value(QLatin1String("lat")).toDouble(), 18.5204);
    QCOMPARE(body.value(QLatin1String("lng")).toDouble(), 73.8567);
    QCOMPARE(body.value(QLatin1String("acc")).toDouble(), 12.5);
    // No limit was passed to locateWith, so this pins its default of 15 seconds, in milliseconds.
    QCOMPARE(device.lastLimitMs, 15000);
  }

  void locatePlatformErrorGivesNone() {
    FakeLocation device;
    device.failEnabled = true;
    QCOMPARE(QCoro::waitFor(checkin::locateWith(&device)), QJsonObject());
    // Having no provider at all is a permitted input and gives the same empty body as a failing
    // one.
    QCOMPARE(QCoro::waitFor(checkin::locateWith(nullptr)), QJsonObject());
  }

  // The plug-in service behind the default provider.
  void pluginLocation_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("granted");
    // The mode is stored as an int and cast back in the test, which spares the nested enum a
    // meta-type declaration.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("located");
    QTest::newRow("answers") << true << true << true << int(FakeGeoService::Mode::answer) << true;
    QTest::newRow("no plug-in") << false << true << true << int(FakeGeoService::Mode::answer) << false;
    QTest::newRow("service off") << true << false << true << int(FakeGeoService::Mode::answer) << false;
    QTest::newRow("no permission") << true << true << false << int(FakeGeoService::Mode::answer) << false;
    QTest::newRow("platform error") << true << true << true << int(FakeGeoService::Mode::fail) << false;
  }
  void pluginLocation() {
    QFETCH(bool, present);
    QFETCH(bool, enabled);
    QFETCH(bool, granted);
    QFETCH(int, mode);
    QFETCH(bool, located);
    FakeGeoService service;
    service.enabled = enabled;
    service.granted = granted;
    service.mode = FakeGeoService::Mode(mode);
    // The provider gets a lookup instead of a pointer; a null result stands for an app without the
    // plug-in.
    PluginLocation location([&]() -> services::Geolocation* { return present ? &service : nullptr; });
    const QJsonObject body = QCoro::waitFor(checkin::locateWith(&location));
    if (!located) {
      QCOMPARE(body, QJsonObject());
      return;
    }
    // The default limit must reach the plug-in unchanged, through both locateWith and
    // PluginLocation.
    QCOMPARE(service.askedTimeoutMs, 15000);
    QCOMPARE(body.value(QLatin1String("lat")).toDouble(), 12.9716);
    QCOMPARE(body.value(QLatin1String("lng")).toDouble(), 77.5946);
    QCOMPARE(body.value(QLatin1String("acc")).toDouble(), 8.0);
  }

  // A plug-in that never answers: the time limit ends the wait with no location, and
  // the answer that comes later lands nowhere.
  void noFixWithinTheLimit() {
    FakeGeoService service;
    service.mode = FakeGeoService::Mode::never;
    PluginLocation location([&] { return &service; });
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(QCoro::waitFor(checkin::locateWith(&location, 150)), QJsonObject());
    // The lower bound leaves 10 ms for timer rounding. The upper one is generous to a slow machine
    // yet far below the 15000 ms default, so a limit of 150 that was ignored would fail here.
    QVERIFY(timer.elapsed() >= 140);
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(service.askedTimeoutMs, 150);
    QVERIFY(service.pending);
    // The wait is over by now, so this late callback must not resume or touch the finished
    // coroutine. The short event loop run below gives anything it queued the chance to do harm
    // within this test.
    service.pending(service.position);
    QTest::qWait(10);
  }

  // An empty button text means that the panel offers no button. Expected times lie five and a half
  // hours ahead of the UTC stamps: 03:35 becomes 09:05 and 12:32 becomes 18:02.
  void dayAndTexts_data() {
    QTest::addColumn<QByteArray>("today");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::newRow("none") << QByteArray("null") << "login" << "Not checked in today" << "Check in";
    QTest::newRow("missing") << QByteArray() << "login" << "Not checked in today" << "Check in";
    QTest::newRow("in") << QByteArray(R"({"in_at":"2026-12-17T03:35:00Z","out_at":null})") << "timer" << "In 09:05"
                        << "Check out";
    // A missing out_at counts like a null one, and fractions of a second in the stamp are
    // accepted.
    QTest::newRow("in, no out key") << QByteArray(R"({"in_at":"2026-12-17T03:35:00.123Z"})") << "timer" << "In 09:05"
                                    << "Check out";
    QTest::newRow("out") << QByteArray(R"({"in_at":"2026-12-17T03:35:00Z","out_at":"2026-12-17T12:32:00Z"})")
                         << "task_alt" << QString::fromUtf8("In 09:05 · Out 18:02") << "";
  }
  void dayAndTexts() {
    QFETCH(QByteArray, today);
    QFETCH(QString, icon);
    QFETCH(QString, text);
    QFETCH(QString, button);
    // An empty cell stands for a key the answer lacks, which Qt reports as Undefined, distinct
    // from JSON null.
    const QJsonValue record = today.isEmpty() ? QJsonValue(QJsonValue::Undefined) : value(today.constData());
    const checkin::Day day = checkin::dayOf(record);
    QCOMPARE(checkin::icon(day), icon);
    QCOMPARE(checkin::todayText(record), text);
    QCOMPARE(checkin::buttonText(day), button);
  }

  // Only the check-in text depends on the location; a check-out reads the same with and without
  // one.
  void snackTexts() {
    QCOMPARE(checkin::doneText(true, QJsonObject()), QStringLiteral("Checked in (location was not available)."));
    QCOMPARE(checkin::doneText(true, object(R"({"lat":1.5,"lng":2.5,"acc":3.5})")), QStringLiteral("Checked in."));
    QCOMPARE(checkin::doneText(false, QJsonObject()), QStringLiteral("Checked out."));
    QCOMPARE(checkin::doneText(false, object(R"({"lat":1.5,"lng":2.5,"acc":3.5})")), QStringLiteral("Checked out."));
  }

  void valueTexts_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole number") << QByteArray("12") << "12";
    // Sent as 12.0, the number must still read "12", or the month line would show needless
    // decimals.
    QTest::newRow("whole number sent with decimals") << QByteArray("12.0") << "12";
    QTest::newRow("fraction") << QByteArray("1.5") << "1.5";
    QTest::newRow("text") << QByteArray("\"7\"") << "7";
    // Null takes the fallback passed as the second argument, here "0".
    QTest::newRow("null") << QByteArray("null") << "0";
  }
  void valueTexts() {
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    QCOMPARE(json_text::of(value(json.constData()), QStringLiteral("0")), text);
    QCOMPARE(checkin::monthText(QJsonObject{{QStringLiteral("month_days"), value(json.constData())}}),
             text + QStringLiteral(" days checked in this month"));
  }

  void toolIcons_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("icon");
    QTest::newRow("known") << "inventory_2" << "inventory_2";
    // Catches a search that stops one entry short of the table's end.
    QTest::newRow("last of the table") << "account_tree" << "account_tree";
    QTest::newRow("compared exactly") << "Print" << "open_in_new";
    QTest::newRow("unknown") << "rocket" << "open_in_new";
    QTest::newRow("missing") << "" << "open_in_new";
  }
  void toolIcons() {
    QFETCH(QString, key);
    QFETCH(QString, icon);
    QCOMPARE(MeScreen::icon(key), icon);
  }

  void webLinks_data() {
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("opened");
    QTest::newRow("https") << urlAnswer("https://talvex.in/web/enter/ab12?to=%2Ftools")
                           << "https://talvex.in/web/enter/ab12?to=%2Ftools";
    // QUrl lowers the scheme while parsing, so the link passes and comes out as https.
    QTest::newRow("upper-case scheme") << urlAnswer("HTTPS://talvex.in/web/enter/ab12") << "https://talvex.in/web/enter/ab12";
    // The link signs the user in: never in the clear.
    QTest::newRow("plain http") << urlAnswer("http://127.0.0.1:8080/x") << "";
    QTest::newRow("not a link") << urlAnswer("not a link") << "";
    QTest::newRow("relative") << urlAnswer("/web/enter/ab12") << "";
    // A space is not allowed in a host name, so QUrl finds the address invalid.
    QTest::newRow("broken") << urlAnswer("https://exa mple.com/") << "";
    QTest::newRow("phone") << urlAnswer("tel:+919822012345") << "";
    QTest::newRow("script") << urlAnswer("javascript:alert(1)") << "";
    QTest::newRow("file") << urlAnswer("file:///etc/passwd") << "";
    QTest::newRow("not text") << QJsonObject{{QStringLiteral("url"), 42}} << "";
    QTest::newRow("missing") << QJsonObject() << "";
  }
  void webLinks() {
    QFETCH(QJsonObject, answer);
    QFETCH(QString, opened);
    const auto link = web_link::linkOf(answer);
    // An empty expected text means no link at all, not a link that is empty.
    QCOMPARE(link.has_value(), !opened.isEmpty());
    if (link)
      QCOMPARE(link->toString(QUrl::FullyEncoded), opened);
  }

  // The platform opener hands links to the app's URL-launcher plug-in; without one it raises.
  void pluginUrlOpener() {
    FakeUrlLauncher launcher;
    bool present = true;
    // The lookup reads present at the time of the call, so flipping the flag later takes the
    // plug-in away from the same opener.
    PluginUrlOpener opener([&]() -> services::UrlLauncher* { return present ? &launcher : nullptr; });
    QVERIFY(QCoro::waitFor(opener.openExternal(QUrl(QStringLiteral("https://talvex.in/a")))));
    QCOMPARE(launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://talvex.in/a"))});
    present = false;
    bool raised = false;
    // The captures live in the lambda object, not in the coroutine's frame, so the lambda is named
    // to outlive the run. The throw is caught inside, before it could reach waitFor.
    auto attempt = [&]() -> QCoro::Task<> {
      try {
        co_await opener.openExternal(QUrl(QStringLiteral("https://talvex.in/b")));
      } catch (const UrlOpenError&) {
        raised = true;
      }
    };
    QCoro::waitFor(attempt());
    QVERIFY(raised);
  }
};

// A core application is enough: it supplies the event loop that waitFor and the timers need, and
// nothing here draws.
QTEST_GUILESS_MAIN(TestCheckin)
#include "test_checkin.moc"
