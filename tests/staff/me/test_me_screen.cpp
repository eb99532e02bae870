// The Me tab's controller against the HTTPS test backend: loading by user and
// rights, load failures and late answers, check-in and check-out with and
// without a location, the web link, the catalogue refresh, the language and
// sign-out.
#include "me_rig.h"

#include "i18n/i18n.h"
#include "platform/location_plugin.h"
#include "screens/staff/me_screen.h"
#include "screens/staff/web_link.h"
#include "support/snack_log.h"
#include "support/test_support.h"

#include <QCoroTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// Drives a MeScreen from a signed-in MeRig and judges it by its getters, the snack bar texts and
// the requests the test backend recorded. A test signs in, arranges data or faults, then creates
// the screen after the rig it points into, so that the screen goes first. Coroutines are awaited
// with waitFor, or kept in a variable while the test acts during their run; calls that return no
// task are polled with QTRY. The language, me_screen::locate and the URL opener are process-wide:
// cleanup resets the first and the rig's destructor the other two, so rigs must not overlap.
const QString kStaffMe = QStringLiteral("/api/v1/store/staff/me");
const QString kTools = QStringLiteral("/api/v1/store/tools");
const QString kCheckIn = QStringLiteral("/api/v1/store/staff/checkin");
const QString kCheckOut = QStringLiteral("/api/v1/store/staff/checkout");
const QString kWebLink = QStringLiteral("/api/v1/store/web-link");
const QString kCatalog = QStringLiteral("/api/v1/store/catalog");
const QString kLogout = QStringLiteral("/api/v1/auth/logout");
// Expected after a check, a link or a catalogue refresh that failed without a usable result. An
// answer that holds no link to open is reported with this text as well.
const QString kOffline = QString::fromUtf8("Could not reach TALVEX — check your internet connection.");
// A load that gets no answer at all shows this text; a refusal that carries its own "error"
// message shows that message instead.
const QString kLoadOffline = QString::fromUtf8("Offline — check-in, leave and payslips need the internet.");

// Turns one field of a list of maps into texts for a single comparison. Booleans become "true" or
// "false", and a missing key gives an empty text, so the result keeps one entry per map.
QStringList column(const QVariantList& list, const char* key) {
  QStringList out;
  for (const QVariant& v : list)
    out << v.toMap().value(QLatin1String(key)).toString();
  return out;
}

// Text that does not parse gives an empty object without complaint, so a typing slip in a literal
// shows up as missing keys.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

// The status of a post: 200, or the refusal's status (0 for no answer). waitFor never
// returns from a task that throws, so the throw is caught in here.
QCoro::Task<int> statusOf(Api* api, QString path, QJsonObject body) {
  // Stands for any post that does not throw; the success status itself is not read from the
  // answer.
  int status = 200;
  try {
    co_await api->postJson(path, body);
  } catch (const ApiException& e) {
    status = e.status;
  } catch (...) {
    status = 0;
  }
  co_return status;
}

}  // namespace

// Qt Test runs the private slots as tests, once per row where a _data slot of the same name
// exists. initTestCase runs once before them, and cleanup after each row, also when the row
// failed.
class TestMeScreen : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    // Static because installTranslator keeps just the pointer: the translator has to outlive this
    // function and serve the tests that follow.
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCoro::waitFor(i18n::initI18n(nullptr, test_support::sourceDir() + QStringLiteral("/assets/i18n.json")));
  }
  // Some tests switch to Hindi, and the language outlasts the screen and the rig. Without this
  // reset the English texts expected by later tests would not match.
  void cleanup() { QCoro::waitFor(i18n::setLang(QStringLiteral("en"))); }

  // What the tab shows for each kind of user.
  void loadByUser_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("employee");
    QTest::addColumn<QStringList>("counts");  // present, half, absent
    QTest::addColumn<QStringList>("work");    // "worklist", "held"
    QTest::addColumn<int>("badge");
    QTest::addColumn<QStringList>("tools");
    QTest::addColumn<bool>("tillTiles");  // printer and refresh
    QTest::addColumn<QString>("month");
    QTest::newRow("staff with the till") << "ravi" << "Ravi Kulkarni" << QString::fromUtf8("Asha Kirana Store · Staff")
                                         << true << QStringList{"12", "2", "1"} << QStringList{} << 0
                                         << QStringList{"tool-/tools/customers"} << true
                                         << "13 days checked in this month";
    // Without an employee record the title stays the user name and the attendance counts are not
    // compared.
    QTest::newRow("staff without rights or record")
        << "sunil" << "sunil" << QString::fromUtf8("Asha Kirana Store · Staff") << false << QStringList{}
        << QStringList{} << 0 << QStringList{} << false << "0 days checked in this month";
    QTest::newRow("owner with every right")
        << "meena" << "Meena Rao" << QString::fromUtf8("MG Road Fresh Mart · Owner / manager") << true
        << QStringList{"15", "0", "0"} << QStringList{"worklist", "held"} << 3
        << QStringList{"tool-/tools/products", "tool-/tools/customers", "tool-/tools/suppliers", "tool-/tools/reports",
                       "tool-/tools/staff", "tool-/tools/offers"}
        << true << "15 days checked in this month";
    // The month's number does not hang on an employee record: this user has none and still gets 9
    // days. The right to held bills alone is enough to show the work section.
    QTest::newRow("owner without the worklist")
        << "kiran" << "kiran" << QString::fromUtf8("MG Road Fresh Mart · Owner / manager") << false << QStringList{}
        << QStringList{"held"} << 0
        << QStringList{"tool-/tools/products", "tool-/tools/customers", "tool-/tools/suppliers", "tool-/tools/reports",
                       "tool-/tools/staff", "tool-/tools/offers"}
        << true << "9 days checked in this month";
  }
  void loadByUser() {
    QFETCH(QString, user);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(bool, employee);
    QFETCH(QStringList, counts);
    QFETCH(QStringList, work);
    QFETCH(int, badge);
    QFETCH(QStringList, tools);
    QFETCH(bool, tillTiles);
    QFETCH(QString, month);
    MeRig rig;
    QVERIFY(rig.signIn(user));
    MeScreen screen(rig.app.get(), nullptr);
    // Before the first load: the session's name, the rights' tiles, no check panel.
    QVERIFY(!screen.loaded());
    // The profile name comes with the load, so until then the title is the name typed at sign-in,
    // for example "ravi" before "Ravi Kulkarni".
    QCOMPARE(screen.profileTitle(), user);
    QCOMPARE(screen.todayText(), QString());
    QCOMPARE(screen.canWorklist(), work.contains("worklist"));
    QCOMPARE(screen.canPrinter(), tillTiles);

    // Created after the screen, so it counts what the load emits. At least one signal is asked
    // for, since their exact number is not part of the contract.
    QSignalSpy changed(&screen, &MeScreen::changed);
    QCoro::waitFor(screen.load());
    QVERIFY(changed.size() >= 1);
    QVERIFY(screen.loaded());
    QCOMPARE(screen.error(), QString());
    QCOMPARE(screen.profileTitle(), title);
    QCOMPARE(screen.profileSubtitle(), subtitle);
    QCOMPARE(screen.hasEmployee(), employee);
    if (employee)
      QCOMPARE((QStringList{screen.present(), screen.half(), screen.absent()}), counts);
    // The section shows as soon as one of its two tiles is allowed, and disappears when neither
    // is.
    QCOMPARE(screen.showWork(), !work.isEmpty());
    QCOMPARE(screen.canWorklist(), work.contains("worklist"));
    QCOMPARE(screen.canHeld(), work.contains("held"));
    QCOMPARE(screen.worklistCount(), badge);
    QCOMPARE(column(screen.toolList(), "key"), tools);
    QCOMPARE(screen.canPrinter(), tillTiles);
    QCOMPARE(screen.canRefresh(), tillTiles);
    QCOMPARE(screen.todayText(), QStringLiteral("Not checked in today"));
    QCOMPARE(screen.checkText(), QStringLiteral("Check in"));
    QCOMPARE(screen.checkIcon(), QStringLiteral("login"));
    QCOMPARE(screen.monthText(), month);
    // One load costs one request to each of the two endpoints.
    QCOMPARE(rig.backend.requests(kStaffMe).size(), 1);
    QCOMPARE(rig.backend.requests(kTools).size(), 1);
  }

  // Notices: the first five; "high" and "urgent" are red, any other priority blue.
  // Tools: labels translated, icons by the table, keys from the path.
  void noticesAndTools() {
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("meena")));
    // This is a reference into the backend's own data, but nested QJsonObjects are copied out by
    // value. Each changed copy therefore has to be inserted back, or the backend would go on
    // sending the old one.
    QJsonObject& staff = rig.backend.data(QStringLiteral("staff"));
    QJsonObject notices = staff.value(QLatin1String("notices")).toObject();
    QJsonArray six;
    // The sixth notice is urgent on purpose: it must still be dropped, which shows that the first
    // five are taken in the order sent and not by priority. The empty priority counts as an
    // ordinary one.
    const char* priorities[] = {"urgent", "high", "normal", "low", "", "urgent"};
    for (int i = 0; i < 6; ++i)
      six.append(QJsonObject{{QStringLiteral("priority"), QString::fromLatin1(priorities[i])},
                             {QStringLiteral("title"), QStringLiteral("Notice %1").arg(i + 1)},
                             {QStringLiteral("content"), QStringLiteral("Text %1").arg(i + 1)}});
    notices.insert(QStringLiteral("mg-road"), six);
    staff.insert(QStringLiteral("notices"), notices);
    QJsonArray tools = staff.value(QLatin1String("tools")).toArray();
    // An icon name outside the table, so the tile has to fall back to the general icon while
    // keeping its place at the end.
    tools.append(QJsonObject{{QStringLiteral("path"), QStringLiteral("/tools/rockets")},
                             {QStringLiteral("icon"), QStringLiteral("rocket")},
                             {QStringLiteral("label"), QStringLiteral("Rockets")}});
    staff.insert(QStringLiteral("tools"), tools);

    MeScreen screen(rig.app.get(), nullptr);
    QCoro::waitFor(screen.load());
    const QVariantList shown = screen.notices();
    QCOMPARE(column(shown, "title"), (QStringList{"Notice 1", "Notice 2", "Notice 3", "Notice 4", "Notice 5"}));
    QCOMPARE(column(shown, "content").first(), QStringLiteral("Text 1"));
    // The flags arrive as texts through column(): "urgent" and "high" give true, the other three
    // false.
    QCOMPARE(column(shown, "urgent"), (QStringList{"true", "true", "false", "false", "false"}));

    const QVariantMap last = screen.toolList().last().toMap();
    QCOMPARE(last.value("key").toString(), QStringLiteral("tool-/tools/rockets"));
    QCOMPARE(last.value("icon").toString(), QStringLiteral("open_in_new"));
    QCOMPARE(screen.toolList().first().toMap().value("icon").toString(), QStringLiteral("inventory_2"));

    // A store without notices sends none: no notices shown.
    notices.remove(QStringLiteral("mg-road"));
    // The same screen loads again, so this also proves that the former notices are replaced and
    // not kept when the new answer has none.
    staff.insert(QStringLiteral("notices"), notices);
    QCoro::waitFor(screen.load());
    QVERIFY(screen.notices().isEmpty());
  }

  // The staff answer succeeds and the tools fail: nothing of the first is applied.
  // Once shown, a failed reload keeps the data; a good one clears the error.
  void loadFailures() {
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("ravi")));
    MeScreen screen(rig.app.get(), nullptr);
    // The fault sits on the second endpoint alone, so the staff answer arrives intact and the
    // screen has something it must hold back.
    rig.backend.setFault(kTools, BackendFault::answer(503, object(R"({"error":"Tools are down for maintenance."})")));
    QCoro::waitFor(screen.load());
    QCOMPARE(rig.backend.requests(kStaffMe).size(), 1);
    QVERIFY(!screen.loaded());
    QVERIFY(screen.tools().isEmpty());
    QCOMPARE(screen.error(), QStringLiteral("Tools are down for maintenance."));

    rig.backend.clearFaults();
    QCoro::waitFor(screen.load());
    QVERIFY(screen.loaded());
    QCOMPARE(screen.error(), QString());

    // Now no HTTP answer exists at all, so there is no message to quote and the load's own offline
    // text is due.
    rig.backend.setRefuseConnections(true);
    QCoro::waitFor(screen.load());
    QCOMPARE(screen.error(), kLoadOffline);
    // The screen stays loaded with its earlier figures; a failed reload must not blank a tab that
    // is already in use.
    QVERIFY(screen.loaded());
    QCOMPARE(screen.present(), QStringLiteral("12"));
    QCOMPARE(screen.tools().size(), 1);

    rig.backend.setRefuseConnections(false);
    QCoro::waitFor(screen.load());
    QCOMPARE(screen.error(), QString());
  }

  // The worklist badge is a whole number in range; anything past it counts as none.
  void worklistBadgeInRange_data() {
    QTest::addColumn<QJsonValue>("sent");
    QTest::addColumn<int>("badge");
    QTest::newRow("number") << QJsonValue(4) << 4;
    QTest::newRow("text") << QJsonValue(QStringLiteral("7")) << 7;
    // Cut, not rounded: 2.9 gives 2.
    QTest::newRow("fraction") << QJsonValue(2.9) << 2;
    QTest::newRow("past any count") << QJsonValue(1e300) << 0;
    // An int ends at 2147483647, and converting a larger double to int is undefined in C++. The
    // range has to be checked before the conversion, so 3e9 reads as 0.
    QTest::newRow("past an int") << QJsonValue(3e9) << 0;
  }
  void worklistBadgeInRange() {
    QFETCH(QJsonValue, sent);
    QFETCH(int, badge);
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("asha")));
    MeScreen screen(rig.app.get(), nullptr);
    // The answer holds the worklist and nothing else, so the load must also cope with every other
    // key missing.
    rig.backend.setFault(kStaffMe, BackendFault::answer(200, QJsonObject{{QStringLiteral("worklist"), sent}}), 1);
    QCoro::waitFor(screen.load());
    QVERIFY(screen.loaded());
    QCOMPARE(screen.worklistCount(), badge);
  }

  // A load that ends after a newer one does not overwrite it.
  void lateAnswerDoesNotWin() {
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("ravi")));
    MeScreen screen(rig.app.get(), nullptr);
    // The delay applies to one request, so the second load below overtakes the first.
    rig.backend.setFault(kStaffMe, BackendFault::delay(400), 1);
    auto first = screen.load();  // answered with 13 days, held back
    // The data may change only after the first request has reached the backend. Otherwise both
    // answers would carry 20 days and the test would prove nothing about their order.
    QTRY_COMPARE_WITH_TIMEOUT(rig.backend.requests(kStaffMe).size(), 1, 30000);
    QJsonObject& staff = rig.backend.data(QStringLiteral("staff"));
    QJsonObject days = staff.value(QLatin1String("month_days")).toObject();
    days.insert(QStringLiteral("ravi"), 20);
    staff.insert(QStringLiteral("month_days"), days);
    QCoro::waitFor(screen.load());
    QCOMPARE(screen.monthText(), QStringLiteral("20 days checked in this month"));
    // Lets the held-back answer with 13 days arrive; the text must still read 20 afterwards.
    QCoro::waitFor(std::move(first));
    QCOMPARE(screen.monthText(), QStringLiteral("20 days checked in this month"));
  }

  // Check-in with and without a location, then check-out: the bodies posted, the
  // snack bar, the panel after each answer.
  void checkInAndOut_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("located");
    QTest::newRow("located") << "located" << true;
    QTest::newRow("location service off") << "off" << false;
    QTest::newRow("permission refused again") << "refused" << false;
    QTest::newRow("no fix within the time limit") << "timeout" << false;
  }
  void checkInAndOut() {
    QFETCH(QString, how);
    QFETCH(bool, located);
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("ravi")));
    // A plug-in that takes the request and stays silent. Just the timeout row uses it.
    FakeGeoService silent;
    silent.mode = FakeGeoService::Mode::never;
    PluginLocation plugin([&] { return &silent; });
    if (how == "off") {
      rig.location.enabled = false;
    } else if (how == "refused") {
      rig.location.permission = LocationPermission::denied;
      rig.location.afterRequest = LocationPermission::denied;
    } else if (how == "timeout") {
      // Replaces the rig's fake location for this row, with a limit of 150 ms so that the wait
      // stays short. The rig's destructor puts the default provider back.
      me_screen::locate = [&plugin] { return me_screen::locateWith(&plugin, 150); };
    }
    MeScreen screen(rig.app.get(), nullptr);
    QCoro::waitFor(screen.load());
    SnackLog snacks;

    // The coroutine runs up to its first suspension before check() returns, so busy must be set by
    // then; a second tap would otherwise find the button enabled.
    auto running = screen.check(true);
    QVERIFY(screen.busy());
    QCoro::waitFor(std::move(running));
    QVERIFY(!screen.busy());
    // QCOMPARE leaves the test when it fails, so first() below is not called on an empty list.
    QCOMPARE(rig.bodies(kCheckIn).size(), 1);
    const QJsonObject body = rig.bodies(kCheckIn).first();
    // Compares the values. QJsonObject keeps its keys sorted and cannot show the order they were
    // sent in, which is why the raw bytes are compared as well.
    if (located)
      QCOMPARE(body, object(R"({"lat":18.5204,"lng":73.8567,"acc":12.5})"));
    else
      QCOMPARE(body, QJsonObject());
    // As sent: {"lat", "lng", "acc"} in that order, each a decimal.
    QCOMPARE(rig.backend.requests(kCheckIn).first().body,
             located ? QByteArray(R"({"lat":18.5204,"lng":73.8567,"acc":12.5})") : QByteArray("{}"));
    // The prompt comes up once; a second refusal goes on to a check-in without a location.
    if (how == "refused")
      QCOMPARE(rig.location.requests, 1);
    QCOMPARE(snacks.texts(), QStringList{located ? QStringLiteral("Checked in.")
                                                 : QStringLiteral("Checked in (location was not available).")});
    // The time is that of the test run, so the prefix alone can be compared.
    QVERIFY(screen.todayText().startsWith(QStringLiteral("In ")));
    QCOMPARE(screen.checkText(), QStringLiteral("Check out"));
    QCOMPARE(screen.checkIcon(), QStringLiteral("timer"));
    // A check does not change the month's number; the next load does.
    QCOMPARE(screen.monthText(), QStringLiteral("13 days checked in this month"));

    // The location is sought again for the check-out. In the rows without one the body is empty,
    // yet the text says nothing about it.
    QCoro::waitFor(screen.check(false));
    QCOMPARE(rig.bodies(kCheckOut).size(), 1);
    QCOMPARE(rig.bodies(kCheckOut).first(), located ? body : QJsonObject());
    QCOMPARE(snacks.texts().last(), QStringLiteral("Checked out."));
    QVERIFY(screen.todayText().contains(QString::fromUtf8(" · Out ")));
    QCOMPARE(screen.checkText(), QString());  // no button for the rest of the day
    QCOMPARE(screen.checkIcon(), QStringLiteral("task_alt"));

    // The reload raises 13 to 14 for today's check-in. The button stays away, so its absence comes
    // from the backend's record and not merely from the screen's memory of the check.
    QCoro::waitFor(screen.load());
    QCOMPARE(screen.monthText(), QStringLiteral("14 days checked in this month"));
    QCOMPARE(screen.checkText(), QString());
  }

  // The test backend refuses what a real one would: bad bodies, a second check-in,
  // a check-out before a check-in, a website path that is not one.
  void backendRefusals_data() {
    // Posts go straight through the rig's Api without a screen. Other tests rely on this backend
    // to reject wrong bodies, so its strictness is tested on its own.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("check-out before check-in") << kCheckOut << QByteArray("{}") << 409;
    QTest::newRow("location as text") << kCheckIn << QByteArray(R"({"lat":"18.5","lng":73.8,"acc":5})") << 422;
    QTest::newRow("location incomplete") << kCheckIn << QByteArray(R"({"lat":18.5,"lng":73.8})") << 422;
    // An extra key is refused too, so a check body that grows a field would be noticed.
    QTest::newRow("location with more") << kCheckIn << QByteArray(R"({"lat":18.5,"lng":73.8,"acc":5,"note":"x"})") << 422;
    // Latitude ends at 90 degrees, so 98.5 is out of range.
    QTest::newRow("location out of range") << kCheckIn << QByteArray(R"({"lat":98.5,"lng":73.8,"acc":5})") << 422;
    QTest::newRow("link without a path") << kWebLink << QByteArray("{}") << 422;
    QTest::newRow("link to another site") << kWebLink << QByteArray("{\"to\":\"https://elsewhere.example/\"}") << 422;
    // Begins with a slash like a path, but two slashes name another host.
    QTest::newRow("link to a protocol-relative address") << kWebLink << QByteArray("{\"to\":\"//elsewhere.example\"}") << 422;
    QTest::newRow("check-in") << kCheckIn << QByteArray(R"({"lat":18.5,"lng":73.8,"acc":5})") << 200;
  }
  void backendRefusals() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("ravi")));
    QCOMPARE(QCoro::waitFor(statusOf(&rig.api, path, QJsonDocument::fromJson(body).object())), status);
    // The accepted row goes on through the day in order: a second check-in gives 409, the
    // check-out 200 and a second check-out 409.
    if (status == 200) {
      QCOMPARE(QCoro::waitFor(statusOf(&rig.api, path, QJsonObject())), 409);  // once a day
      QCOMPARE(QCoro::waitFor(statusOf(&rig.api, kCheckOut, QJsonObject())), 200);
      QCOMPARE(QCoro::waitFor(statusOf(&rig.api, kCheckOut, QJsonObject())), 409);
    }
  }

  // A check whose post fails leaves the panel as it was, with the button enabled.
  void checkFailures_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("snack");
    // No fault is set for this row: the refusal follows from the user's own rights.
    QTest::newRow("no right to check in") << "sunil" << "" << "You do not have access to this.";
    QTest::newRow("refused") << "ravi" << "409" << "You have already checked in today.";
    QTest::newRow("offline") << "ravi" << "offline" << kOffline;
    QTest::newRow("stalled") << "ravi" << "drop" << kOffline;
  }
  void checkFailures() {
    QFETCH(QString, user);
    QFETCH(QString, fault);
    QFETCH(QString, snack);
    MeRig rig;
    QVERIFY(rig.signIn(user));
    MeScreen screen(rig.app.get(), nullptr);
    QCoro::waitFor(screen.load());
    // A copy of the record as loaded, compared in full after the failure, so a half-applied check
    // cannot go unseen.
    const QJsonObject before = *screen.me();
    if (fault == "409")
      rig.backend.setFault(kCheckIn, BackendFault::answer(409, object(R"({"error":"You have already checked in today."})")));
    else if (fault == "offline")
      rig.backend.setRefuseConnections(true);
    else if (fault == "drop")
      rig.backend.setFault(kCheckIn, BackendFault::stall());
    // Shortened after the sign-in and the load, so that just the check runs under the 300 ms limit
    // and a slow start does not fail the row.
    if (fault == "drop")
      rig.api.setStallTimeout(300);
    SnackLog snacks;
    QCoro::waitFor(screen.check(true));
    QCOMPARE(snacks.texts(), QStringList{snack});
    QCOMPARE(*screen.me(), before);
    QCOMPARE(screen.checkText(), QStringLiteral("Check in"));
    QVERIFY(!screen.busy());
  }

  // The backend's own message is shown translated.
  void refusalIsTranslated() {
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("ravi")));
    MeScreen screen(rig.app.get(), nullptr);
    QCoro::waitFor(screen.load());
    QCoro::waitFor(i18n::setLang(QStringLiteral("hi")));
    const QString message = QStringLiteral("Products and prices are up to date.");  // a text the table has
    // Makes sure that the Hindi text differs. If the table lacked it, t() would hand back the
    // English text and the final comparison would pass without any translation.
    QVERIFY(i18n::t(message) != message);
    QJsonObject answer;
    answer.insert(QStringLiteral("error"), message);
    // The backend sends the English text; turning it into Hindi is left to the screen.
    rig.backend.setFault(kCheckIn, BackendFault::answer(422, answer));
    SnackLog snacks;
    QCoro::waitFor(screen.check(true));
    QCOMPARE(snacks.texts(), QStringList{i18n::t(message)});
  }

  // The tab goes away while the location is sought: nothing is posted.
  void tabClosedDuringCheck() {
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("ravi")));
    // Keeps the check suspended in the location call long enough for the screen to be destroyed
    // meanwhile.
    rig.location.delayMs = 150;
    auto screen = std::make_unique<MeScreen>(rig.app.get(), nullptr);
    QCoro::waitFor(screen->load());
    SnackLog snacks;
    auto running = screen->check(true);
    // The test still owns the task, so the coroutine resumes after its screen is gone. It must
    // notice that before it touches a member, posts or shows a text.
    screen.reset();
    QCoro::waitFor(std::move(running));
    // Gives a stray post the time to reach the backend before its absence is checked.
    QTest::qWait(50);
    QVERIFY(rig.backend.requests(kCheckIn).isEmpty());
    QVERIFY(snacks.texts().isEmpty());
  }

  // The tool links: the path posted, the link opened, failures in the snack bar.
  void webLink_data() {
    // The opened column tells whether the link was handed to the opener, not whether the system
    // then showed it.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fault");  // "", "offline", or an answer body
    QTest::addColumn<QString>("opener");  // "yes", "no" (not opened), "raise"
    QTest::addColumn<QString>("snack");   // "" for none
    QTest::addColumn<bool>("opened");
    QTest::newRow("opened") << "meena" << "/tools/reports" << "" << "yes" << "" << true;
    QTest::newRow("insight page with a query") << "asha" << "/insights?days=30" << "" << "yes" << "" << true;
    // The opener records the link and answers false. That is no error, so the snack bar stays
    // empty.
    QTest::newRow("not opened by the system: nothing said") << "meena" << "/tools/reports" << "" << "no" << "" << true;
    QTest::newRow("refused by the backend") << "ravi" << "/tools/reports" << "" << "yes"
                                            << "You may not open this page." << false;
    QTest::newRow("no connection") << "meena" << "/tools/reports" << "offline" << "yes" << kOffline << false;
    QTest::newRow("answer not a link") << "meena" << "/tools/reports" << R"({"url":"no link here"})" << "yes"
                                       << kOffline << false;
    QTest::newRow("answer not a web link") << "meena" << "/tools/reports" << "{\"url\":\"file:///etc/passwd\"}"
                                           << "yes" << kOffline << false;
    // The fake throws before it records the link, so nothing counts as opened and the offline text
    // appears.
    QTest::newRow("opener fails") << "meena" << "/tools/reports" << "" << "raise" << kOffline << false;
    QTest::newRow("sign-in link over plain http") << "meena" << "/tools/reports"
                                                  << "{\"url\":\"http://talvex.example/web/enter/ab12\"}" << "yes"
                                                  << kOffline << false;
  }
  void webLink() {
    QFETCH(QString, user);
    QFETCH(QString, path);
    QFETCH(QString, fault);
    QFETCH(QString, opener);
    QFETCH(QString, snack);
    QFETCH(bool, opened);
    MeRig rig;
    QVERIFY(rig.signIn(user));
    if (fault == "offline")
      rig.backend.setRefuseConnections(true);
    else if (!fault.isEmpty())
      rig.backend.setFault(kWebLink, BackendFault::answer(200, QJsonDocument::fromJson(fault.toUtf8()).object()));
    // For "raise" the result is false as well, but the throw comes first and the result is not
    // reached.
    rig.opener.result = opener == "yes";
    rig.opener.raise = opener == "raise";
    SnackLog snacks;
    MeScreen screen(rig.app.get(), nullptr);
    // No load comes before this, so links must work on a tab that has no data yet.
    screen.openTool(path);
    // openTool gives no task to wait for, so the request is polled. A refused connection leaves no
    // request behind, hence the way out for the offline row.
    QTRY_VERIFY(!rig.backend.requests(kWebLink).isEmpty() || fault == "offline");
    // An empty list of texts would match at once, so the test first leaves time for a wrong text
    // or an unwanted opening to show up.
    QTest::qWait(50);
    QTRY_COMPARE(snacks.texts(), snack.isEmpty() ? QStringList() : QStringList{snack});
    if (fault != "offline")
      QCOMPARE(rig.bodies(kWebLink).first(), (QJsonObject{{QStringLiteral("to"), path}}));
    QCOMPARE(rig.opener.opened.size(), opened ? 1 : 0);
    if (opened) {
      // The backend keeps the links it issued, and the last one belongs to this request. The
      // opened address must carry that token, which rules out a link built by the screen itself.
      const QJsonArray links = rig.backend.data(QStringLiteral("staff")).value(QLatin1String("web_links")).toArray();
      QCOMPARE(rig.opener.opened.first().toString(),
               rig.backend.baseUrl() + QStringLiteral("/web/enter/") + links.last().toObject().value("token").toString());
    }
  }

  // The refresh tile: its subtitle, its outcome, and no second refresh while one runs.
  void catalogueRefresh() {
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("ravi")));
    // Loads what the device holds for this store, which is nothing yet, so the subtitle starts at
    // 0 products and names no time.
    QCoro::waitFor(rig.catalog.load(rig.session.scope()));
    MeScreen screen(rig.app.get(), nullptr);
    QCOMPARE(screen.refreshSubtitle(), QStringLiteral("0 products on this phone"));
    SnackLog snacks;
    QCoro::waitFor(screen.refreshCatalog());
    QCOMPARE(snacks.texts(), QStringList{QStringLiteral("Products and prices are up to date.")});
    const QString count = QString::number(rig.catalog.count());
    QVERIFY(rig.catalog.count() > 0);
    // The count comes first and a clock time last; what stands between them is left open, since it
    // depends on the moment of the run.
    QVERIFY2(screen.refreshSubtitle().startsWith(count + QStringLiteral(" products on this phone · ")),
             qPrintable(screen.refreshSubtitle()));
    QVERIFY(QRegularExpression(QStringLiteral(" \\d\\d:\\d\\d$")).match(screen.refreshSubtitle()).hasMatch());

    // The backend's own message is never shown here.
    rig.backend.setFault(kCatalog, BackendFault::answer(503, object(R"({"error":"Catalogue is being rebuilt."})")));
    QCoro::waitFor(screen.refreshCatalog());
    QCOMPARE(snacks.texts().last(), kOffline);

    // A refresh started elsewhere disables the tile.
    rig.backend.clearFaults();
    // Holds the next catalogue request for 300 ms, long enough to find the other refresh still
    // under way.
    rig.backend.setFault(kCatalog, BackendFault::delay(300), 1);
    // Earlier refreshes in this test have already left requests, so the check below works on the
    // difference.
    const int before = int(rig.backend.requests(kCatalog).size());
    auto elsewhere = rig.catalog.refresh(&rig.api);
    QVERIFY(screen.refreshing());
    // Has to return without a request of its own: the single new one counted below belongs to the
    // refresh started elsewhere.
    QCoro::waitFor(screen.refreshCatalog());
    QCoro::waitFor(std::move(elsewhere));
    QCOMPARE(int(rig.backend.requests(kCatalog).size()), before + 1);
    QVERIFY(!screen.refreshing());
  }

  // Screens of other areas open through the one hook, and only once the app has them;
  // the worklist's closing loads the tab again.
  void otherScreens() {
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("meena")));
    MeScreen screen(rig.app.get(), nullptr);
    QSignalSpy opened(&screen, &MeScreen::openScreen);
    screen.openPrinter();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().value(0).toString(), QStringLiteral("ReceiptPrinterScreen.qml"));
    const struct {
      void (MeScreen::*open)();
      const char* file;
    } others[] = {{&MeScreen::openWorklist, "WorklistScreen.qml"}, {&MeScreen::openHeld, "HeldScreen.qml"}};
    for (const auto& other : others) {
      opened.clear();
      (screen.*other.open)();
      // The expectation follows the resources built into the program: a screen whose QML file is
      // there must open, and one without must not emit the signal.
      const bool present = QFile::exists(QStringLiteral(":/qt/qml/Tillora/screens/") + QLatin1String(other.file));
      QCOMPARE(opened.size(), present ? 1 : 0);
      if (present)
        QCOMPARE(opened.first().value(0).toString(), QLatin1String(other.file));
    }
    opened.clear();
    screen.openPayslip(QStringLiteral("411"));
    // The id arrives as text and is passed on as the number 411. Nothing is compared when no
    // payslip screen opens.
    if (!opened.isEmpty())
      QCOMPARE(opened.first().value(1).toMap().value("payslipId").toInt(), 411);

    screen.otherClosed(QStringLiteral("ReceiptPrinterScreen.qml"));
    screen.otherClosed(QStringLiteral("HeldScreen.qml"));
    QTest::qWait(100);
    // No load has run since the screen was made, so an empty list proves that closing these two
    // screens starts none.
    QVERIFY(rig.backend.requests(kStaffMe).isEmpty());
    screen.otherClosed(QStringLiteral("WorklistScreen.qml"));
    QTRY_VERIFY(screen.loaded());
    QCOMPARE(rig.backend.requests(kStaffMe).size(), 1);
  }

  // Choosing a language stores it, and the tab's texts follow.
  void language() {
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("ravi")));
    MeScreen screen(rig.app.get(), nullptr);
    QCoro::waitFor(screen.load());
    QCOMPARE(screen.languageIndex(), 0);
    // Looked up by its code so that the test does not depend on the order of the languages. The
    // check below rejects both -1, not found, and 0, which is the current one.
    int hindi = -1;
    for (int i = 0; i < i18n::languages().size(); ++i)
      if (QLatin1String(i18n::languages().at(i).code) == QLatin1String("hi"))
        hindi = i;
    QVERIFY(hindi > 0);
    QSignalSpy changed(&screen, &MeScreen::changed);
    screen.chooseLanguage(hindi);
    // chooseLanguage returns before the change is through, so the new code is polled.
    QTRY_COMPARE(i18n::appLang().code(), QStringLiteral("hi"));
    QVERIFY(changed.size() >= 1);
    QCOMPARE(screen.languageIndex(), hindi);
    // Without this, a text missing from the table would let the comparison below pass in English.
    QVERIFY(screen.todayText() != QStringLiteral("Not checked in today"));
    QCOMPARE(screen.todayText(), i18n::t("Not checked in today"));
    QCOMPARE(screen.checkText(), i18n::t("Check in"));
    // An index past the end must be ignored, not used to read the list.
    screen.chooseLanguage(99);  // not a language: nothing changes
    QTest::qWait(20);
    QCOMPARE(i18n::appLang().code(), QStringLiteral("hi"));
  }

  // Sign-out: the question, then the automatic sending stops before the session
  // ends; waiting bills stay on the device.
  void signOut_data() {
    QTest::addColumn<int>("waiting");
    QTest::addColumn<bool>("yes");
    QTest::newRow("no bills, confirmed") << 0 << true;
    QTest::newRow("two bills, confirmed") << 2 << true;
    QTest::newRow("two bills, cancelled") << 2 << false;
  }
  void signOut() {
    QFETCH(int, waiting);
    QFETCH(bool, yes);
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("ravi")));
    // Saved while signed in, because the bills are looked up by this scope after the session has
    // ended.
    const QString scope = rig.session.scope();
    for (int i = 0; i < waiting; ++i)
      rig.keep();
    // The queue asks for the scope through a callback, so it follows the session and does not hold
    // on to an old value.
    rig.queue.startAuto(&rig.api, [&rig] { return rig.session.scope(); });
    MeScreen screen(rig.app.get(), nullptr);
    QCOMPARE(screen.waiting(), waiting);
    QCOMPARE(screen.signOutSubtitle(),
             waiting ? QString::fromUtf8("2 bills are still waiting to be sent — they stay on this phone.") : QString());

    QStringList asked;
    // The answer is given inside the signal, as the slot runs directly. signOut must therefore be
    // ready for it before it emits the question, or it would wait for an answer that has already
    // come.
    connect(&screen, &MeScreen::askSignOut, &screen, [&](const QString& title, const QString& text) {
      asked << title << text;
      screen.signOutAnswered(yes);
    });
    // Stays empty until the session first reports being signed out, then keeps what the queue was
    // doing at that moment. Later changes do not overwrite it.
    std::optional<bool> autoWhenSignedOut;
    connect(&rig.session, &Session::changed, &screen, [&] {
      if (!rig.session.signedIn() && !autoWhenSignedOut)
        autoWhenSignedOut = rig.queue.autoRunning();
    });
    const QByteArray stored = rig.queue.storedText();
    QCoro::waitFor(screen.signOut());

    QCOMPARE(asked.value(0), QStringLiteral("Sign out?"));
    QCOMPARE(asked.value(1), waiting ? QStringLiteral("Bills still waiting stay on this phone and are sent when you sign in here again.")
                                     : QString());
    if (!yes) {
      // Cancelling leaves everything running: the session, the automatic sending, and no logout
      // request sent.
      QVERIFY(rig.session.signedIn());
      QVERIFY(rig.queue.autoRunning());
      QVERIFY(rig.backend.requests(kLogout).isEmpty());
      return;
    }
    QVERIFY(!rig.session.signedIn());
    // Fails in two cases: the queue was still sending when the session ended, or the session never
    // reported its end and the optional is empty. Looking at the queue afterwards could not tell
    // the order.
    QCOMPARE(autoWhenSignedOut, std::optional<bool>(false));
    QCOMPARE(rig.backend.requests(kLogout).size(), 1);
    QCOMPARE(rig.queue.waitingFor(scope), waiting);
    // The stored text must match the copy taken before the sign-out byte for byte, so the bills
    // were neither removed nor rewritten.
    QCOMPARE(rig.queue.storedText(), stored);
  }
};

QTEST_MAIN(TestMeScreen)
#include "test_me_screen.moc"
