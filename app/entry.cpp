// The app library's one exported symbol: the engine calls it with the view to draw into.
#include "app_main.h"
#include "build_settings.h"
#include "business_app.h"
#include "i18n/i18n.h"
#include "platform/app_end.h"
#include "platform/app_lifecycle.h"
#include "platform/clock.h"
#include "platform/keychain_credential_store.h"
#include "data/bill_queue.h"
#include "platform/secure_random.h"
#include "platform/single_instance.h"
#include "platform/sqlite_preferences.h"
#include "startup_screen.h"
#include "tillora_app_abi.h"
#include "ui/qml_files.h"

#include <QCoreApplication>
#include <QCoroQml>
#include <QFontDatabase>
#include <QDir>
#include <QPointer>
#include <QQuickStyle>
#include <QQuickView>
#include <QStandardPaths>
#include <QThreadPool>

#include <memory>

extern void qml_register_types_Tillora();

namespace {

// Brings the window that holds the view to the front.
void toFront(QQuickView* view) {
  QWindow* top = view;
  while (top->parent())
    top = top->parent();
  top->raise();
  top->requestActivate();
  view->requestActivate();
  top->alert(0);
}

constexpr int kIdleWorkerMs = 2000;

// What the app restores after the start-up screen's first frame.
struct AppStart {
  QString assets;
  void* (*lookup)(void* engine, const char* name) = nullptr;
  void* engine = nullptr;
  std::shared_ptr<QPointer<SqlitePreferences>> store;
};

void startApp(QQuickView* view, const AppStart& start) {
  // Worker threads serve loads and saves now and then; idle, they end soon rather
  // than holding their stacks and heaps for the default half minute.
  QThreadPool::globalInstance()->setExpiryTimeout(kIdleWorkerMs);
  QCoro::Qml::registerTypes();
  qml_register_types_Tillora();
  qml_files::registerAll();
  for (const char* font : {"Roboto-Regular.ttf", "Roboto-Bold.ttf", "NotoSansDevanagari-Regular.ttf"})
    QFontDatabase::addApplicationFont(QDir(start.assets).filePath(QStringLiteral("assets/fonts/") + QLatin1String(font)));

  static i18n::TableTranslator translator;
  QCoreApplication::installTranslator(&translator);

  Platform platform;
  // A damaged store is set aside; the waiting bills still readable in it are carried over.
  auto* prefs = new SqlitePreferences(SqlitePreferences::defaultPath(), {BillQueue::kKey}, qApp);
  *start.store = prefs;
  platform.prefs = prefs;
  platform.credentials = new KeychainCredentialStore(QStringLiteral("TALVEX Business"));
  platform.random = new SystemSecureRandom;
  platform.clock = new SystemClock;
  platform.lifecycle = new QtAppLifecycle(qApp);
  auto lookup = start.lookup;
  void* engine = start.engine;
  platform.service = [lookup, engine](const char* name) { return lookup ? lookup(engine, name) : nullptr; };

  main::Settings settings;
  settings.backendUrl = QString::fromUtf8(build_settings::kBackendUrl);
  // Reading a certificate loads the TLS library: only when there is one to read.
  const QByteArray extraCa(build_settings::kExtraCaPem);
  if (!extraCa.trimmed().isEmpty())
    settings.extraCa = QSslCertificate::fromData(extraCa, QSsl::Pem);
  settings.updateSigner = QString::fromLatin1(build_settings::kUpdateSigner);
  settings.assetsPath = start.assets;
  // Runs on; the root view takes the start-up screen's place when the shared objects have restored themselves.
  main::main(std::move(platform), std::move(settings), view);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tillora_app_main(const TlAppContext* context) {
  if (!context || context->abi_version != TL_APP_ABI_VERSION || !context->quick_view)
    return 1;
  auto* view = static_cast<QQuickView*>(context->quick_view);
  // The app ends itself and does its closing work only through its engine.
  app_end::attach(context);

  // The per-user data folder is named from these, as in the program's version information.
  QCoreApplication::setOrganizationName(QStringLiteral("Talvex Labs"));
  QCoreApplication::setApplicationName(QStringLiteral("TALVEX Business"));

  // One copy per user: a second start brings the first one's window to the front and ends.
  auto* running = new SingleInstance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), qApp);
  if (!running->claim()) {
    app_end::request(0);
    return 0;
  }
  QObject::connect(running, &SingleInstance::raiseRequested, view, [view] { toFront(view); });

  QQuickStyle::setStyle(QStringLiteral("Material"));

  // The window's first frame is the start-up screen; everything the app restores from
  // the device (translation, the store and its check, credentials, the catalogue) and
  // then its root come after it.
  auto store = std::make_shared<QPointer<SqlitePreferences>>();
  // The view goes when the host closes the app, after every close-time save has been
  // asked for: from here on everything is on disk and a new start may run, even while
  // this process still waits in Qt's teardown (name lookups of an offline machine
  // can't be cancelled and are waited for there).
  QObject::connect(view, &QObject::destroyed, running, [running, store] {
    if (*store)
      (*store)->finishWrites();
    running->release();
  });
  AppStart start;
  start.assets = QString::fromUtf8(context->assets_path);
  start.lookup = context->lookup_service;
  start.engine = context->engine;
  start.store = store;
  startup_screen::showThen(view, [view, start] { startApp(view, start); });
  return 0;
}
