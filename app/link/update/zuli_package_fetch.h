#pragma once

#include "link/update/zuli_update_download.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace zuli_update {

// Ends a running package download when asked; the download then fails with "cancelled".
class DownloadStop : public QObject {
  Q_OBJECT
public:
  void stop();
  bool stopped() const { return stopped_; }
Q_SIGNALS:
  void stopRequested();

private:
  bool stopped_ = false;
};

// Streams the package of `update` into `path` + ".part" on a client of its own (no
// cookies, no redirects, TLS verified) and renames it to `path` once it is whole:
// the status must be 200 within the headers' limit, no gap between two pieces may last
// the stall limit, the whole may not take longer than the overall limit for its size,
// the body stops as soon as it passes the announced size (the registry's and the
// answer's, the smaller) and the bytes must match it and the digest when given. On a
// failure neither `path` nor the ".part" file is left. `progress` gets the bytes so far
// and the expected total (0 while unknown).
QCoro::Task<Download> fetchPackage(ZuliUpdate update, QString path, DownloadLimits limits,
                                   std::function<void(qint64, qint64)> progress, DownloadStop* stop);

}  // namespace zuli_update
