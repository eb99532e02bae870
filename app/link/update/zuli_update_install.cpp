/*
 * Writes a PowerShell script that applies a downloaded package and starts it as a process of its
 * own. The installer object supplies the paths, the process id, the launch and the quit, and
 * zuliApplyScript supplies the text. The tried build is recorded before the launch, so that a
 * later run can tell that this install was begun.
 */
#include "link/update/zuli_update_install.h"

#include "link/zuli_hookup.h"
#include "link/update/zuli_installer.h"
#include "link/update/zuli_update_run.h"
#include "link/update/zuli_update_script.h"
#include "platform/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zuli_update {

namespace {

// Used with an underscore in the script's and the unpack folder's names, so download()'s sweep for
// "business-" does not match them.
const QString kSelf = QStringLiteral("business");

QString& signer() {
  static QString thumbprint;
  return thumbprint;
}

// The package's folder in the script's form (the system's separators).
QString native(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

// Must be set before an install starts, as startInstall copies the value into the script's text.
void setTrustedSigner(const QString& thumbprint) { signer() = thumbprint; }

QString trustedSigner() { return signer(); }

QCoro::Task<bool> applyWindows(QString package, qint64 build, bool restart) {
  co_return co_await startInstall(package, build, restart, true);
}

// Writes the script and starts it; the record of the tried build is kept first.
QCoro::Task<bool> startInstall(QString package, qint64 build, bool restart, bool awaitRecord) {
  Installer* installer = zuli_installer::current();
  const QString powerShell = installer->powerShell();
  if (powerShell.isEmpty()) {
    qWarning("self-update: installing is not available on this system");
    co_return false;
  }
  const QFileInfo zip(package);
  const QString folder = zip.absolutePath();
  const QString exe = native(installer->programPath());
  const QString dest = native(QFileInfo(installer->programPath()).absolutePath());
  const QString work = native(folder) + QStringLiteral("\\unpacked_") + kSelf;
  const QString scriptPath = folder + QLatin1Char('/') + kSelf + QStringLiteral("_apply.ps1");
  const QString text = zuliApplyScript(dest, exe, installer->processId(), restart, work,
                                       native(zip.absoluteFilePath()), trustedSigner());
  QFile script(scriptPath);
  if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    qWarning("self-update: the install script could not be written");
    co_return false;
  }
  // Windows PowerShell reads a script without a byte order mark in the system's code page, which
  // would garble paths with other letters.
  const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
  const bool written = script.write(bytes) == bytes.size();
  script.close();
  if (!written) {
    qWarning("self-update: the install script could not be written");
    co_return false;
  }
  if (Preferences* prefs = zuli_hookup::prefs()) {
    // With awaitRecord false this routine reaches no wait and runs to its end within the call.
    // runExitHook depends on that, since it reads the result right after; a new wait on this path
    // would break it.
    auto stored = prefs->set(QLatin1String(kTriedKey), build);
    if (awaitRecord)
      co_await std::move(stored);
  }
  // "-File" must stay last, because PowerShell hands whatever follows the script's path to the
  // script.
  if (!installer->startDetached(powerShell, {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
                                             QStringLiteral("Bypass"), QStringLiteral("-WindowStyle"),
                                             QStringLiteral("Hidden"), QStringLiteral("-File"), native(scriptPath)})) {
    qWarning("self-update: the install script did not start");
    co_return false;
  }
  if (restart) {
    // Set before quitting, or the exit hook could start a second install while the app closes. A
    // failed start leaves it unset, so the hook can still try.
    UpdateRun::current().restarting = true;
    installer->quit();
  }
  co_return true;
}

}  // namespace zuli_update
