#pragma once

#include "link/update/zuli_update_offer.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace zuli_update {

// The update folder: the per-user temporary folder + "/zuli_updates", created when missing.
QString dir();
// The package's file name, chosen by the app: "business-" + build + ".zip".
QString packageName(const ZuliUpdate& update);

// A download's outcome: the package file, or the reason it failed.
struct Download {
  QString file;
  QString error;
  bool ok() const { return error.isEmpty(); }
};
// The limits of one package download. The whole may take as long as the package needs
// on a slow but real line, 256 kbit/s (a weak mobile-data link), plus five minutes:
// a 60 MiB package gets 37 minutes, and a server that trickles bytes to stay under the
// stall limit is cut off.
struct DownloadLimits {
  int headersMs = 30000;                       // the status line and headers
  int stallMs = 60000;                         // the longest gap between two pieces
  qint64 lineBytesPerSecond = 32 * 1024;       // the slow line the overall limit allows for
  qint64 graceMs = 5 * 60 * 1000;              // added to the time the line needs
  qint64 maxBytes = 512LL * 1024 * 1024;       // the largest package taken, announced or not
  qint64 overallMs(qint64 bytes) const { return graceMs + bytes * 1000 / qMax<qint64>(1, lineBytesPerSecond); }
};
// Downloads the package into the update folder; `onProgress` gets the fraction done.
QCoro::Task<Download> download(ZuliUpdate update, std::function<void(double)> onProgress = {},
                               DownloadLimits limits = DownloadLimits{});
// Stops the running download of `update`'s package, if any; it fails with "cancelled".
void cancelDownload(const ZuliUpdate& update);

}  // namespace zuli_update
