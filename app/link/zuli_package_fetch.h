#pragma once

#include "link/zuli_update.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace zuli_update {

// Streams the package of `update` into `path` + ".part" on a client of its own (no
// cookies, no redirects, TLS verified) and renames it to `path` once it is whole:
// the status must be 200 within `headersMs`, no gap between two pieces may last
// `stallMs`, the bytes must match the registry's size (else the answer's length) and
// its digest when given. On a failure neither `path` nor the ".part" file is left.
// `progress` gets the bytes so far and the expected total (0 while unknown).
QCoro::Task<Download> fetchPackage(ZuliUpdate update, QString path, int headersMs, int stallMs,
                                   std::function<void(qint64, qint64)> progress);

}  // namespace zuli_update
