#include "link/update/zuli_update_exit_hook.h"

#include "link/update/zuli_update_install.h"
#include "link/update/zuli_update_run.h"
#include "platform/app_end.h"

namespace zuli_update {

void installOnExit(const QString& package, qint64 build) {
  UpdateRun& run = UpdateRun::current();
  run.exitPackage = package;
  run.exitBuild = build;
  // One piece of closing work for the whole process; with no package it does nothing.
  static bool added = false;
  if (!added) {
    added = true;
    app_end::onClose(nullptr, [] { runExitHook(); });
  }
}

bool runExitHook() {
  const UpdateRun& run = UpdateRun::current();
  // One install per run: the one started with a restart is not followed by another.
  if (run.exitPackage.isEmpty() || run.restarting)
    return false;
  // The app is ending: everything here must happen before the event loop is gone, so
  // the record of the tried build is started, not awaited.
  bool started = false;
  [](QString package, qint64 build, bool* started) -> QCoro::Task<> {
    *started = co_await startInstall(package, build, false, false);
  }(run.exitPackage, run.exitBuild, &started);
  if (!started)
    qWarning("self-update: the update is not installed on exit");
  return started;
}

}  // namespace zuli_update
