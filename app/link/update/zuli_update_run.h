#pragma once

#include "link/update/zuli_update_download.h"

#include <QString>

namespace zuli_update {

// The preferences the update keeps: the downloaded package {"build", "path"}, the build
// whose install script was last started, and the build whose failed install was shown
// (it is not offered again).
inline constexpr char kReadyKey[] = "zuli.update.ready";
inline constexpr char kTriedKey[] = "zuli.update.tried";
inline constexpr char kFailedKey[] = "zuli.update.failed";

// What the update holds for one run of the app (part of the suite link's run): whether
// the start-up check has run, the package to install when the app ends, and the times
// it works with.
struct UpdateRun {
  bool checked = false;       // the start-up check has run
  QString exitPackage;        // installed when the app ends; empty for none
  qint64 exitBuild = 0;
  bool restarting = false;    // an install with restart started: the one install of this run
  DownloadLimits limits;      // of the downloads the app starts itself
  int restartPauseMs = 1500;  // between "Updating to the new version…" and the install

  // The update's part of the suite link's run in use.
  static UpdateRun& current();
};

}  // namespace zuli_update
