#pragma once

#include <QCoroTask>
#include <QString>

namespace zuli_update {

// The build setting that names the publisher's signing certificate (its thumbprint);
// empty when the build names none, and the installed program's signer is trusted.
void setTrustedSigner(const QString& thumbprint);
QString trustedSigner();

// Writes and starts the install script; with `restart` the app then ends. False when
// the script could not be written or started (installing is not available here).
QCoro::Task<bool> applyWindows(QString package, qint64 build, bool restart);
// The same; with `awaitRecord` false the record of the tried build is started, not
// awaited, for a caller that cannot wait (the app is ending).
QCoro::Task<bool> startInstall(QString package, qint64 build, bool restart, bool awaitRecord);

}  // namespace zuli_update
