#include "plugin_registration.h"
#include "print_dialog_launcher.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The print dialog program lies next to the program that runs the app.
QString printDialogProgram() {
#if defined(_WIN32)
  const QString name = QStringLiteral("tillora-print.exe");
#else
  const QString name = QStringLiteral("tillora-print");
#endif
  return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

}  // namespace

extern "C" void tl_printing_plugin_register(TlPluginRegistrar* registrar) {
  static PrintDialogLauncher service(printDialogProgram);
  tl_registrar_publish(registrar, services::kPrinting, static_cast<services::Printing*>(&service));
}
