/*
 * Fetches packages into the update folder and lets callers who want the same one share a single
 * transfer. A call first sweeps out old files, then joins a running transfer, reuses a matching
 * file on disk or starts a fetch, in that order. Running transfers sit in a map keyed by the
 * package's file name, which cancelDownload uses to find them. Nothing locks the map, so all of
 * this must run on one thread.
 */
#include "link/update/zuli_update_download.h"

#include "link/update/zuli_package_fetch.h"
#include "link/zuli_shared.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <map>
#include <memory>

namespace zuli_update {

namespace {

// One download per package at a time: a second caller waits for the first.
struct Running {
  ZuliShared<Download> result;
  QList<std::function<void(double)>> listeners;
  DownloadStop stop;
};
std::map<QString, std::shared_ptr<Running>>& running() {
  static std::map<QString, std::shared_ptr<Running>> map;
  return map;
}

// Gives lower-case hex, the form zuliOffer stores. A file that cannot be opened gives an empty
// result, which matches no digest, so the package is fetched again.
QByteArray fileDigest(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&file);
  return hash.result().toHex();
}

}  // namespace

QString dir() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/zuli_updates");
  QDir().mkpath(folder);
  return folder;
}

// The name is both the file's name and the key of the running map: build 420 of "business" gives
// "business-420.zip".
QString packageName(const ZuliUpdate& update) {
  return update.app.id + QLatin1Char('-') + QString::number(update.build) + QStringLiteral(".zip");
}

QCoro::Task<Download> download(ZuliUpdate update, std::function<void(double)> onProgress, DownloadLimits limits) {
  const QString folder = dir();
  const QString name = packageName(update);
  const QString path = folder + QLatin1Char('/') + name;

  // Old packages, their ".part" files and logs go; the script and other names stay.
  const QString prefix = update.app.id + QLatin1Char('-');
  // The ".part" ending is five characters, so "business-420.zip.part" is looked up as
  // "business-420.zip" and spared while that transfer runs. The name wanted now is kept for the
  // reuse test below.
  for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    const QString entryName = entry.fileName();
    if (entryName.startsWith(prefix) && entryName != name && !entryName.endsWith(QLatin1String(".ps1")) &&
        !running().count(entryName.endsWith(QLatin1String(".part")) ? entryName.chopped(5) : entryName))
      QFile::remove(entry.absoluteFilePath());
  }

  // There must be no wait between this lookup and the insertion below, or two callers could both
  // start the same package.
  auto it = running().find(name);
  if (it != running().end()) {
    // The same package is downloading already: wait for it and share its progress.
    std::shared_ptr<Running> run = it->second;
    if (onProgress)
      run->listeners << onProgress;
    // This pointer leads to the result but owns the whole run, which keeps it alive for the waiter
    // after the map has dropped it.
    std::shared_ptr<ZuliShared<Download>> shared(run, &run->result);
    co_return co_await zuliWait(std::move(shared));
  }

  const QFileInfo existing(path);
  // A size of 0 or an empty digest means none was given and skips that test. The size comes first,
  // so a file of the wrong length is not read through for its digest.
  if (existing.isFile() && (update.size == 0 || update.size == existing.size()) &&
      (update.sha256.isEmpty() || fileDigest(path) == update.sha256.toLatin1()))
    co_return Download{path, {}};

  auto run = std::make_shared<Running>();
  if (onProgress)
    run->listeners << onProgress;
  running()[name] = run;
  std::function<void(qint64, qint64)> progress = [run](qint64 received, qint64 expected) {
    for (const auto& listener : run->listeners)
      listener(double(received) / double(expected));
  };
  Download result = co_await fetchPackage(update, path, limits, std::move(progress), &run->stop);
  // Erased before the waiters get the result, so one that asks again at once starts a new transfer
  // instead of joining a finished one.
  running().erase(name);
  run->result.finish(result);
  co_return result;
}

// Only asks for the stop; download() removes the entry once the fetch returns. Callers who joined
// the transfer get the same failed result.
void cancelDownload(const ZuliUpdate& update) {
  const auto it = running().find(packageName(update));
  if (it != running().end())
    it->second->stop.stop();
}

}  // namespace zuli_update
