/*
 * Publishes a service that opens a link through the desktop if its scheme is listed, and otherwise
 * returns false without opening it.
 */
#include "plugin_registration.h"
#include "services.h"

#include <QDesktopServices>

namespace {

class UrlLauncherService final : public services::UrlLauncher {
public:
  bool open(const QUrl& url) override {
    static const QStringList allowed{"http", "https", "tel", "mailto"};
    if (!url.isValid() || !allowed.contains(url.scheme().toLower()))
      return false;
    return QDesktopServices::openUrl(url);
  }
};

}  // namespace

extern "C" void tl_url_launcher_plugin_register(TlPluginRegistrar* registrar) {
  // Static, because the registrar is given a pointer to it.
  static UrlLauncherService service;
  tl_registrar_publish(registrar, services::kUrlLauncher, static_cast<services::UrlLauncher*>(&service));
}
