// The apps button and the suite apps page offscreen against the HTTPS test backend:
// the profile chips and "Connect", the badge and its tool tip, the updates card with
// and without an offer, the update started from the page, the sections and tiles,
// the "Update downloaded" message of the start-up check with "Restart now", "Cancel"
// in the progress dialog, and the message of a failed install.
#include "support/test_support.h"
#include "support/view_rig.h"
#include "i18n/i18n.h"
#include "link/apps/zuli_apps_page.h"
#include "link/apps/zuli_apps_page_state.h"
#include "link/zuli_build.h"
#include "link/zuli_link_text.h"
#include "link/apps/zuli_profile.h"
#include "ui/snack_bar.h"
#include "link/update/update_rig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using zuli_link_text::rt;

ZuliAppsPageState* pageOf(test_support::ViewRig& view) {
  return view.controller<ZuliAppsPageState>(QStringLiteral("zuli-apps-page"));
}

// The last message of the snack bar.
QString lastSnack(const QSignalSpy& spy) { return spy.isEmpty() ? QString() : spy.last().at(0).toString(); }

}  // namespace

class TestZuliAppsView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCoro::waitFor(i18n::initI18n(nullptr, test_support::sourceDir() + QStringLiteral("/assets/i18n.json")));
  }
  void init() {
    test_support::failOnQmlWarnings();
    appData = std::make_unique<QTemporaryDir>();
    qputenv("APPDATA", appData->path().toUtf8());
    rig = std::make_unique<UpdateRig>();
    url_opener::setCurrent(&opener);
    opener.opened.clear();
    opener.result = true;
    zuli_apps_page::setZuliProfileOf([] { return QMap<QString, QString>{{"business", "Asha Stores"}}; });
  }
  void cleanup() {
    i18n::appLang().set(QStringLiteral("en"));
    url_opener::setCurrent(nullptr);
    zuli_apps_page::setZuliProfileOf({});
    rig.reset();
    qunsetenv("APPDATA");
    appData.reset();
  }

  // The business name as one chip; "Connect" shares it with the registry's other apps.
  void connectSharesTheProfile() {
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 1200));
    QVERIFY(view.ready());
    QVERIFY(view.click("zuli-apps-open"));
    QTRY_VERIFY(view.item("zuli-apps-chip-business"));
    QCOMPARE(view.item("zuli-apps-chip-business")->property("text").toString(), QStringLiteral("Business: Asha Stores"));
    QCOMPARE(view.text("page-title"), QStringLiteral("TALVEX apps"));
    QVERIFY(!view.item("zuli-apps-nothing-to-share"));
    QCOMPARE(pageOf(view)->chips()->count(), 1);
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    QVERIFY(view.click("zuli-apps-connect"));
    QTRY_COMPARE(lastSnack(snacks), QStringLiteral("Connected — your other TALVEX apps now have these details."));
    QFile file(*zuli_link::windowsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value("business").toString(), QStringLiteral("Asha Stores"));
    QTRY_VERIFY(view.item("zuli-apps-connect")->isEnabled());
  }

  // A business without a name and no file: nothing to share, "Connect" disabled.
  void nothingToShare() {
    zuli_apps_page::setZuliProfileOf([] { return QMap<QString, QString>{{"business", "  "}}; });
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 1200));
    QVERIFY(view.ready());
    QVERIFY(view.click("zuli-apps-open"));
    QTRY_VERIFY(view.item("zuli-apps-nothing-to-share"));
    QCOMPARE(view.text("zuli-apps-nothing-to-share"), QStringLiteral("Nothing to share yet — fill in your details in this app first."));
    QVERIFY(!view.item("zuli-apps-connect")->isEnabled());
  }

  // The file's values, one of only spaces among them, show as chips in the keys' order;
  // a write that cannot happen says there is no other app to connect.
  void fileValuesAndAFailedWrite() {
    QFile file(*zuli_link::windowsFile());
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"mobile":"98450 12345","name":"   ","business":"Old name"})");
    file.close();
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 1200));
    QVERIFY(view.ready());
    QVERIFY(view.click("zuli-apps-open"));
    QTRY_VERIFY(view.item("zuli-apps-chip-mobile"));
    QList<QString> keys;
    for (const QVariantMap& row : pageOf(view)->chips()->rows())
      keys << row.value("key").toString();
    QCOMPARE(keys, (QList<QString>{"name", "mobile", "business"}));
    QCOMPARE(view.item("zuli-apps-chip-business")->property("text").toString(), QStringLiteral("Business: Asha Stores"));

    // The profile's folder cannot be made now: a file stands in its place.
    QTemporaryDir blocked;
    QFile blocker(blocked.path() + "/TALVEX");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("APPDATA", blocked.path().toUtf8());
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    QVERIFY(view.click("zuli-apps-connect"));
    QTRY_COMPARE(lastSnack(snacks), QStringLiteral("No other TALVEX app to connect yet."));
  }

  // Without an offer: no badge, "Up to date" with a green check, and the closing line.
  void upToDate() {
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 1200));
    QVERIFY(view.ready());
    QCOMPARE(view.item("zuli-apps-open")->property("text").toString(), QStringLiteral("TALVEX apps"));
    QVERIFY(view.click("zuli-apps-open"));
    QTRY_VERIFY(view.item("zuli-apps-all-up-to-date"));
    QCOMPARE(view.text("zuli-apps-all-up-to-date"), QStringLiteral("All your TALVEX apps are up to date."));
    QCOMPARE(view.text("zuli-apps-update-detail-business"), QStringLiteral("Up to date"));
    QVERIFY(view.item("zuli-apps-up-to-date-business"));
    QVERIFY(!view.item("zuli-apps-update-button-business"));
    QVERIFY(!view.item("zuli-apps-badge"));
  }

  // An offer: badge 1, the tool tip with "Update available", "Released" and the date,
  // and "Update" downloads with its dialog and starts the installer with a restart.
  void anOfferAndTheUpdate() {
    rig->offer(rig->windows(491600, UpdateRig::package().size()));
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 1200));
    QVERIFY(view.ready());
    QVERIFY(view.click("zuli-apps-open"));
    QTRY_VERIFY(view.item("zuli-apps-update-button-business"));
    QCOMPARE(view.text("zuli-apps-update-detail-business"), QStringLiteral("Released 08-12-2026"));
    QVERIFY(!view.item("zuli-apps-all-up-to-date"));
    QVERIFY(!view.item("zuli-apps-up-to-date-business"));
    QCOMPARE(zuli_update::zuliUpdateCount().value(), 1);

    QSignalSpy dialog(pageOf(view)->place(), &ZuliUpdatePlace::progressChanged);
    QVERIFY(view.click("zuli-apps-update-button-business"));
    QTRY_COMPARE(rig->installer.quits, 1);
    QVERIFY(dialog.size() >= 2);  // opened, then closed
    QVERIFY(!pageOf(view)->place()->progressOpen());
    QCOMPARE(rig->installer.started.size(), 1);

    view.pop();
    QTRY_VERIFY(view.item("zuli-apps-badge"));
    QCOMPARE(view.item("zuli-apps-badge")->property("text").toString(), QStringLiteral("1"));
    QCOMPARE(view.item("zuli-apps-open")->property("text").toString(),
             rt("TALVEX apps") + QStringLiteral(" · ") + rt("Update available"));
    i18n::appLang().set(QStringLiteral("hi"));
    QCOMPARE(view.item("zuli-apps-open")->property("text").toString(),
             rt("TALVEX apps") + QStringLiteral(" · ") + rt("Update available"));
    QVERIFY(rt("Update available") != QStringLiteral("Update available"));
  }

  // The progress dialog's "Cancel" stops the download: the dialog closes, no package
  // or ".part" stays, and nothing is installed.
  void cancelTheUpdate() {
    rig->zuli.suite().insert("update_mode", "stall");  // half the body, then nothing
    rig->offer(rig->windows(491600, UpdateRig::package().size()));
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 1200));
    QVERIFY(view.ready());
    QVERIFY(view.click("zuli-apps-open"));
    QVERIFY(view.click("zuli-apps-update-button-business"));
    // The download runs (the start-up check's, which the page's joins, or its own).
    QTRY_VERIFY(view.opened("zuli-apps-progress"));
    QTRY_VERIFY(QFileInfo::exists(zuli_update::dir() + QStringLiteral("/business-491600.zip.part")));
    QCOMPARE(view.text("zuli-apps-progress-cancel"), rt("Cancel"));
    QVERIFY(view.click("zuli-apps-progress-cancel"));
    QTRY_VERIFY(!pageOf(view)->place()->progressOpen());
    QTRY_VERIFY(!view.opened("zuli-apps-progress"));
    QCOMPARE(QDir(zuli_update::dir()).entryList(QDir::Files), QStringList());
    QCOMPARE(rig->installer.started.size(), 0);
    QCOMPARE(rig->installer.quits, 0);
  }

  // While a check runs the closing line is hidden and the ring replaces "Check again".
  void whileChecking() {
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 1200));
    QVERIFY(view.ready());
    QVERIFY(view.click("zuli-apps-open"));
    QTRY_VERIFY(view.item("zuli-apps-check-again"));
    rig->zuli.backend.setFault("/static/zuli-apps.json", BackendFault::stall());
    QVERIFY(view.click("zuli-apps-check-again"));
    QTRY_VERIFY(view.item("zuli-apps-checking"));
    QVERIFY(!view.item("zuli-apps-check-again"));
    QVERIFY(!view.item("zuli-apps-all-up-to-date"));
  }

  // Sections with apps only, this app never among the tiles; a tile opens the app's
  // page, and one that does not open says so.
  void sectionsAndTiles() {
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 2400));
    QVERIFY(view.ready());
    QVERIFY(view.click("zuli-apps-open"));
    // The built-in list shows first; the registry's answer replaces it.
    const auto keys = [&] {
      QList<QString> out;
      ZuliAppsPageState* page = pageOf(view);
      if (!page)
        return out;
      for (const QVariantMap& row : page->apps()->rows())
        out << row.value("key").toString();
      return out;
    };
    QTRY_COMPARE(keys(), (QList<QString>{"section-social", "chat", "section-business", "credit", "section-occult",
                                         "astro", "section-vaastu", "vaastu"}));
    QTRY_VERIFY(view.item("zuli-apps-app-credit"));
    QVERIFY(view.item("zuli-apps-section-section-business"));
    QCOMPARE(view.text("zuli-apps-section-count-section-business"), QStringLiteral("1"));
    QVERIFY(!view.item("zuli-apps-section-section-general"));
    QVERIFY(!view.item("zuli-apps-app-business"));

    QVERIFY(view.click("zuli-apps-app-credit"));
    QTRY_COMPARE(opener.opened.size(), 1);
    QCOMPARE(opener.opened[0].toString(), rig->zuli.backend.baseUrl() + "/static/" + zuli_apps::zuliAppById("credit")->web + "/?do=home&from=business");
    opener.result = false;
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    QVERIFY(view.click("zuli-apps-app-chat"));
    QTRY_COMPARE(lastSnack(snacks), QStringLiteral("Could not open it."));
  }

  // The start-up check after the button's first frame downloads the offered package and
  // says so; "Restart now" starts the installer, or says it could not.
  void theStartUpCheck_data() {
    QTest::addColumn<bool>("canInstall");
    QTest::newRow("installer starts") << true;
    QTest::newRow("no installer") << false;
  }
  void theStartUpCheck() {
    QFETCH(bool, canInstall);
    if (!canInstall)
      rig->installer.shell.clear();
    rig->offer(rig->windows(491600, UpdateRig::package().size()));
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 900));
    QVERIFY(view.ready());
    QTRY_VERIFY_WITH_TIMEOUT(view.item("zuli-update-notice-text"), 30000);
    QCOMPARE(view.text("zuli-update-notice-text"), QStringLiteral("Update downloaded — it installs when you close the app."));
    QVERIFY(view.item("zuli-apps-badge"));
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    if (!canInstall)
      QTest::ignoreMessage(QtWarningMsg, "self-update: installing is not available on this system");
    QVERIFY(view.click("zuli-update-restart"));
    QTRY_VERIFY(!view.item("zuli-update-notice-text"));
    if (canInstall) {
      QTRY_COMPARE(rig->installer.quits, 1);
    } else {
      QTRY_COMPARE(lastSnack(snacks), QStringLiteral("Could not open the installer."));
      QCOMPARE(rig->installer.quits, 0);
    }
  }

  // The start after a failed install: "Could not install the update." shows without
  // "Restart now", and the close button dismisses it.
  void aFailedInstallAtStart() {
    const QString package = zuli_update::dir() + QStringLiteral("/business-491600.zip");
    QFile zip(package);
    QVERIFY(zip.open(QIODevice::WriteOnly) && zip.write(UpdateRig::package()) > 0);
    zip.close();
    QFile log(package + QStringLiteral(".log"));
    QVERIFY(log.open(QIODevice::WriteOnly) && log.write("copy failed (robocopy 8)\r\n") > 0);
    log.close();
    rig->offer(rig->windows(491600, UpdateRig::package().size()));
    QVERIFY(QCoro::waitFor(rig->zuli.prefs.set(
        "zuli.update.ready", compact(QJsonObject{{"build", 491600}, {"path", package}}))));
    QVERIFY(QCoro::waitFor(rig->zuli.prefs.set("zuli.update.tried", 491600)));
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 900));
    QVERIFY(view.ready());
    QTRY_VERIFY_WITH_TIMEOUT(view.item("zuli-update-notice-text"), 30000);
    QCOMPARE(view.text("zuli-update-notice-text"), QStringLiteral("Could not install the update."));
    QVERIFY(!view.item("zuli-update-restart"));
    QVERIFY(!view.item("zuli-apps-badge"));
    QVERIFY(view.click("zuli-update-dismiss"));
    QTRY_VERIFY(!view.item("zuli-update-notice-text"));
    QCOMPARE(rig->installer.started.size(), 0);
  }

private:
  std::unique_ptr<QTemporaryDir> appData;
  std::unique_ptr<UpdateRig> rig;
  RecordingUrlOpener opener;
};

QTEST_MAIN(TestZuliAppsView)
#include "test_zuli_apps_view.moc"
