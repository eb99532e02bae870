/*
 * Finds a newer build of the app in the registry, downloads its package and hands the install to a
 * detached PowerShell script. The background check and the user-started run both go through
 * download() and startScript(); the first also leaves the package for installing at exit or at the
 * next start. Preferences carry the ready, tried and failed builds from one run to the next, and
 * function-local statics hold the running downloads and the exit hook. Those statics have no
 * locks, so callers must stay on one thread.
 */
#include "link/zuli_update.h"

#include "link/zuli_build.h"
#include "link/zuli_hookup.h"
#include "link/zuli_installer.h"
#include "link/zuli_link_text.h"
#include "link/zuli_package_fetch.h"
#include "link/zuli_registry.h"
#include "link/zuli_shared.h"
#include "utils/json_text.h"
#include "platform/app_end.h"
#include "platform/preferences.h"
#include "ui/snack_bar.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUrl>

#include <cmath>
#include <map>
#include <memory>

namespace {

// JSON text with the "build" and "path" of a finished download. pendingWindows() reads it at the
// next start and removes it once the build is no newer than the running one or the file is gone.
const QString kReady = QStringLiteral("zuli.update.ready");
// The build whose install script was last about to start. It is stored before the start, so the
// next run can tell that an install was attempted even though the app is still old.
const QString kTried = QStringLiteral("zuli.update.tried");
// The build whose failed install was shown; it is not offered again.
const QString kFailed = QStringLiteral("zuli.update.failed");
const QString kSelf = QStringLiteral("business");

struct Limits {
  int headersMs = 30000;
  int stallMs = 60000;
  int pauseMs = 1500;
};
Limits& limits() {
  static Limits l;
  return l;
}

// The limits of the downloads the app starts itself.
zuli_update::DownloadLimits limitsInUse() {
  zuli_update::DownloadLimits in;
  in.headersMs = limits().headersMs;
  in.stallMs = limits().stallMs;
  return in;
}

QString& signer() {
  static QString thumbprint;
  return thumbprint;
}

bool& ran() {
  static bool flag = false;
  return flag;
}

struct ExitHook {
  QString package;
  qint64 build = 0;
  bool added = false;      // the hook is part of the app's closing work
  bool restarting = false;  // an install with restart started: the one install of this run
};
ExitHook& exitHook() {
  static ExitHook hook;
  return hook;
}

// One download per package at a time: a second caller waits for the first.
struct Running {
  ZuliShared<zuli_update::Download> result;
  QList<std::function<void(double)>> listeners;
  zuli_update::DownloadStop stop;
};
std::map<QString, std::shared_ptr<Running>>& running() {
  static std::map<QString, std::shared_ptr<Running>> map;
  return map;
}

// A whole number of the "windows" object: 0 when missing, none when not a number.
std::optional<qint64> wholeOr0(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull())
    return 0;
  return json_text::whole(v);
}

// Lower-case hex SHA-256, read through the device rather than loaded whole. An unreadable file
// gives an empty array, which cannot equal a given digest, so download() fetches the package
// again.
QByteArray fileDigest(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&file);
  return hash.result().toHex();
}

// The package's folder in the script's form (the system's separators).
QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Writes the script and starts it; the record of the tried build is kept first.
QCoro::Task<bool> startScript(QString package, qint64 build, bool restart, bool awaitRecord) {
  Installer* installer = zuli_installer::current();
  const QString powerShell = installer->powerShell();
  if (powerShell.isEmpty()) {
    qWarning("self-update: installing is not available on this system");
    co_return false;
  }
  const QFileInfo zip(package);
  const QString folder = zip.absolutePath();
  const QString exe = native(installer->programPath());
  const QString dest = native(QFileInfo(installer->programPath()).absolutePath());
  const QString work = native(folder) + QStringLiteral("\\unpacked_") + kSelf;
  const QString scriptPath = folder + QLatin1Char('/') + kSelf + QStringLiteral("_apply.ps1");
  const QString text = zuli_update::zuliApplyScript(dest, exe, installer->processId(), restart, work,
                                                    native(zip.absoluteFilePath()), zuli_update::trustedSigner());
  QFile script(scriptPath);
  if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    qWarning("self-update: the install script could not be written");
    co_return false;
  }
  // Windows PowerShell takes a script without a byte order mark for text in the system's code
  // page, which would garble non-ASCII letters in the paths. A short write counts as a failure, so
  // a cut-off script is not started.
  const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
  const bool written = script.write(bytes) == bytes.size();
  script.close();
  if (!written) {
    qWarning("self-update: the install script could not be written");
    co_return false;
  }
  if (Preferences* prefs = zuli_hookup::prefs()) {
    // Without awaitRecord the write is only begun: at exit nothing may suspend here, since
    // runExitHookForTests() reads the outcome as soon as the call returns.
    auto stored = prefs->set(kTried, build);
    if (awaitRecord)
      co_await std::move(stored);
  }
  if (!installer->startDetached(powerShell, {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
                                             QStringLiteral("Bypass"), QStringLiteral("-WindowStyle"),
                                             QStringLiteral("Hidden"), QStringLiteral("-File"), native(scriptPath)})) {
    qWarning("self-update: the install script did not start");
    co_return false;
  }
  if (restart) {
    // Set before quit(), because quitting leads to the closing work, where the exit hook must see
    // that this run's install has begun.
    exitHook().restarting = true;
    installer->quit();
  }
  co_return true;
}

}  // namespace

// ---- ZuliUpdatePlace ----

void ZuliUpdatePlace::setShown(bool shown) {
  if (shown_ == shown)
    return;
  shown_ = shown;
  Q_EMIT shownChanged();
}

QString ZuliUpdatePlace::progressText() const {
  const QString text = zuli_link_text::rt("Downloading…");
  if (progress_ < 0)
    return text;
  // A fraction of 0.426 gives 42.6, which is rounded and shown as "43%".
  return text + QStringLiteral("  ") + QString::number(qRound(progress_ * 100)) + QLatin1Char('%');
}

void ZuliUpdatePlace::snack(const QString& text) {
  if (shown_)
    snack::show(text);
}

void ZuliUpdatePlace::offerRestart(const QString& package, qint64 build) {
  if (!shown_)
    return;
  package_ = package;
  build_ = build;
  notice_ = zuli_link_text::rt("Update downloaded — it installs when you close the app.");
  Q_EMIT noticeChanged();
}

void ZuliUpdatePlace::installFailed() {
  if (!shown_)
    return;
  // Emptied so that canRestart() turns false and the notice stands without its action.
  package_.clear();
  build_ = 0;
  notice_ = zuli_link_text::rt("Could not install the update.");
  Q_EMIT noticeChanged();
}

void ZuliUpdatePlace::cancelProgress() {
  if (progressOpen_)
    Q_EMIT cancelRequested();
}

void ZuliUpdatePlace::openProgress(const QString& title) {
  progressOpen_ = true;
  progressTitle_ = title;
  progress_ = -1;
  Q_EMIT progressChanged();
}

void ZuliUpdatePlace::setProgress(double fraction) {
  progress_ = qBound(0.0, fraction, 1.0);
  Q_EMIT progressChanged();
}

void ZuliUpdatePlace::closeProgress() {
  progressOpen_ = false;
  Q_EMIT progressChanged();
}

void ZuliUpdatePlace::restartNow() {
  // Copied first, because dismissNotice() empties package_.
  const QString package = package_;
  const qint64 build = build_;
  dismissNotice();
  if (package.isEmpty())
    return;
  // The values travel as parameters, which a coroutine copies into its frame; captures would die
  // with the temporary lambda at the first suspension. The QPointer covers a place destroyed while
  // the install is being started.
  [](QPointer<ZuliUpdatePlace> self, QString package, qint64 build) -> QCoro::Task<> {
    const bool started = co_await zuli_update::applyWindows(package, build, true);
    if (!started && self)
      self->snack(zuli_link_text::rt("Could not open the installer."));
  }(QPointer<ZuliUpdatePlace>(this), package, build);
}

void ZuliUpdatePlace::dismissNotice() {
  if (notice_.isEmpty())
    return;
  notice_.clear();
  package_.clear();
  Q_EMIT noticeChanged();
}

namespace zuli_update {

void UpdateCount::set(int value) {
  if (value_ == value)
    return;
  value_ = value;
  Q_EMIT changed(value_);
}

UpdateCount& zuliUpdateCount() {
  static UpdateCount count;
  return count;
}

std::optional<ZuliUpdate> zuliOffer(const ZuliApp& app, qint64 build, const QStringList& abis, bool android,
                                    bool install) {
  Q_UNUSED(abis)
  if (android || !app.windows)
    return std::nullopt;
  const QJsonObject& windows = *app.windows;
  // With build 120 running, an offered 119 or 120 gives no offer and 121 does. A missing size
  // becomes 0, meaning unknown, while a negative or non-numeric one rejects the row.
  const auto offered = wholeOr0(windows, "build");
  const auto size = wholeOr0(windows, "size");
  if (!offered || !size || *offered <= build || *size < 0)
    return std::nullopt;
  const QJsonValue zip = windows.value(QLatin1String("zip"));
  if (!zip.isString() || zip.toString().isEmpty())
    return std::nullopt;
  // Only a verified TLS address: a package that anyone on the way could swap is never offered.
  const QUrl url(zip.toString(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    return std::nullopt;
  QString digest;
  const QJsonValue sha = windows.value(QLatin1String("sha256"));
  // An absent digest leaves the field empty, but one that is present and malformed rejects the
  // whole offer instead of dropping the check.
  if (!sha.isUndefined() && !sha.isNull()) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!sha.isString() || !hex.match(sha.toString()).hasMatch())
      return std::nullopt;
    digest = sha.toString().toLower();
  }
  return ZuliUpdate{app, *offered, *size, zip.toString(), install, digest};
}

QCoro::Task<std::optional<ZuliUpdate>> zuliSelfUpdate(bool force) {
  co_await zuli_registry::ensureZuliRegistry();
  co_await zuli_registry::refreshZuliRegistry(force);
  const auto row = zuli_apps::zuliAppById(kSelf);
  if (!row)
    co_return std::nullopt;
  auto offer = zuliOffer(*row, zuliBuild, {}, false);
  // A build whose install failed here is offered again only once a newer one comes.
  Preferences* prefs = zuli_hookup::prefs();
  // After a failed build 120, offers up to 120 are held back and 121 passes. With no record, the 0
  // holds back no positive build.
  if (offer && prefs && offer->build <= prefs->getInt(kFailed).value_or(0))
    co_return std::nullopt;
  co_return offer;
}

QCoro::Task<QList<ZuliUpdate>> zuliOtherUpdates() { co_return QList<ZuliUpdate>{}; }

QString dir() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/zuli_updates");
  QDir().mkpath(folder);
  return folder;
}

QString packageName(const ZuliUpdate& update) {
  return update.app.id + QLatin1Char('-') + QString::number(update.build) + QStringLiteral(".zip");
}

QCoro::Task<Download> download(ZuliUpdate update, std::function<void(double)> onProgress, DownloadLimits limits) {
  const QString folder = dir();
  const QString name = packageName(update);
  const QString path = folder + QLatin1Char('/') + name;

  // Old packages, their ".part" files and logs go; the script and other names stay.
  const QString prefix = update.app.id + QLatin1Char('-');
  // For "business-120.zip" this removes "business-119.zip", and also a leftover
  // "business-120.zip.part" or "business-120.zip.log". Cutting the five characters of ".part"
  // gives the name running() is keyed by, so the partial file of a download in progress stays.
  for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    const QString entryName = entry.fileName();
    if (entryName.startsWith(prefix) && entryName != name && !entryName.endsWith(QLatin1String(".ps1")) &&
        !running().count(entryName.endsWith(QLatin1String(".part")) ? entryName.chopped(5) : entryName))
      QFile::remove(entry.absoluteFilePath());
  }

  auto it = running().find(name);
  if (it != running().end()) {
    // The same package is downloading already: wait for it and share its progress.
    std::shared_ptr<Running> run = it->second;
    if (onProgress)
      run->listeners << onProgress;
    // Points at the result inside the Running but shares ownership of the whole, so both outlive
    // the map entry that the first caller erases.
    std::shared_ptr<ZuliShared<Download>> shared(run, &run->result);
    co_return co_await zuliWait(std::move(shared));
  }

  // A size of 0 or an empty digest means the registry gave none, and that test is passed over. The
  // digest comes last, so a file of the wrong size is not read.
  const QFileInfo existing(path);
  if (existing.isFile() && (update.size == 0 || update.size == existing.size()) &&
      (update.sha256.isEmpty() || fileDigest(path) == update.sha256.toLatin1()))
    co_return Download{path, {}};

  auto run = std::make_shared<Running>();
  if (onProgress)
    run->listeners << onProgress;
  // Registered before the fetch can suspend, so a caller arriving meanwhile finds this run and
  // does not start a second download to the same path.
  running()[name] = run;
  std::function<void(qint64, qint64)> progress = [run](qint64 received, qint64 expected) {
    for (const auto& listener : run->listeners)
      listener(double(received) / double(expected));
  };
  Download result = co_await fetchPackage(update, path, limits, std::move(progress), &run->stop);
  // Erased before finish(), which may resume waiting callers at once: one that asks again then
  // starts a new download instead of receiving this outcome.
  running().erase(name);
  run->result.finish(result);
  co_return result;
}

void cancelDownload(const ZuliUpdate& update) {
  // The stop belongs to the shared run, so every caller waiting for this package gets the same
  // stopped result, the background check included.
  const auto it = running().find(packageName(update));
  if (it != running().end())
    it->second->stop.stop();
}

void setTrustedSigner(const QString& thumbprint) { signer() = thumbprint; }

QString trustedSigner() { return signer(); }

QCoro::Task<bool> applyWindows(QString package, qint64 build, bool restart) {
  co_return co_await startScript(package, build, restart, true);
}

void installOnExit(const QString& package, qint64 build) {
  // A later call only replaces package and build: the closing work is added once and reads
  // exitHook() when it runs. Having no owner, it is not dropped with any object, and it runs
  // before the Store step, so the tried record can still be written.
  ExitHook& hook = exitHook();
  hook.package = package;
  hook.build = build;
  if (!hook.added) {
    hook.added = true;
    app_end::onClose(nullptr, [] { runExitHookForTests(); });
  }
}

// Serves as the actual closing step, not only as an entry for tests.
bool runExitHookForTests() {
  const ExitHook& hook = exitHook();
  // One install per run: the one started with a restart is not followed by another.
  if (hook.package.isEmpty() || hook.restarting)
    return false;
  // The app is ending: everything here must happen before the event loop is gone, so
  // the record of the tried build is started, not awaited.
  bool started = false;
  // The task starts running on the call and, with awaitRecord false, reaches its end without
  // suspending, so `started` is set, and its pointer still valid, when it is read below.
  [](QString package, qint64 build, bool* started) -> QCoro::Task<> {
    *started = co_await startScript(package, build, false, false);
  }(hook.package, hook.build, &started);
  if (!started)
    qWarning("self-update: the update is not installed on exit");
  return started;
}

QCoro::Task<bool> pendingWindows(QPointer<ZuliUpdatePlace> place, Preferences* prefs) {
  if (!prefs)
    co_return false;
  // With nothing stored the object stays empty, the build becomes 0 and control falls through to
  // the removal at the end. A value that is not the expected JSON returns early and is left in
  // place.
  const QVariant stored = prefs->value(kReady);
  QJsonObject ready;
  if (stored.isValid()) {
    if (stored.typeId() != QMetaType::QString)
      co_return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
      co_return false;
    ready = doc.object();
  }
  const auto build = wholeOr0(ready, "build");
  const QJsonValue pathValue = ready.value(QLatin1String("path"));
  if (!build || !(pathValue.isUndefined() || pathValue.isString()))
    co_return false;
  const QString path = pathValue.toString();
  // A stored 121 is still to be installed while 120 runs. Once 121 itself runs, this test fails
  // and the record is removed.
  if (*build > zuliBuild && !path.isEmpty() && QFileInfo(path).isFile()) {
    // A tried build with no log, or one whose failure was already told, just returns false, and
    // the caller goes on to ask the registry.
    if (prefs->getInt(kTried) == *build) {
      // Its install was started before; the script's log beside the package says it
      // failed. That is told once, and the build is not offered again.
      if (QFileInfo(path + QStringLiteral(".log")).isFile() && prefs->getInt(kFailed) != *build) {
        co_await prefs->set(kFailed, *build);
        if (place)
          place->installFailed();
      }
      co_return false;
    }
    if (place)
      place->snack(zuli_link_text::rt("Updating to the new version…"));
    co_await QCoro::sleepFor(std::chrono::milliseconds(limits().pauseMs));
    if (co_await applyWindows(path, *build, true))
      co_return true;
    if (place)
      place->snack(zuli_link_text::rt("Could not open the installer."));
    co_return false;
  }
  co_await prefs->remove(kReady);
  co_return false;
}

QCoro::Task<> zuliCheckForUpdates(QPointer<ZuliUpdatePlace> place) {
  if (ran())
    co_return;
  // Set before the place is tested, so a call with a hidden place also uses up the run's one
  // check.
  ran() = true;
  Preferences* prefs = zuli_hookup::prefs();
  if (!place || !place->shown())
    co_return;
  if (co_await pendingWindows(place, prefs))
    co_return;
  const auto offer = co_await zuliSelfUpdate();
  const QList<ZuliUpdate> others = co_await zuliOtherUpdates();
  int count = offer ? 1 : 0;
  for (const ZuliUpdate& other : others)
    if (!other.install)
      ++count;
  zuliUpdateCount().set(count);
  if (!offer || !place || !place->shown())
    co_return;
  const ZuliUpdate wanted = *offer;
  const Download package = co_await download(wanted, std::function<void(double)>(), limitsInUse());
  if (!package.ok()) {
    qInfo("self-update: the download failed: %s", qPrintable(package.error));
    co_return;
  }
  if (!prefs)
    co_return;
  const QJsonObject ready{{QStringLiteral("build"), double(offer->build)}, {QStringLiteral("path"), package.file}};
  if (!co_await prefs->set(kReady, QString::fromUtf8(QJsonDocument(ready).toJson(QJsonDocument::Compact))))
    co_return;
  // The hook does not depend on the place: when offerRestart() shows nothing because the place is
  // hidden, the package still installs at exit.
  installOnExit(package.file, offer->build);
  if (place)
    place->offerRestart(package.file, offer->build);
}

QCoro::Task<bool> runZuliUpdate(QPointer<ZuliUpdatePlace> place, ZuliUpdate update) {
  // startScript() targets this program's own folder, so a package of another app must not get that
  // far.
  if (!update.isSelf())
    co_return false;
  if (place)
    place->openProgress(update.app.emoji + QLatin1Char(' ') + update.app.name);
  // A named routine, not a temporary inside the co_await: the compiler destroys such
  // temporaries twice, and the place's guard with them.
  std::function<void(double)> onProgress = [place](double fraction) {
    if (place)
      place->setProgress(fraction);
  };
  // "Cancel" stops the download; a package that was whole by then goes as well.
  auto cancelled = std::make_shared<bool>(false);
  QMetaObject::Connection cancel;
  if (place)
    cancel = QObject::connect(place, &ZuliUpdatePlace::cancelRequested, place, [update, cancelled] {
      *cancelled = true;
      cancelDownload(update);
    });
  // May join the background check's download of the same package; a cancel then ends it for both.
  const Download package = co_await download(update, std::move(onProgress), limitsInUse());
  QObject::disconnect(cancel);
  if (place)
    place->closeProgress();
  // Tested before the result: the user may cancel when the file is already whole, and a cancelled
  // run shows no failure message.
  if (*cancelled) {
    if (package.ok())
      QFile::remove(package.file);
    co_return false;
  }
  if (package.ok()) {
    if (co_await applyWindows(package.file, update.build, true))
      co_return true;
    if (place)
      place->snack(zuli_link_text::rt("Could not open the installer."));
    co_return false;
  }
  if (place)
    place->snack(zuli_link_text::rt("Could not download — check your internet connection."));
  co_return false;
}

QString zuliBuildDate(qint64 build) {
  // A build number counts minutes from the start of 2026 in UTC, and 330 more minutes shift it to
  // India time. So 1109 gives 01-01-2026 (minute 1439, 23:59) and 1110 gives 02-01-2026.
  const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
  // A build from the registry is checked before any arithmetic: only builds whose
  // India-time date has a four-digit year have a date.
  static const qint64 last = start.secsTo(QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc())) / 60 - 331;
  // `last` + 330 is one minute short of the year 10000, so the largest accepted build falls on
  // 31-12-9999 at 23:59. Anything outside the range gives an empty string.
  if (build < 0 || build > last)
    return QString();
  return start.addSecs((build + 330) * 60).toString(QStringLiteral("dd-MM-yyyy"));
}

void setLimitsForTests(int headersMs, int stallMs, int pauseMs) {
  limits() = Limits{};
  if (headersMs > 0)
    limits().headersMs = headersMs;
  if (stallMs > 0)
    limits().stallMs = stallMs;
  if (pauseMs > 0)
    limits().pauseMs = pauseMs;
}

void resetForTests() {
  ran() = false;
  // The hook stays among the closing work; with no package it does nothing.
  const bool added = exitHook().added;
  // If `added` were lost here, the next installOnExit() would register the closing work a second
  // time.
  exitHook() = ExitHook{};
  exitHook().added = added;
  zuliUpdateCount().set(0);
  limits() = Limits{};
}

}  // namespace zuli_update
