#include "start_app.h"

#include "app_main.h"

BusinessApp* startApp(Platform platform, const QString& backendUrl, const QString& assets, QQuickView* view) {
  main::Settings settings;
  settings.backendUrl = backendUrl;
  settings.assetsPath = assets;
  return QCoro::waitFor(main::main(std::move(platform), settings, view));
}
