// The app library's one exported symbol: the engine calls it with the view to draw into.
#include "app_main.h"
#include "build_settings.h"
#include "business_app.h"
#include "i18n/i18n.h"
#include "platform/app_lifecycle.h"
#include "platform/clock.h"
#include "platform/keychain_credential_store.h"
#include "platform/secure_random.h"
#include "platform/sqlite_preferences.h"
#include "tillora_app_abi.h"
#include "ui/qml_files.h"

#include <QCoreApplication>
#include <QCoroQml>
#include <QFontDatabase>
#include <QDir>
#include <QQuickStyle>
#include <QQuickView>

extern void qml_register_types_Tillora();

extern "C" __attribute__((visibility("default"))) int tillora_app_main(const TlAppContext* context) {
  if (!context || context->abi_version != TL_APP_ABI_VERSION || !context->quick_view)
    return 1;
  auto* view = static_cast<QQuickView*>(context->quick_view);

  // The per-user data folder is named from these, as in the program's version information.
  QCoreApplication::setOrganizationName(QStringLiteral("Talvex Labs"));
  QCoreApplication::setApplicationName(QStringLiteral("TALVEX Business"));
  QQuickStyle::setStyle(QStringLiteral("Material"));
  QCoro::Qml::registerTypes();
  qml_register_types_Tillora();
  qml_files::registerAll();

  const QString assets = QString::fromUtf8(context->assets_path);
  for (const char* font : {"Roboto-Regular.ttf", "Roboto-Bold.ttf", "NotoSansDevanagari-Regular.ttf"})
    QFontDatabase::addApplicationFont(QDir(assets).filePath(QStringLiteral("assets/fonts/") + QLatin1String(font)));

  static i18n::TableTranslator translator;
  QCoreApplication::installTranslator(&translator);

  Platform platform;
  platform.prefs = new SqlitePreferences(SqlitePreferences::defaultPath(), qApp);
  platform.credentials = new KeychainCredentialStore(QStringLiteral("TALVEX Business"));
  platform.random = new SystemSecureRandom;
  platform.clock = new SystemClock;
  platform.lifecycle = new QtAppLifecycle(qApp);
  auto lookup = context->lookup_service;
  void* engine = context->engine;
  platform.service = [lookup, engine](const char* name) { return lookup ? lookup(engine, name) : nullptr; };

  main::Settings settings;
  settings.backendUrl = QString::fromUtf8(build_settings::kBackendUrl);
  settings.extraCa = QSslCertificate::fromData(QByteArray(build_settings::kExtraCaPem), QSsl::Pem);
  settings.assetsPath = assets;
  // Runs on; the root view appears when the shared objects have restored themselves.
  main::main(std::move(platform), std::move(settings), view);
  return 0;
}
