#pragma once

// The self-update: the once-per-run check, a package left by an earlier run, and the
// update the user starts. Its parts have headers of their own, included here for callers.
#include "link/update/zuli_update_download.h"
#include "link/update/zuli_update_exit_hook.h"
#include "link/update/zuli_update_install.h"
#include "link/update/zuli_update_offer.h"
#include "link/update/zuli_update_place.h"
#include "link/update/zuli_update_run.h"
#include "link/update/zuli_update_script.h"

#include <QCoroTask>
#include <QPointer>

class Preferences;

namespace zuli_update {

// Installs a package downloaded in an earlier run; true when the install started.
QCoro::Task<bool> pendingWindows(QPointer<ZuliUpdatePlace> place, Preferences* prefs);
// The once-per-run check after the apps button's first frame.
QCoro::Task<> zuliCheckForUpdates(QPointer<ZuliUpdatePlace> place);
// The update the user starts from the apps page.
QCoro::Task<bool> runZuliUpdate(QPointer<ZuliUpdatePlace> place, ZuliUpdate update);

}  // namespace zuli_update
