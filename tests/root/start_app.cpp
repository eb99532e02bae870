/*
 * Packs the backend address, asset folder and extra certificates into settings, then blocks until
 * the start-up coroutine yields the app.
 */
#include "start_app.h"

#include "app_main.h"

BusinessApp* startApp(Platform platform, const QString& backendUrl, const QString& assets, QQuickView* view,
                      const QList<QSslCertificate>& extraCa) {
  main::Settings settings;
  settings.backendUrl = backendUrl;
  settings.assetsPath = assets;
  settings.extraCa = extraCa;
  return QCoro::waitFor(main::main(std::move(platform), settings, view));
}
