#pragma once

#include <QString>

namespace zuli_update {

// Installs `package` when the app ends; replaces an earlier package of this run.
void installOnExit(const QString& package, qint64 build);
// The hook's work at the app's end: starts the install, without restart, of the package
// set by installOnExit. False when there is none, an install with restart has started
// in this run already, or the script did not start.
bool runExitHook();

}  // namespace zuli_update
