// The suite apps page's controller against the HTTPS test backend: the profile it
// shows, the update check and the apps button's count, results after the page has
// gone, the check on the app's return, and the address of an app's web page.
#include "link/apps/zuli_app_links.h"
#include "link/apps/zuli_apps_page.h"
#include "link/apps/zuli_apps_page_state.h"
#include "link/zuli_build.h"
#include "link/apps/zuli_profile.h"
#include "platform/app_lifecycle.h"
#include "link/update/update_rig.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An opener that fails in the way it cannot say with false.
class ThrowingUrlOpener final : public UrlOpener {
public:
  // The unreachable co_return makes this a coroutine. The exception is therefore stored in the
  // task and reaches the caller when it awaits the result, not at the call itself.
  QCoro::Task<bool> openExternal(QUrl) override {
    throw UrlOpenError("no browser");
    co_return false;
  }
};

QStringList chipTexts(ZuliAppsPageState& page) {
  QStringList texts;
  for (const QVariantMap& row : page.chips()->rows())
    texts << row.value("text").toString();
  return texts;
}

}  // namespace

class TestZuliAppsPage : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs before each test and each data row. APPDATA points to a fresh directory before the rig is
  // built, so no profile file is carried over from an earlier row.
  void init() {
    released = 0;
    appData = std::make_unique<QTemporaryDir>();
    qputenv("APPDATA", appData->path().toUtf8());
    rig = std::make_unique<UpdateRig>();
  }
  void cleanup() {
    // The profile source is set globally and would otherwise still supply this row's name to the
    // next test.
    zuli_apps_page::setZuliProfileOf({});
    rig.reset();
    qunsetenv("APPDATA");
    appData.reset();
  }

  void theProfileShown_data() {
    QTest::addColumn<QByteArray>("file");  // empty: no file
    QTest::addColumn<QString>("own");      // this app's business name
    QTest::addColumn<QStringList>("chips");
    QTest::newRow("no file, a name") << QByteArray() << "Asha Stores" << QStringList{"Business: Asha Stores"};
    QTest::newRow("no file, no name") << QByteArray() << "" << QStringList{};
    // The own name replaces only the file's business; the mobile number from the file stays, and
    // the chips are compared in order.
    QTest::newRow("the name over the file's")
        << QByteArray(R"({"business":"Old","mobile":"98450"})") << "Asha Stores"
        << QStringList{"Mobile: 98450", "Business: Asha Stores"};
    // An own name of nothing but spaces counts as no name, whereas the next row shows that blanks
    // coming from the file are kept.
    QTest::newRow("a blank name keeps the file's")
        << QByteArray(R"({"business":"Old"})") << "   " << QStringList{"Business: Old"};
    QTest::newRow("spaces in the file still show")
        << QByteArray(R"({"name":"  "})") << "" << QStringList{"Name:   "};
    QTest::newRow("an unreadable file") << QByteArray("{not json") << "" << QStringList{};
  }
  void theProfileShown() {
    QFETCH(QByteArray, file);
    QFETCH(QString, own);
    QFETCH(QStringList, chips);
    if (!file.isEmpty()) {
      const QString path = *zuli_link::windowsFile();
      QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(file);
    }
    // Captures the name by value, since the function stays registered after this test body
    // returns, until cleanup clears it.
    zuli_apps_page::setZuliProfileOf([own] { return QMap<QString, QString>{{"business", own}}; });
    ZuliAppsPageState page(nullptr, nullptr);
    QVERIFY(!page.loaded());
    QCoro::waitFor(page.load());
    QVERIFY(page.loaded());
    QCOMPARE(chipTexts(page), chips);
    // Connecting needs at least one profile value to pass on, so it goes with the chips: with none
    // shown it is off.
    QCOMPARE(page.canConnect(), !chips.isEmpty());
  }

  void theCheckSetsTheCount_data() {
    QTest::addColumn<int>("newer");
    QTest::addColumn<int>("count");
    QTest::newRow("no offer") << 0 << 0;
    QTest::newRow("an offer") << 1 << 1;
  }
  void theCheckSetsTheCount() {
    QFETCH(int, newer);
    QFETCH(int, count);
    // The offered build is this app's own plus newer: the same build is no update, one higher is.
    rig->offer(rig->windows(zuliBuild + newer));
    ZuliAppsPageState page(nullptr, nullptr);
    QCoro::waitFor(page.checkUpdates());
    QCOMPARE(zuli_update::zuliUpdateCount().value(), count);
    QCOMPARE(page.selfUpdate().has_value(), count == 1);
    QCOMPARE(page.allUpToDate(), count == 0);
    // This app has its row in either case; only the row's offer flag tells whether there is
    // something to install.
    QCOMPARE(page.updates()->count(), 1);
    QCOMPARE(page.updates()->row(0).value("offer").toBool(), count == 1);
    // A forced check asks the backend again.
    QTRY_COMPARE(rig->zuli.http.pending(), 0);
    rig->zuli.backend.clearLog();
    QCoro::waitFor(page.checkUpdates());
    QCOMPARE(rig->zuli.backend.requests("/static/zuli-apps.json").size(), 1);
  }

  // A page closed while its check runs changes nothing when the answer comes.
  void aLateCheckIsDropped() {
    rig->offer(rig->windows(zuliBuild + 1));
    QCoro::waitFor(zuli_registry::ensureZuliRegistry());
    QTRY_COMPARE(rig->zuli.http.pending(), 0);
    rig->zuli.backend.clearLog();
    rig->zuli.backend.setFault("/static/zuli-apps.json", BackendFault::hold());
    auto page = std::make_unique<ZuliAppsPageState>(nullptr, nullptr);
    // The order matters: the request must have reached the backend before the page is destroyed,
    // and the held answer is released only afterwards. The task is kept outside the page so it can
    // still be awaited.
    auto check = page->checkUpdates();
    QVERIFY(page->checking());
    QTRY_COMPARE(rig->zuli.backend.requests("/static/zuli-apps.json").size(), 1);
    page.reset();
    QTRY_VERIFY(release() > 0);
    QCoro::waitFor(std::move(check));
    // The offer is one build newer, which would set the count to 1 if the page were still there.
    QCOMPARE(zuli_update::zuliUpdateCount().value(), 0);
  }

  // The app's return checks again, unless a check is running.
  void theReturnChecksAgain() {
    AppLifecycle lifecycle;
    ZuliAppsPageState page(&lifecycle, nullptr);
    page.start();
    QTRY_VERIFY(page.loaded() && !page.checking());
    QTRY_COMPARE(rig->zuli.http.pending(), 0);
    rig->zuli.backend.clearLog();
    rig->zuli.backend.setFault("/static/zuli-apps.json", BackendFault::hold());
    Q_EMIT lifecycle.resumed();
    QVERIFY(page.checking());
    // The first check is still held at this point, so this second return must not send a request;
    // the log is compared with 1 again once the check has ended.
    Q_EMIT lifecycle.resumed();
    QTRY_COMPARE(rig->zuli.backend.requests("/static/zuli-apps.json").size(), 1);
    QTRY_VERIFY(release() > 0);
    QTRY_VERIFY(!page.checking());
    QCOMPARE(rig->zuli.backend.requests("/static/zuli-apps.json").size(), 1);
  }

  void anAppsWebPage() {
    const auto credit = zuli_apps::zuliAppById("credit");
    QVERIFY(credit);
    QCOMPARE(zuli_link::zuliAppUrl(*credit).toString(),
             rig->zuli.backend.baseUrl() + "/static/" + credit->web + "/?do=home&from=business");
    ThrowingUrlOpener throwing;
    url_opener::setCurrent(&throwing);
    // The opener's exception must come out as a plain false, not travel on to the caller.
    QVERIFY(!QCoro::waitFor(zuli_link::openZuliApp(*credit)));
    RecordingUrlOpener recording;
    url_opener::setCurrent(&recording);
    QVERIFY(QCoro::waitFor(zuli_link::openZuliApp(*credit)));
    QCOMPARE(recording.opened.size(), 1);
    // The openers are locals and only their address is registered, so it is taken back before they
    // go out of scope.
    url_opener::setCurrent(nullptr);
    const QSet<QString> installed = QCoro::waitFor(zuli_link::installedZuliApps());
    QCOMPARE(installed.size(), zuli_apps::appsInUse().size());
  }

private:
  // Sends the held registry answers; counts every one sent so far (the answer is held a
  // moment after the request is logged).
  int release() { return released += rig->zuli.backend.releaseHeld(QStringLiteral("/static/zuli-apps.json")); }

  // A running total, because QTRY_VERIFY may evaluate release() again after it has succeeded; a
  // bare count would then be 0 and fail the check.
  int released = 0;
  // Declared before the rig so that the rig is destroyed first, while its directory still exists;
  // cleanup keeps the same order.
  std::unique_ptr<QTemporaryDir> appData;
  std::unique_ptr<UpdateRig> rig;
};

QTEST_GUILESS_MAIN(TestZuliAppsPage)
#include "test_zuli_apps_page.moc"
