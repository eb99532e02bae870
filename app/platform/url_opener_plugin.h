#pragma once

#include "platform/url_opener.h"

#include <functional>

namespace services {
class UrlLauncher;
}

// The URL opener through the "url_launcher" plug-in service.
class PluginUrlOpener final : public UrlOpener {
public:
  using Lookup = std::function<services::UrlLauncher*()>;
  // Without a lookup the service is the running app's plug-in.
  explicit PluginUrlOpener(Lookup lookup = {});

  // Throws UrlOpenError when the app has no URL launcher.
  QCoro::Task<bool> openExternal(QUrl url) override;

private:
  Lookup lookup_;
};
