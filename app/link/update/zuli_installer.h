#pragma once

#include <QString>
#include <QStringList>

// How the self-update hands its install script to the system: the script runs in a
// hidden PowerShell process that outlives the app. Only Windows can install; elsewhere
// `powerShell` is empty and nothing is ever started.
class Installer {
public:
  virtual ~Installer() = default;
  // The absolute path of Windows PowerShell under the system folder; empty when
  // installing is not available here.
  virtual QString powerShell() const = 0;
  // Starts `program` detached with a hidden window; false when it did not start.
  virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
  // The full path of the running program and this process's id.
  virtual QString programPath() const = 0;
  virtual qint64 processId() const = 0;
  // Ends the app at once with exit code 0: the host closes the window and ends its loop.
  virtual void quit() = 0;
};

namespace zuli_installer {

// The installer in use: the system's unless a test set its own.
Installer* current();
void setCurrent(Installer* installer);

}  // namespace zuli_installer
