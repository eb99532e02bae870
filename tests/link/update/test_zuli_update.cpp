// The self-update: the offer, the download and its checks, the install script, the
// ready record at start-up, the update the user starts, and the build's date.
#include "link/zuli_build.h"
#include "link/zuli_link_text.h"
#include "ui/snack_bar.h"
#include "link/update/update_rig.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

// An offer made from this entry counts as the program's own (isSelf). With another id, such as
// "credit", runZuliUpdate returns false and starts nothing.
ZuliApp self(const QJsonObject& windows) {
  ZuliApp app;
  app.id = QStringLiteral("business");
  app.name = QStringLiteral("TALVEX Business");
  app.windows = windows;
  return app;
}

// A file that cannot be opened gives "<missing>" and not empty bytes, so a failed comparison tells
// an absent file from an empty one.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failing QVERIFY returns from this helper alone, not from the test that called it. The file is
// closed when f goes out of scope, so the bytes can be read as soon as the call returns.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Only plain files are listed, sorted by name, so the expected lists must be written in that
// order. A subfolder does not show up in the result.
QStringList names(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// The install script for a program in C:\Apps\Tillora with a restart.
QString scriptFor(const QString& signer) {
  return zuli_update::zuliApplyScript("C:\\Apps\\Tillora", "C:\\Apps\\Tillora\\tillora.exe", 4242, true,
                                      "C:\\T\\unpacked_business", "C:\\T\\business-491600.zip", signer);
}

// Whether `text` holds `pieces` one after the other; says which one is missing.
bool inOrder(const QString& text, const QStringList& pieces) {
  // The search goes on behind the end of the last match, so pieces cannot overlap and a repeated
  // piece needs a second occurrence: in "aba" the pieces "a", "a" are found at 0 and 2, while "b",
  // "b" fail.
  qsizetype from = 0;
  for (const QString& piece : pieces) {
    const qsizetype at = text.indexOf(piece, from);
    if (at < 0) {
      qWarning("not found in its place: %s", qPrintable(piece));
      return false;
    }
    from = at + piece.size();
  }
  return true;
}

// The expected script for a build without a signer, compared character by character with its \r\n
// ends; the closing Start-Process line is left out and theScript appends it for a restart. Process
// 4242 must have ended and the package must have passed its checks before robocopy fills
// update.new, and only then do installed entries move to update.old. robocopy reports success with
// codes below 8, so 8 is the first that throws. $ok is set last, so after a failure the zip and
// its log remain.
const QString kRestartScript = QStringLiteral(
    "$zip = 'C:\\T\\business-491600.zip'; $work = 'C:\\T\\unpacked_business'; $dest = 'C:\\Apps\\Tillora'; "
    "$exe = 'C:\\Apps\\Tillora\\tillora.exe'; $signer = ''; $lib = 'data\\app.so'\r\n"
    "$log = $zip + \".log\"; $stage = Join-Path $dest 'update.new'; $aside = Join-Path $dest 'update.old'; "
    "$placed = @(); $swapping = $false; $ok = $false\r\n"
    "Wait-Process -Id 4242 -Timeout 120 -ErrorAction SilentlyContinue\r\n"
    "if (Get-Process -Id 4242 -ErrorAction SilentlyContinue) { Add-Content -LiteralPath $log -Value (\"\" + "
    "(Get-Date) + \" still running\"); exit 1 }\r\n"
    "Start-Sleep -Milliseconds 700\r\n"
    "$ErrorActionPreference = 'Stop'\r\n"
    "function Restore-Program {\r\n"
    "  foreach ($name in $placed) { Remove-Item -LiteralPath (Join-Path $dest $name) -Recurse -Force }\r\n"
    "  if (Test-Path -LiteralPath $aside) {\r\n"
    "    foreach ($item in @(Get-ChildItem -LiteralPath $aside -Force)) {\r\n"
    "      $target = Join-Path $dest $item.Name\r\n"
    "      if (Test-Path -LiteralPath $target) { Remove-Item -LiteralPath $target -Recurse -Force }\r\n"
    "      Move-Item -LiteralPath $item.FullName -Destination $target\r\n"
    "    }\r\n"
    "    Remove-Item -LiteralPath $aside -Recurse -Force\r\n"
    "  }\r\n"
    "}\r\n"
    "try {\r\n"
    "  foreach ($old in @($stage, $aside)) { if (Test-Path -LiteralPath $old) { Remove-Item -LiteralPath "
    "$old -Recurse -Force } }\r\n"
    "  $trusted = $signer\r\n"
    "  if (-not $trusted) { $own = Get-AuthenticodeSignature -LiteralPath $exe; if ($own.Status -eq 'Valid') "
    "{ $trusted = $own.SignerCertificate.Thumbprint } }\r\n"
    "  if (-not $trusted) { throw \"no trusted signer: the installed program is not signed and the build "
    "names no signer\" }\r\n"
    "  if (Test-Path -LiteralPath $work) { Remove-Item -LiteralPath $work -Recurse -Force }\r\n"
    "  Add-Type -AssemblyName System.IO.Compression.FileSystem\r\n"
    "  $root = [System.IO.Path]::GetFullPath($work + '\\')\r\n"
    "  $archive = [System.IO.Compression.ZipFile]::OpenRead($zip); try { foreach ($entry in "
    "$archive.Entries) { if (-not [System.IO.Path]::GetFullPath($root + $entry.FullName).StartsWith($root, "
    "[System.StringComparison]::OrdinalIgnoreCase)) { throw (\"outside the package: \" + $entry.FullName) } "
    "} } finally { $archive.Dispose() }\r\n"
    "  Expand-Archive -LiteralPath $zip -DestinationPath $work -Force -ErrorAction Stop\r\n"
    "  $src = Get-ChildItem -LiteralPath $work -Directory | Select-Object -First 1\r\n"
    "  if (-not $src) { throw \"empty update\" }\r\n"
    "  foreach ($need in @((Split-Path -Leaf $exe), $lib)) { if (-not (Test-Path -LiteralPath (Join-Path "
    "$src.FullName $need) -PathType Leaf)) { throw (\"not a whole program: no \" + $need) } }\r\n"
    "  $program = @(Get-ChildItem -LiteralPath $src.FullName -Recurse -File -Force | Where-Object { "
    "$_.Extension -in '.exe', '.dll', '.so', '.ocx', '.sys', '.cpl', '.scr' -or $_.FullName -eq (Join-Path "
    "$src.FullName $lib) })\r\n"
    "  foreach ($file in $program) { $sig = Get-AuthenticodeSignature -LiteralPath $file.FullName; if "
    "($sig.Status -ne 'Valid' -or $sig.SignerCertificate.Thumbprint -ne $trusted) { throw (\"not signed by "
    "the publisher: \" + $file.FullName) } }\r\n"
    "  robocopy $src.FullName $stage /E /R:5 /W:1 /NFL /NDL /NJH /NJS /NP | Out-Null\r\n"
    "  if ($LASTEXITCODE -ge 8) { throw \"copy failed (robocopy $LASTEXITCODE)\" }\r\n"
    "  [void][System.IO.Directory]::CreateDirectory($aside); $swapping = $true\r\n"
    "  foreach ($item in @(Get-ChildItem -LiteralPath $stage -Force)) {\r\n"
    "    $target = Join-Path $dest $item.Name\r\n"
    "    if (Test-Path -LiteralPath $target) { Move-Item -LiteralPath $target -Destination (Join-Path $aside "
    "$item.Name) }\r\n"
    "    Move-Item -LiteralPath $item.FullName -Destination $target\r\n"
    "    $placed += $item.Name\r\n"
    "  }\r\n"
    "  $ok = $true\r\n"
    "} catch {\r\n"
    "  Add-Content -LiteralPath $log -Value (\"\" + (Get-Date) + \" \" + $_)\r\n"
    "  if ($swapping) { try { Restore-Program } catch { Add-Content -LiteralPath $log -Value (\"\" + "
    "(Get-Date) + \" restore failed: \" + $_) } }\r\n"
    "}\r\n"
    "Remove-Item -LiteralPath $stage -Recurse -Force -ErrorAction SilentlyContinue\r\n"
    "if ($ok) { Remove-Item -LiteralPath $aside, $work, $zip -Recurse -Force -ErrorAction SilentlyContinue "
    "}\r\n");

}  // namespace

// The tests follow an update along its path: zuliOffer turns the registry's "windows" object into
// an offer or nothing, download brings the package into zuli_update::dir(), and applyWindows
// writes business_apply.ps1 and starts it through the rig's installer, where starts and quits are
// counted. Two preferences carry the state from one run to the next: "zuli.update.ready" holds the
// build and path of a downloaded package, "zuli.update.tried" the build whose install was last
// started.
class TestZuliUpdate : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // failOnWarning holds for one test function only, so it has to be set here before each one. The
  // fresh rig keeps preferences, requests and counted starts of one data row out of the next.
  void init() {
    // Qt's own reports of a guard released twice or of a reply ended twice.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("shared QObject|Internal problem")));
    rig = std::make_unique<UpdateRig>();
    rig->zuli.run.update.restartPauseMs = 1;
  }
  void cleanup() { rig.reset(); }

  // An offer needs a numeric build greater than the running one and an https address. Size and
  // digest may be left out, but a malformed one refuses the whole offer instead of being ignored.
  void offers_data() {
    QTest::addColumn<QJsonObject>("windows");
    QTest::addColumn<qint64>("build");  // 0: no offer
    const QString https = QStringLiteral("https://downloads.example/business/business-491600.zip");
    const QString digest(64, QLatin1Char('a'));
    QTest::newRow("the build of this program") << QJsonObject{{"build", zuliBuild}, {"zip", https}} << 0LL;
    QTest::newRow("one build newer") << QJsonObject{{"build", zuliBuild + 1}, {"zip", https}} << qint64(zuliBuild + 1);
    // The build is cut, not rounded: zuliBuild + 1.9 gives zuliBuild + 1, where rounding would
    // give zuliBuild + 2.
    QTest::newRow("a fraction is dropped") << QJsonObject{{"build", zuliBuild + 1.9}, {"zip", https}} << qint64(zuliBuild + 1);
    QTest::newRow("no zip") << QJsonObject{{"build", zuliBuild + 1}} << 0LL;
    QTest::newRow("empty zip") << QJsonObject{{"build", zuliBuild + 1}, {"zip", ""}} << 0LL;
    QTest::newRow("an http address") << QJsonObject{{"build", zuliBuild + 1}, {"zip", "http://downloads.example/b.zip"}} << 0LL;
    QTest::newRow("not an address") << QJsonObject{{"build", zuliBuild + 1}, {"zip", "business.zip"}} << 0LL;
    QTest::newRow("a build as text") << QJsonObject{{"build", "491600"}, {"zip", https}} << 0LL;
    QTest::newRow("a size as text") << QJsonObject{{"build", zuliBuild + 1}, {"zip", https}, {"size", "9"}} << 0LL;
    QTest::newRow("a digest") << QJsonObject{{"build", zuliBuild + 1}, {"zip", https}, {"sha256", digest}} << qint64(zuliBuild + 1);
    QTest::newRow("a digest too short") << QJsonObject{{"build", zuliBuild + 1}, {"zip", https}, {"sha256", "abc"}} << 0LL;
  }
  void offers() {
    QFETCH(QJsonObject, windows);
    QFETCH(qint64, build);
    const auto offer = zuli_update::zuliOffer(self(windows), zuliBuild, {}, false);
    // 0 stands for "no offer" in the data, which works because an offer's build must be greater
    // than zuliBuild.
    QCOMPARE(offer ? offer->build : 0, build);
    if (offer) {
      QVERIFY(offer->isSelf());
      QVERIFY(!offer->install);
    }
    // An app without any "windows" values gives no offer either; this does not depend on the row.
    QVERIFY(!zuli_update::zuliOffer(ZuliApp{}, zuliBuild, {}, false));
  }

  void theCheckCountsTheOffer_data() {
    QTest::addColumn<int>("newer");
    QTest::addColumn<int>("count");
    QTest::newRow("same build") << 0 << 0;
    QTest::newRow("one newer") << 1 << 1;
  }
  void theCheckCountsTheOffer() {
    QFETCH(int, newer);
    QFETCH(int, count);
    // The backend serves the package under the name set here, and the offer's address has to use
    // the same name. For a name it does not serve it answers 404, which failedAnswers relies on.
    rig->zuli.suite().insert("update_package", QStringLiteral("business-%1.zip").arg(zuliBuild + newer));
    rig->offer(QJsonObject{{"build", zuliBuild + newer},
                           {"zip", rig->packageUrl(QStringLiteral("business-%1.zip").arg(zuliBuild + newer))}});
    ZuliUpdatePlace place;
    place.setShown(true);
    QCoro::waitFor(zuli_update::zuliCheckForUpdates(&place));
    QCOMPARE(zuli_update::zuliUpdateCount().value(), count);
    const QString package = zuli_update::dir() + QStringLiteral("/business-%1.zip").arg(zuliBuild + newer);
    // The check does more than count: it downloads the newer package straight away, so the file
    // exists exactly when the count is 1.
    QCOMPARE(QFileInfo::exists(package), count == 1);
    if (count == 1) {
      QCOMPARE(read(package), UpdateRig::package());
      // The ready record is JSON text. If it is absent, value_or gives an empty text, which parses
      // to an empty object, and the build then compares as 0 and fails the test cleanly.
      const auto ready = QJsonDocument::fromJson(rig->zuli.prefs.getString("zuli.update.ready").value_or("").toUtf8()).object();
      QCOMPARE(ready.value("build").toInteger(), zuliBuild + 1);
      QCOMPARE(ready.value("path").toString(), package);
      QCOMPARE(place.notice(), zuli_link_text::rt("Update downloaded — it installs when you close the app."));
      // Closing the app installs without a restart.
      QVERIFY(zuli_update::runExitHook());
      QCOMPARE(rig->installer.started.size(), 1);
      QVERIFY(!read(zuli_update::dir() + "/business_apply.ps1").contains("Start-Process"));
      // The app is already closing when the exit hook runs, so it asks for no quit, unlike an
      // install with a restart.
      QCOMPARE(rig->installer.quits, 0);
    } else {
      QVERIFY(place.notice().isEmpty());
      QVERIFY(!zuli_update::runExitHook());
    }
    // Once per run.
    rig->zuli.backend.clearLog();
    // The second check of a run sends no request at all, not even for the registry. A test that
    // needs another check has to call nextStart first, as aFailedInstallIsToldOnce does.
    QCoro::waitFor(zuli_update::zuliCheckForUpdates(&place));
    QCOMPARE(rig->zuli.backend.requests().size(), 0);
  }

  void downloads_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("bytes");       // -1: the whole package
    QTest::addColumn<int>("size");        // the registry's "size"; -1: the package's
    QTest::addColumn<QString>("sha256");  // "good", "bad" or empty
    QTest::addColumn<QString>("error");
    QTest::newRow("with a length") << "whole" << -1 << 0 << "" << "";
    QTest::newRow("with a length and the size") << "whole" << -1 << -1 << "good" << "";
    // With neither a length in the answer nor a size in the registry there is nothing to measure
    // the body against, so whatever arrived by its end is taken as the package.
    QTest::newRow("without a length") << "no-length" << -1 << 0 << "" << "";
    QTest::newRow("without a length, with the size") << "no-length" << -1 << -1 << "" << "";
    QTest::newRow("999 of 1000") << "whole" << 999 << 1000 << "" << "incomplete download";
    // The answer gives no length here, so only the registry's size, that of the whole package, can
    // show that 100 bytes are too few.
    QTest::newRow("short without a length") << "no-length" << 100 << -1 << "" << "incomplete download";
    QTest::newRow("the last byte never comes") << "cut" << -1 << 0 << "" << "incomplete download";
    QTest::newRow("a wrong digest") << "whole" << -1 << -1 << "bad" << "checksum mismatch";
    QTest::newRow("a stalled body") << "stall" << -1 << 0 << "" << "stalled";
  }
  void downloads() {
    QFETCH(QString, mode);
    QFETCH(int, bytes);
    QFETCH(int, size);
    QFETCH(QString, sha256);
    QFETCH(QString, error);
    zuli_update::DownloadLimits limits;
    // The shorter limit keeps the stalled row quick. It holds for the other rows too, so their
    // bodies must not pause for 1.5 seconds.
    limits.stallMs = 1500;
    const QByteArray whole = UpdateRig::package();
    rig->zuli.suite().insert("update_mode", mode);
    if (bytes >= 0)
      rig->zuli.suite().insert("update_bytes", bytes);
    // -1 becomes the true size of the package, while 0 is passed on and means that the registry
    // gives no size.
    QJsonObject windows = rig->windows(491600, size < 0 ? whole.size() : size);
    // The bad digest is 64 zeros, which is well formed, so the offer stands and the mismatch is
    // found only after the download. A malformed digest such as "abc" would already be refused by
    // zuliOffer.
    if (!sha256.isEmpty())
      windows.insert("sha256", sha256 == "good" ? UpdateRig::digest(whole) : QString(64, QLatin1Char('0')));
    const auto offer = zuli_update::zuliOffer(self(windows), zuliBuild, {}, false);
    QVERIFY(offer);
    QList<double> fractions;
    // The callback writes to a local list by reference; that holds because waitFor returns only
    // when the download has ended.
    const auto result = QCoro::waitFor(zuli_update::download(*offer, [&](double f) { fractions << f; }, limits));
    QCOMPARE(result.error, error);
    const QString package = zuli_update::dir() + "/business-491600.zip";
    if (error.isEmpty()) {
      QCOMPARE(result.file, package);
      QCOMPARE(read(package), whole);
      // Progress is told only while the whole is known.
      if (mode != "no-length" || size != 0)
        QCOMPARE(fractions.last(), 1.0);
      else
        QVERIFY(fractions.isEmpty());
    } else {
      // names lists every plain file in the folder, so an empty list rules out the package and its
      // ".part" alike.
      QCOMPARE(names(zuli_update::dir()), QStringList());  // no package, no part
    }
  }

  void failedAnswers() {
    QJsonObject gone = rig->windows(491601);
    // The address is replaced by one that the backend has no package for. The offer itself is
    // valid, so the failure appears only in download, with the status number in the error.
    gone.insert("zip", rig->packageUrl("business-491601.zip"));
    const auto offer = zuli_update::zuliOffer(self(gone), zuliBuild, {}, false);
    QVERIFY(offer);
    QCOMPARE(QCoro::waitFor(zuli_update::download(*offer)).error, QStringLiteral("HTTP 404"));
    zuli_update::DownloadLimits limits;
    // headersMs limits the wait for the answer to begin and ends as "no answer"; stallMs is for a
    // body that stops halfway and ends as "stalled". The fault below never answers, so this is the
    // limit that fires.
    limits.headersMs = 1500;
    rig->zuli.backend.setFault("/static/updates/business-491600.zip", BackendFault::stall());
    const auto stalled = zuli_update::zuliOffer(self(rig->windows(491600)), zuliBuild, {}, false);
    QCOMPARE(QCoro::waitFor(zuli_update::download(*stalled, {}, limits)).error, QStringLiteral("no answer"));
    QCOMPARE(names(zuli_update::dir()), QStringList());
  }

  // A body that goes on past the size announced for it stops there: the ".part" file,
  // written as it arrives, never holds more, and nothing is left.
  void theAnnouncedSizeIsNeverPassed_data() {
    QTest::addColumn<int>("size");  // the registry's; the answer gives no length
    QTest::addColumn<QString>("error");
    QTest::newRow("the registry's size") << 100000 << "larger than announced";
    QTest::newRow("no size at all") << 0 << "too large";
  }
  void theAnnouncedSizeIsNeverPassed() {
    QFETCH(int, size);
    QFETCH(QString, error);
    rig->zuli.suite().insert("update_mode", "endless");
    zuli_update::DownloadLimits limits;
    limits.maxBytes = 200000;
    // The registry's size is the cap where there is one, here 100000 bytes; without it maxBytes
    // takes over, here 200000. Each of the two caps has its own error text.
    const qint64 cap = size > 0 ? size : limits.maxBytes;
    const auto offer = zuli_update::zuliOffer(self(rig->windows(491600, size)), zuliBuild, {}, false);
    const QString part = zuli_update::dir() + "/business-491600.zip.part";
    qint64 largest = 0;
    double furthest = 0;
    // The ".part" file is measured from inside the progress callback, while the download is still
    // writing. Afterwards it would be too late, since a failed download removes it.
    const auto result = QCoro::waitFor(zuli_update::download(*offer, [&](double f) {
      largest = qMax(largest, QFileInfo(part).size());
      furthest = qMax(furthest, f);
    }, limits));
    QCOMPARE(result.error, error);
    QVERIFY2(largest <= cap, qPrintable(QString::number(largest)));
    QVERIFY(furthest <= 1.0);
    QCOMPARE(names(zuli_update::dir()), QStringList());
  }

  // One byte at a time keeps under the stall limit; the overall limit for the package's
  // size ends it all the same.
  void aTrickleEndsAtTheOverallLimit() {
    rig->zuli.suite().insert("update_mode", "trickle");
    zuli_update::DownloadLimits limits;
    // The overall limit is the time the size needs at this speed plus the grace. At 1 << 30 bytes
    // a second the package's share is next to nothing, so about 400 ms are left.
    limits.lineBytesPerSecond = 1 << 30;
    limits.graceMs = 400;
    const auto offer = zuli_update::zuliOffer(self(rig->windows(491600)), zuliBuild, {}, false);
    int pieces = 0;
    const auto result = QCoro::waitFor(zuli_update::download(*offer, [&](double) { ++pieces; }, limits));
    QCOMPARE(result.error, QStringLiteral("too slow"));
    QVERIFY(pieces > 0);  // bytes were arriving, the stall limit never fired
    QCOMPARE(names(zuli_update::dir()), QStringList());
    QCOMPARE(limits.overallMs(0), 400);
    // The default limits for 60 MiB: 62914560 bytes at 32768 bytes a second take 1920 seconds, and
    // 5 minutes of grace make it 2220 seconds, or 2220000 ms.
    QCOMPARE(zuli_update::DownloadLimits{}.overallMs(60LL * 1024 * 1024), (5 * 60 + 1920) * 1000LL);
  }

  // "Cancel" in the progress dialog stops the download: no package, no ".part", no install.
  void cancelLeavesNoPackage() {
    rig->zuli.suite().insert("update_mode", "stall");  // half the body, then nothing
    ZuliUpdatePlace place;
    place.setShown(true);
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    const auto offer = zuli_update::zuliOffer(self(rig->windows(491600)), zuliBuild, {}, false);
    bool over = false;
    // It starts as true, so the false checked below must have come from runZuliUpdate.
    bool installed = true;
    // The coroutine takes all it needs as parameters, which are kept in its own frame. Captures
    // would live in the lambda object, which is gone at the end of this statement while the
    // coroutine is still suspended.
    auto run = [](ZuliUpdatePlace* place, ZuliUpdate offer, bool* over, bool* installed) -> QCoro::Task<> {
      *installed = co_await zuli_update::runZuliUpdate(place, offer);
      *over = true;
    }(&place, *offer, &over, &installed);
    // Progress starts at -1, so waiting for more than 0 makes sure that part of the body has
    // arrived and the ".part" file exists. A cancel before that would not test the clean-up.
    QTRY_VERIFY(place.progressOpen() && place.progress() > 0);
    QVERIFY(QFileInfo::exists(zuli_update::dir() + "/business-491600.zip.part"));
    place.cancelProgress();
    // The coroutine ends through the event loop after the cancel, so the result has to be waited
    // for. It also must be over before the locals it points to go out of scope.
    QTRY_VERIFY(over);
    QVERIFY(!installed);
    QVERIFY(!place.progressOpen());
    QCOMPARE(names(zuli_update::dir()), QStringList());
    QVERIFY(rig->installer.started.isEmpty());
    QCOMPARE(rig->installer.quits, 0);
    QVERIFY(snacks.isEmpty());  // the user stopped it: no "Could not download"
    place.cancelProgress();     // with no dialog open it does nothing
  }

  void aCompletePackageIsReused_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("reused");
    QTest::newRow("the exact size") << 5 << true;
    QTest::newRow("no size given") << 0 << true;
    QTest::newRow("another size") << 6 << false;
  }
  void aCompletePackageIsReused() {
    QFETCH(int, size);
    QFETCH(bool, reused);
    const QString package = zuli_update::dir() + "/business-491600.zip";
    // These five bytes are not a real package: without a digest in the offer, reuse is decided by
    // size alone. Sizes 5 and 0 (none given) accept the file, another size fetches it anew.
    write(package, "12345");
    QJsonObject windows = rig->windows(491600, size);
    // A size of 6 would make the new download fail its own size check. The true package size also
    // differs from 5, so the old file is still rejected and the download can succeed.
    if (size == 6)
      windows.insert("size", UpdateRig::package().size());
    const auto result = QCoro::waitFor(zuli_update::download(*zuli_update::zuliOffer(self(windows), zuliBuild, {}, false)));
    QVERIFY(result.ok());
    QCOMPARE(rig->zuli.backend.requests().size(), reused ? 0 : 1);
    QCOMPARE(read(package), reused ? QByteArray("12345") : UpdateRig::package());
  }

  void oldPackagesAreCleared() {
    const QString folder = zuli_update::dir();
    for (const char* name : {"business-491500.zip", "business-491500.zip.log", "business-491590.zip.part",
                             "business_apply.ps1", "business-x.ps1", "credit-491600.zip", "notes.txt"})
      write(folder + "/" + name, "old");
    const auto result = QCoro::waitFor(zuli_update::download(*zuli_update::zuliOffer(self(rig->windows(491600)), zuliBuild, {}, false)));
    QVERIFY(result.ok());
    // Gone are the files of this app's other builds: the zip, its ".log" and a ".part". Scripts,
    // the package of another app and files with unrelated names stay, so clearing goes by the
    // pattern of the name and not by the folder.
    QCOMPARE(names(folder), (QStringList{"business-491600.zip", "business-x.ps1", "business_apply.ps1",
                                         "credit-491600.zip", "notes.txt"}));
  }

  void theScript_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << "C:\\T\\business-491600.zip" << "'C:\\T\\business-491600.zip'";
    QTest::newRow("apostrophe") << "C:\\Users\\O'Brien\\b.zip" << "'C:\\Users\\O''Brien\\b.zip'";
    // PowerShell accepts the curly single quotes U+2018 to U+201B as string delimiters just like
    // the plain apostrophe. Each must be doubled too, or a path containing one would end the
    // literal early.
    QTest::newRow("left quote") << QString::fromUtf8("C:\\a\u2018b.zip") << QString::fromUtf8("'C:\\a\u2018\u2018b.zip'");
    QTest::newRow("right quote") << QString::fromUtf8("C:\\a\u2019b.zip") << QString::fromUtf8("'C:\\a\u2019\u2019b.zip'");
    QTest::newRow("low quote") << QString::fromUtf8("C:\\a\u201Ab.zip") << QString::fromUtf8("'C:\\a\u201A\u201Ab.zip'");
    QTest::newRow("reversed quote") << QString::fromUtf8("C:\\a\u201Bb.zip") << QString::fromUtf8("'C:\\a\u201B\u201Bb.zip'");
    // Both quotes in the path are doubled and the literal's own closing quote follows, hence three
    // at the end. The Remove-Item text thus stays part of the string and is never run.
    QTest::newRow("code after a quote") << "C:\\x'; Remove-Item C:\\ -Recurse; '" << "'C:\\x''; Remove-Item C:\\ -Recurse; '''";
    // Inside single quotes PowerShell expands neither $ nor the backtick, so they must stay
    // unchanged; escaping them would alter the path.
    QTest::newRow("dollar and backtick") << "C:\\$(calc)`n.zip" << "'C:\\$(calc)`n.zip'";
  }
  void theScript() {
    QFETCH(QString, path);
    QFETCH(QString, literal);
    const QString dest = "C:\\Apps\\Tillora";
    const QString exe = "C:\\Apps\\Tillora\\tillora.exe";
    const QString work = "C:\\T\\unpacked_business";
    QString expected = kRestartScript;
    // The path is written out just once, in the first line, and the rest of the script uses $zip.
    // One replaced literal therefore gives the whole expected text.
    expected.replace("'C:\\T\\business-491600.zip'", literal);
    QCOMPARE(zuli_update::zuliApplyScript(dest, exe, 4242, false, work, path, {}), expected);
    QCOMPARE(zuli_update::zuliApplyScript(dest, exe, 4242, true, work, path, {}),
             expected + "Start-Process -FilePath $exe\r\n");
  }

  // The signer rule: the trusted signer is settled before anything is unpacked or
  // copied (the build's, else the installed program's valid one; none stops the script
  // with the reason in the log), and every program file of the package must carry a
  // valid signature of it before the copy.
  void theScriptInstallsOnlyWhatThePublisherSigned_data() {
    QTest::addColumn<QString>("signer");
    QTest::newRow("the build names no signer") << "";
    QTest::newRow("the build names one") << "0123456789ABCDEF0123456789ABCDEF01234567";
  }
  void theScriptInstallsOnlyWhatThePublisherSigned() {
    QFETCH(QString, signer);
    const QString script = scriptFor(signer);
    // The first line holds all the values handed in, so the signer is checked there. With no
    // signer it must still be an empty literal, because the script tests $signer for emptiness.
    QVERIFY(script.section("\r\n", 0, 0).endsWith("; $signer = '" + signer + "'; $lib = 'data\\app.so'"));
    QVERIFY(inOrder(script, {
        "try {",
        "  $trusted = $signer\r\n",
        "  if (-not $trusted) { $own = Get-AuthenticodeSignature -LiteralPath $exe; if ($own.Status -eq 'Valid') { "
        "$trusted = $own.SignerCertificate.Thumbprint } }\r\n",
        "  if (-not $trusted) { throw \"no trusted signer",
        "Expand-Archive",
        // the program and the app library must be there, and every program file is checked
        "foreach ($need in @((Split-Path -Leaf $exe), $lib))",
        "$program = @(Get-ChildItem -LiteralPath $src.FullName -Recurse -File -Force | Where-Object { $_.Extension -in "
        "'.exe', '.dll', '.so', '.ocx', '.sys', '.cpl', '.scr' -or $_.FullName -eq (Join-Path $src.FullName $lib) })",
        "foreach ($file in $program) { $sig = Get-AuthenticodeSignature -LiteralPath $file.FullName; if ($sig.Status "
        "-ne 'Valid' -or $sig.SignerCertificate.Thumbprint -ne $trusted) { throw",
        "robocopy",
        "} catch {\r\n  Add-Content -LiteralPath $log -Value (\"\" + (Get-Date) + \" \" + $_)",
    }));
    // The log is named after the package. aFailedInstallIsToldOnce places a log under that same
    // name, so a change here has to be made on the reading side as well.
    QVERIFY(script.contains("$log = $zip + \".log\""));
    // Only the package's own signatures decide: no check is skipped for an unsigned program.
    QCOMPARE(script.count("Get-AuthenticodeSignature"), 2);
    QVERIFY(!script.contains("SignerCertificate) {"));
  }

  // Staging and the way back: the package is copied into a staging folder inside the
  // program folder, never over it; the entries it replaces are moved aside, the new ones
  // moved in; any failure after that puts the old ones back; the restart starts
  // whichever program is then in place.
  void theScriptStagesAndRestores() {
    const QString script = scriptFor({});
    QVERIFY(script.contains("$stage = Join-Path $dest 'update.new'; $aside = Join-Path $dest 'update.old'"));
    // Copying straight over the program folder could stop halfway and leave a mix of old and new
    // files with nothing to go back to.
    QVERIFY(!script.contains("robocopy $src.FullName $dest"));
    // $swapping is set before the first move, so any failure from there on triggers the restore.
    // An entry joins $placed only after its move, so Restore-Program deletes new entries first and
    // then brings back what lies in update.old.
    QVERIFY(inOrder(script, {
        // the way back: the new entries out, the old ones in again
        "function Restore-Program {",
        "foreach ($name in $placed) { Remove-Item -LiteralPath (Join-Path $dest $name) -Recurse -Force }",
        "foreach ($item in @(Get-ChildItem -LiteralPath $aside -Force))",
        "Move-Item -LiteralPath $item.FullName -Destination $target",
        "try {",
        "foreach ($old in @($stage, $aside))",  // an earlier run's leftovers go first
        "Get-AuthenticodeSignature -LiteralPath $file.FullName",
        "robocopy $src.FullName $stage ",
        "if ($LASTEXITCODE -ge 8) { throw",
        "$swapping = $true",
        "foreach ($item in @(Get-ChildItem -LiteralPath $stage -Force))",
        "Move-Item -LiteralPath $target -Destination (Join-Path $aside $item.Name)",
        "Move-Item -LiteralPath $item.FullName -Destination $target",
        "$placed += $item.Name",
        "$ok = $true",
        "} catch {",
        "if ($swapping) { try { Restore-Program }",
        "Remove-Item -LiteralPath $stage -Recurse -Force -ErrorAction SilentlyContinue",
        "if ($ok) { Remove-Item -LiteralPath $aside, $work, $zip",
        "Start-Process -FilePath $exe",
    }));
    QVERIFY(script.endsWith("Start-Process -FilePath $exe\r\n"));
    // Every error inside stops the install, not only the ones the script throws.
    QVERIFY(inOrder(script, {"Start-Sleep -Milliseconds 700\r\n$ErrorActionPreference = 'Stop'\r\n", "try {"}));
  }

  // A failed install is told once at the next start, in place of "Update downloaded",
  // its log is kept, and that build is not offered (nor downloaded) again until the
  // registry offers a newer one.
  void aFailedInstallIsToldOnce() {
    const QString package = zuli_update::dir() + "/business-491600.zip";
    write(package, UpdateRig::package());
    // Together with the two preferences below, this is what a failed install leaves behind: the
    // package, its log, a ready record and a tried build with the same number.
    write(package + ".log", "12/18/2026 03:00:00 not signed by the publisher: C:\\T\\tillora.exe\r\n");
    rig->offer(rig->windows(491600));
    QVERIFY(QCoro::waitFor(rig->zuli.prefs.set("zuli.update.ready", compact(QJsonObject{{"build", 491600}, {"path", package}}))));
    QVERIFY(QCoro::waitFor(rig->zuli.prefs.set("zuli.update.tried", 491600)));
    ZuliUpdatePlace place;
    place.setShown(true);
    QCoro::waitFor(zuli_update::zuliCheckForUpdates(&place));
    QCOMPARE(place.notice(), zuli_link_text::rt("Could not install the update."));
    QVERIFY(!place.canRestart());
    place.restartNow();  // the failure notice has no install to start
    QVERIFY(rig->installer.started.isEmpty());
    QCOMPARE(zuli_update::zuliUpdateCount().value(), 0);
    // The update is withheld from the apps page too, not only from the check at start-up.
    QVERIFY(!QCoro::waitFor(zuli_update::zuliSelfUpdate(true)));
    QVERIFY(QFileInfo::exists(package + ".log"));
    QCOMPARE(rig->zuli.backend.requests("/static/updates/business-491600.zip").size(), 0);

    // The next start says nothing more and still offers nothing.
    rig->nextStart();
    // A second place stands for the window of the next run, so an empty notice here means that
    // nothing was announced again, not that an old notice was cleared.
    ZuliUpdatePlace next;
    next.setShown(true);
    QCoro::waitFor(zuli_update::zuliCheckForUpdates(&next));
    QVERIFY(next.notice().isEmpty());
    QCOMPARE(zuli_update::zuliUpdateCount().value(), 0);

    // A newer build is offered, downloaded and announced as usual.
    rig->zuli.suite().insert("update_package", "business-491601.zip");
    QJsonObject newer = rig->windows(491601);
    newer.insert("zip", rig->packageUrl("business-491601.zip"));
    rig->offer(newer);
    // Build 491601 is greater than the failed 491600, so the block ends with it. The start below
    // needs nextStart first, because the check runs once per run.
    const auto fresh = QCoro::waitFor(zuli_update::zuliSelfUpdate(true));  // as the apps page asks
    QCOMPARE(fresh ? fresh->build : 0, 491601);
    rig->nextStart();
    ZuliUpdatePlace later;
    later.setShown(true);
    QCoro::waitFor(zuli_update::zuliCheckForUpdates(&later));
    QCOMPARE(zuli_update::zuliUpdateCount().value(), 1);
    QCOMPARE(later.notice(), zuli_link_text::rt("Update downloaded — it installs when you close the app."));
    QVERIFY(later.canRestart());
    QVERIFY(zuli_link_text::rtIn("Could not install the update.", "hi") != "Could not install the update.");
  }

  void installing() {
    const QString package = zuli_update::dir() + "/business-491600.zip";
    write(package, "zip");
    // The build's signer setting reaches the script.
    zuli_update::setTrustedSigner("0123456789ABCDEF0123456789ABCDEF01234567");
    QVERIFY(QCoro::waitFor(zuli_update::applyWindows(package, 491600, true)));
    // The tried build is stored along with the start of the install. At the next start it keeps a
    // failed package from being installed over and over, as the "tried before" row shows.
    QCOMPARE(rig->zuli.prefs.getInt("zuli.update.tried"), 491600);
    QCOMPARE(rig->installer.started.size(), 1);
    const QString script = QDir::toNativeSeparators(zuli_update::dir() + "/business_apply.ps1");
    QCOMPARE(rig->installer.started[0].first, rig->installer.shell);
    QCOMPARE(rig->installer.started[0].second,
             (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-File", script}));
    const QByteArray text = read(zuli_update::dir() + "/business_apply.ps1");
    // The file must begin with a UTF-8 byte order mark. Windows PowerShell reads a script without
    // one in the system's code page, which would garble a path with letters outside ASCII.
    QVERIFY(text.startsWith("\xEF\xBB\xBF$zip = '"));
    QVERIFY(text.endsWith("Start-Process -FilePath $exe\r\n"));
    QVERIFY(text.contains("; $signer = '0123456789ABCDEF0123456789ABCDEF01234567';"));
    zuli_update::setTrustedSigner({});
    QCOMPARE(rig->installer.quits, 1);

    // Where PowerShell cannot start, or there is none, the app goes on.
    rig->installer.startWorks = false;
    QVERIFY(!QCoro::waitFor(zuli_update::applyWindows(package, 491600, true)));
    rig->installer.shell.clear();
    QVERIFY(!QCoro::waitFor(zuli_update::applyWindows(package, 491600, true)));
    QCOMPARE(rig->installer.quits, 1);
  }

  // One install per run: once an install with restart has started, the app is ending
  // and closing it starts no second script over the first.
  void oneInstallPerRun() {
    const QString package = zuli_update::dir() + "/business-491600.zip";
    write(package, "zip");
    // The package is first registered for the closing of the app, as after a download in the
    // background. The install with a restart must then cancel that, so runExitHook returns false.
    zuli_update::installOnExit(package, 491600);
    QVERIFY(QCoro::waitFor(zuli_update::applyWindows(package, 491600, true)));
    QCOMPARE(rig->installer.started.size(), 1);
    QCOMPARE(rig->installer.quits, 1);
    QVERIFY(!zuli_update::runExitHook());
    QCOMPARE(rig->installer.started.size(), 1);
    // Both kinds of install write to the same script file. The restart line still being there
    // shows that closing did not overwrite the text that PowerShell was started with.
    QVERIFY(read(zuli_update::dir() + "/business_apply.ps1").endsWith("Start-Process -FilePath $exe\r\n"));
  }

  // The record is dropped when it has no more use: its build is not newer than the program or its
  // file is gone. A build tried before keeps its record but is not started again, while an older
  // try, 491590 against 491600, does not stand in the way.
  void theReadyRecordAtStart_data() {
    QTest::addColumn<int>("build");
    QTest::addColumn<bool>("file");
    QTest::addColumn<int>("tried");
    QTest::addColumn<bool>("installs");
    QTest::addColumn<bool>("kept");
    QTest::newRow("not newer") << zuliBuild << true << 0 << false << false;
    QTest::newRow("file gone") << 491600 << false << 0 << false << false;
    QTest::newRow("tried before") << 491600 << true << 491600 << false << true;
    QTest::newRow("an older try") << 491600 << true << 491590 << true << true;
  }
  void theReadyRecordAtStart() {
    QFETCH(int, build);
    QFETCH(bool, file);
    QFETCH(int, tried);
    QFETCH(bool, installs);
    QFETCH(bool, kept);
    const QString package = zuli_update::dir() + "/business-491600.zip";
    if (file)
      write(package, "zip");
    const QString record = compact(QJsonObject{{"build", build}, {"path", package}});
    QVERIFY(QCoro::waitFor(rig->zuli.prefs.set("zuli.update.ready", record)));
    // 0 in the data means that the preference is left unset, as on a machine where no install was
    // ever started.
    if (tried)
      QVERIFY(QCoro::waitFor(rig->zuli.prefs.set("zuli.update.tried", tried)));
    ZuliUpdatePlace place;
    place.setShown(true);
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    QCOMPARE(QCoro::waitFor(zuli_update::pendingWindows(&place, &rig->zuli.prefs)), installs);
    QCOMPARE(rig->installer.started.size(), installs ? 1 : 0);
    QCOMPARE(rig->installer.quits, installs ? 1 : 0);
    // A started install keeps its record as well. The next start sorts it out: after a success the
    // build is no longer newer and the record goes, after a failure the tried build equals it and
    // blocks a repeat.
    QCOMPARE(rig->zuli.prefs.getString("zuli.update.ready").has_value(), kept);
    if (installs) {
      QCOMPARE(snacks.size(), 1);
      QCOMPARE(snacks[0][0].toString(), zuli_link_text::rt("Updating to the new version…"));
      QCOMPARE(rig->zuli.prefs.getInt("zuli.update.tried"), 491600);
    }
  }

  void anInstallThatCannotStartIsShown() {
    // An empty shell means that there is no PowerShell to run the script with.
    rig->installer.shell.clear();
    const QString package = zuli_update::dir() + "/business-491600.zip";
    write(package, "zip");
    QVERIFY(QCoro::waitFor(rig->zuli.prefs.set("zuli.update.ready", compact(QJsonObject{{"build", 491600}, {"path", package}}))));
    ZuliUpdatePlace place;
    place.setShown(true);
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    QVERIFY(!QCoro::waitFor(zuli_update::pendingWindows(&place, &rig->zuli.prefs)));
    QCOMPARE(snacks.last()[0].toString(), zuli_link_text::rt("Could not open the installer."));

    // "Restart now" that cannot start the installer leaves the app running and says so.
    place.offerRestart(package, 491600);
    // restartNow gives no result to wait for, so the message is polled for. It has the same text
    // as the one just checked, while the emptied notice and the count of quits show how this
    // attempt ended.
    place.restartNow();
    QTRY_COMPARE(snacks.last()[0].toString(), zuli_link_text::rt("Could not open the installer."));
    QVERIFY(place.notice().isEmpty());
    QCOMPARE(rig->installer.quits, 0);
  }

  void theUserStartsTheUpdate() {
    ZuliUpdatePlace place;
    place.setShown(true);
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    QList<double> seen;
    // Only values seen while the dialog is open are collected, so whatever closing it does to the
    // progress cannot become the last entry. The first is -1, shown before any share is known, and
    // the last is 1.
    connect(&place, &ZuliUpdatePlace::progressChanged, this, [&] {
      if (place.progressOpen())
        seen << place.progress();
    });
    const auto offer = zuli_update::zuliOffer(self(rig->windows(491600, UpdateRig::package().size())), zuliBuild, {}, false);
    QVERIFY(QCoro::waitFor(zuli_update::runZuliUpdate(&place, *offer)));
    QCOMPARE(seen.first(), -1.0);
    QCOMPARE(seen.last(), 1.0);
    QVERIFY(!place.progressOpen());
    QCOMPARE(rig->installer.quits, 1);
    QVERIFY(read(zuli_update::dir() + "/business_apply.ps1").endsWith("Start-Process -FilePath $exe\r\n"));

    // A download that fails says so; an offer for another app does nothing.
    QJsonObject gone = rig->windows(491601);
    gone.insert("zip", rig->packageUrl("business-491601.zip"));
    const auto missing = zuli_update::zuliOffer(self(gone), zuliBuild, {}, false);
    QVERIFY(!QCoro::waitFor(zuli_update::runZuliUpdate(&place, *missing)));
    QCOMPARE(snacks.last()[0].toString(), zuli_link_text::rt("Could not download — check your internet connection."));
    // The copy differs from the offer that has just worked in its id alone, so the refusal can
    // only come from that. The count of starts stays at 1.
    ZuliUpdate other = *offer;
    other.app.id = "credit";
    QVERIFY(!QCoro::waitFor(zuli_update::runZuliUpdate(&place, other)));
    QCOMPARE(rig->installer.started.size(), 1);
  }

  // Without a known share the text has no number. 0.426 is shown as 43%, so the percentage is
  // rounded and not cut to 42.
  void progressText() {
    ZuliUpdatePlace place;
    place.openProgress(QStringLiteral("💼 TALVEX Business"));
    QCOMPARE(place.progressText(), zuli_link_text::rt("Downloading…"));
    place.setProgress(0.426);
    QCOMPARE(place.progressText(), zuli_link_text::rt("Downloading…") + "  43%");
  }

  // The rows fit a count of minutes from the start of 2026 in UTC, with dates told at UTC+5:30.
  // Build 1110 plus 330 minutes makes 1440, the first minute of 2 January, and 1109 is still 1
  // January.
  void buildDates_data() {
    QTest::addColumn<qint64>("build");
    QTest::addColumn<QString>("date");
    QTest::newRow("0") << 0LL << "01-01-2026";
    QTest::newRow("1110") << 1110LL << "02-01-2026";
    QTest::newRow("1109") << 1109LL << "01-01-2026";
    QTest::newRow("this build") << qint64(zuliBuild) << "08-12-2026";
    // Builds from the registry are range-checked before any arithmetic.
    QTest::newRow("last day of 9999") << 4193917589LL << "31-12-9999";
    // The first build past the last day of 9999 gives an empty text, and so does a negative one.
    // Close to the limits of qint64 a check after the arithmetic would come too late, as the sum
    // could already have overflowed.
    QTest::newRow("past 9999") << 4193917590LL << "";
    QTest::newRow("1.54e17") << 154000000000000000LL << "";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "";
    QTest::newRow("negative") << -1LL << "";
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "";
  }
  void buildDates() {
    QFETCH(qint64, build);
    QFETCH(QString, date);
    QCOMPARE(zuli_update::zuliBuildDate(build), date);
  }

private:
  // Held by pointer so that cleanup can destroy the rig before init builds the next one; two rigs
  // never exist at once.
  std::unique_ptr<UpdateRig> rig;
};

// The tests run on a QCoreApplication without a display, so the place and the snack bar are
// checked through their values and signals and not on a screen.
QTEST_GUILESS_MAIN(TestZuliUpdate)
#include "test_zuli_update.moc"
