#include "plugin_registration.h"
#include "services.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

// The desktop has no share sheet: the file is opened with the application the
// user has for its type, from where it can be mailed, saved or sent on.
class ShareService final : public services::Share {
public:
  QString shareFile(const QString& path, const QString&) override {
    if (!QFileInfo(path).isFile())
      return QStringLiteral("The file to share does not exist.");
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? QString()
                                                                 : QStringLiteral("No application can open the file.");
  }
};

}  // namespace

extern "C" void tl_share_plugin_register(TlPluginRegistrar* registrar) {
  static ShareService service;
  tl_registrar_publish(registrar, services::kShare, static_cast<services::Share*>(&service));
}
