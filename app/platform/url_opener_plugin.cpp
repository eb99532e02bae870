#include "platform/url_opener_plugin.h"

#include "platform/running_app.h"
#include "services.h"

namespace {

UrlOpener* g_override = nullptr;

}  // namespace

PluginUrlOpener::PluginUrlOpener(Lookup lookup) : lookup_(std::move(lookup)) {}

QCoro::Task<bool> PluginUrlOpener::openExternal(QUrl url) {
  services::UrlLauncher* launcher = nullptr;
  if (lookup_) {
    launcher = lookup_();
  } else {
    launcher = static_cast<services::UrlLauncher*>(running_app::service(services::kUrlLauncher));
  }
  if (!launcher)
    throw UrlOpenError("no URL launcher");
  // The launcher hands the link to the system browser (or mail, phone) by its scheme.
  co_return launcher->open(url);
}

namespace url_opener {

UrlOpener* current() {
  if (g_override)
    return g_override;
  static PluginUrlOpener* platform = new PluginUrlOpener();
  return platform;
}

void setCurrent(UrlOpener* opener) { g_override = opener; }

}  // namespace url_opener
