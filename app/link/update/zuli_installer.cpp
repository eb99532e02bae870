/*
 * Supplies the system side of installing an update: finding PowerShell, starting a detached
 * process, and naming and ending the running app. Callers reach it through current(), which
 * prefers an installer set with setCurrent() over the built-in one.
 */
#include "link/update/zuli_installer.h"

#include "platform/app_end.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

class SystemInstaller final : public Installer {
public:
  QString powerShell() const override {
#ifdef Q_OS_WIN
    // Never looked up on PATH: a program of that name elsewhere must not run.
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    // On success the length excludes the closing null; a value of MAX_PATH or more means the
    // buffer was too small and holds no usable path.
    if (length == 0 || length >= MAX_PATH)
      return {};
    const QString path = QString::fromWCharArray(buffer, int(length)) +
                         QStringLiteral("\\WindowsPowerShell\\v1.0\\powershell.exe");
    return QFileInfo::exists(path) ? path : QString();
#else
    return {};
#endif
  }

  bool startDetached(const QString& program, const QStringList& arguments) override {
#ifdef Q_OS_WIN
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Qt has no setting of its own for a hidden console, so the flags are added just before the
    // process is created.
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
      args->flags |= CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP;
    });
    return process.startDetached();
#else
    Q_UNUSED(program)
    Q_UNUSED(arguments)
    return false;
#endif
  }

  QString programPath() const override { return QCoreApplication::applicationFilePath(); }
  qint64 processId() const override { return QCoreApplication::applicationPid(); }
  void quit() override { app_end::request(0); }
};

Installer*& slot() {
  static Installer* installer = nullptr;
  return installer;
}

}  // namespace

namespace zuli_installer {

Installer* current() {
  static SystemInstaller system;
  return slot() ? slot() : &system;
}

// Ownership stays with the caller; null brings the system's installer back.
void setCurrent(Installer* installer) { slot() = installer; }

}  // namespace zuli_installer
