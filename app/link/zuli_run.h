#pragma once

#include "link/apps/zuli_apps.h"
#include "link/zuli_shared.h"
#include "link/update/zuli_update_run.h"

#include <QList>

#include <memory>
#include <optional>

// What the suite link learns in one run of the app: the registry list it applied, the
// registry's stored copy and fetch, the content download, and the self-update's state. The app has one; a test
// puts a fresh one in place for as long as it needs it, as a new start would.
struct ZuliRun {
  // The applied registry list; none until one was accepted.
  std::optional<QList<ZuliApp>> apps;
  // The registry: the stored copy applied, its loading, the fetch of this run and its result.
  struct Registry {
    bool loaded = false;
    std::shared_ptr<ZuliShared<bool>> loading;
    std::shared_ptr<ZuliShared<bool>> currentFetch;
    std::optional<bool> lastResult;
  } registry;
  // This run's content download; every caller shares it.
  std::shared_ptr<ZuliShared<int>> content;
  zuli_update::UpdateRun update;

  // The run in use: the app's own unless another was set.
  static ZuliRun& current();
  static void setCurrent(ZuliRun* run);
};
