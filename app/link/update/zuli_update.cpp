/*
 * Brings in a new build of the app by three ways: a package recorded by an earlier run, the check
 * made once per run, and an update the user starts. The check tries the recorded package first,
 * then asks for an offer, downloads it without showing progress, and records it for the exit hook
 * and the next run. The ready, tried and failed values in the preferences carry the state from run
 * to run, while UpdateRun holds that of this run. The place can vanish during a wait, so it is
 * tested again before use.
 */
#include "link/update/zuli_update.h"

#include "link/zuli_build.h"
#include "link/zuli_hookup.h"
#include "link/zuli_link_text.h"
#include "platform/preferences.h"

#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace zuli_update {

QCoro::Task<bool> pendingWindows(QPointer<ZuliUpdatePlace> place, Preferences* prefs) {
  if (!prefs)
    co_return false;
  const QString readyKey = QLatin1String(kReadyKey);
  const QString triedKey = QLatin1String(kTriedKey);
  const QString failedKey = QLatin1String(kFailedKey);
  const QVariant stored = prefs->value(readyKey);
  QJsonObject ready;
  if (stored.isValid()) {
    // A record of the wrong type or with broken JSON ends the attempt and stays stored; only one
    // that could be read reaches the removal at the end.
    if (stored.typeId() != QMetaType::QString)
      co_return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
      co_return false;
    ready = doc.object();
  }
  // A missing build reads as 0 and a missing path as empty. Neither counts as malformed: the empty
  // path fails the next test, and the record is removed.
  const auto build = wholeOr0(ready, "build");
  const QJsonValue pathValue = ready.value(QLatin1String("path"));
  if (!build || !(pathValue.isUndefined() || pathValue.isString()))
    co_return false;
  const QString path = pathValue.toString();
  if (*build > zuliBuild && !path.isEmpty() && QFileInfo(path).isFile()) {
    if (prefs->getInt(triedKey) == *build) {
      // Its install was started before; the script's log beside the package says it
      // failed. That is told once, and the build is not offered again.
      if (QFileInfo(path + QStringLiteral(".log")).isFile() && prefs->getInt(failedKey) != *build) {
        // Stored before the message, so the next run finds the same build here and stays silent.
        // zuliSelfUpdate reads this key too and drops offers up to this build.
        co_await prefs->set(failedKey, *build);
        if (place)
          place->installFailed();
      }
      co_return false;
    }
    if (place)
      place->snack(zuli_link_text::rt("Updating to the new version…"));
    // The message goes out before the pause because a successful applyWindows quits the app.
    co_await QCoro::sleepFor(std::chrono::milliseconds(UpdateRun::current().restartPauseMs));
    if (co_await applyWindows(path, *build, true))
      co_return true;
    if (place)
      place->snack(zuli_link_text::rt("Could not open the installer."));
    co_return false;
  }
  // Reached when the recorded build is not newer than the running one or its package is gone, so
  // the record has no more use.
  co_await prefs->remove(readyKey);
  co_return false;
}

QCoro::Task<> zuliCheckForUpdates(QPointer<ZuliUpdatePlace> place) {
  if (UpdateRun::current().checked)
    co_return;
  // Set before the first wait, so a second call made while this one is suspended returns at once.
  UpdateRun::current().checked = true;
  Preferences* prefs = zuli_hookup::prefs();
  if (!place || !place->shown())
    co_return;
  // This must come before the download: download() sweeps the ".log" files from the folder, and
  // pendingWindows needs the log to tell a failed install.
  if (co_await pendingWindows(place, prefs))
    co_return;
  const auto offer = co_await zuliSelfUpdate();
  const QList<ZuliUpdate> others = co_await zuliOtherUpdates();
  int count = offer ? 1 : 0;
  for (const ZuliUpdate& other : others)
    if (!other.install)
      ++count;
  // The count is published before the place is tested, so it is right even when the place has gone
  // meanwhile.
  zuliUpdateCount().set(count);
  if (!offer || !place || !place->shown())
    co_return;
  const ZuliUpdate wanted = *offer;
  const Download package = co_await download(wanted, std::function<void(double)>(), UpdateRun::current().limits);
  if (!package.ok()) {
    qInfo("self-update: the download failed: %s", qPrintable(package.error));
    co_return;
  }
  if (!prefs)
    co_return;
  const QJsonObject ready{{QStringLiteral("build"), double(offer->build)}, {QStringLiteral("path"), package.file}};
  // The record must be stored before the install is arranged; if storing fails, neither the exit
  // hook nor the restart offer is set up.
  if (!co_await prefs->set(QLatin1String(kReadyKey), QString::fromUtf8(QJsonDocument(ready).toJson(QJsonDocument::Compact))))
    co_return;
  // Both routes may stay open: a restart install sets UpdateRun's restarting flag, and the exit
  // hook then does nothing.
  installOnExit(package.file, offer->build);
  if (place)
    place->offerRestart(package.file, offer->build);
}

QCoro::Task<bool> runZuliUpdate(QPointer<ZuliUpdatePlace> place, ZuliUpdate update) {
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
  // The flag is shared because the handler and this routine both need it; the handler sets it
  // before the stop, so the result is already known as cancelled when the download returns.
  if (place)
    cancel = QObject::connect(place, &ZuliUpdatePlace::cancelRequested, place, [update, cancelled] {
      *cancelled = true;
      cancelDownload(update);
    });
  const Download package = co_await download(update, std::move(onProgress), UpdateRun::current().limits);
  QObject::disconnect(cancel);
  if (place)
    place->closeProgress();
  // The flag decides, not the package's error, so a cancel that came too late to stop the download
  // still prevents the install and shows no failure message.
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

}  // namespace zuli_update
