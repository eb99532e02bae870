// An app library for the hosts' end tests, started by the real engine like the app:
// the app's own closing pieces (the preferences store, the catalogue's close-time
// save, the self-update's exit hook, the engine link) on a store in a folder of the
// test's, with an installer that records what it would start instead of PowerShell.
//
// Arguments: the test's folder. The test steers it with files it creates there:
// "sell" sells two of the product, "restart-now" taps the update's "Restart now".
// What happened is appended to "events" in that folder, one line each.
#include "data/catalog.h"
#include "link/zuli_hookup.h"
#include "link/update/zuli_installer.h"
#include "link/update/zuli_update.h"
#include "platform/app_end.h"
#include "platform/sqlite_preferences.h"
#include "tillora_app_abi.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QQuickView>
#include <QTimer>

namespace {

QString g_folder;

void note(const QString& line) {
  QFile events(QDir(g_folder).filePath(QStringLiteral("events")));
  if (events.open(QIODevice::Append))
    events.write(line.toUtf8() + '\n');
}

// Records every start; programPath, processId and the end are the system's own.
class RecordingInstaller final : public Installer {
public:
  explicit RecordingInstaller(Installer* system) : system_(system) {}
  QString powerShell() const override {
    return QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
  }
  bool startDetached(const QString&, const QStringList& arguments) override {
    note(QStringLiteral("install started ") + arguments.last());
    return true;
  }
  QString programPath() const override { return system_->programPath(); }
  qint64 processId() const override { return system_->processId(); }
  void quit() override {
    note(QStringLiteral("end requested"));
    system_->quit();
  }

private:
  Installer* system_;
};

constexpr qint64 kBuild = 491600;
constexpr qint64 kProduct = 7;

}  // namespace

extern "C" __attribute__((visibility("default"))) int tillora_app_main(const TlAppContext* context) {
  if (!context || context->abi_version != TL_APP_ABI_VERSION || context->argc < 1)
    return 1;
  app_end::attach(context);
  g_folder = QString::fromUtf8(context->argv[0]);
  auto* view = static_cast<QQuickView*>(context->quick_view);

  auto* prefs = new SqlitePreferences(QDir(g_folder).filePath(QStringLiteral("prefs.sqlite")), {}, qApp);
  zuli_hookup::setPrefs(prefs);
  static RecordingInstaller installer(zuli_installer::current());
  zuli_installer::setCurrent(&installer);

  auto* catalog = new Catalog(prefs, qApp);
  catalog->upsert(Product(QJsonObject{{QStringLiteral("id"), double(kProduct)},
                                      {QStringLiteral("name"), QStringLiteral("Masala tea 250 g")},
                                      {QStringLiteral("stock"), 10}}));

  // A package downloaded in this run: it installs when the app closes.
  const QString updates = QDir(g_folder).filePath(QStringLiteral("updates"));
  QDir().mkpath(updates);
  const QString package = QDir(updates).filePath(QStringLiteral("business-%1.zip").arg(kBuild));
  QFile zip(package);
  if (zip.open(QIODevice::WriteOnly))
    zip.write("PK");
  zip.close();
  zuli_update::installOnExit(package, kBuild);
  auto* place = new ZuliUpdatePlace(qApp);
  place->setShown(true);
  place->offerRestart(package, kBuild);

  // Closing work of the test's own, after the app's: a nested event loop still runs then.
  app_end::onClose(qApp, [] {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    note(QStringLiteral("closing nested loop %1").arg(loop.exec()));
  });

  auto* watcher = new QFileSystemWatcher({g_folder}, qApp);
  QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, qApp, [catalog, place] {
    static bool sold = false, restarted = false;
    const QDir folder(g_folder);
    if (!sold && folder.exists(QStringLiteral("sell"))) {
      sold = true;
      catalog->applySold({{kProduct, 2.0}});
      note(QStringLiteral("sold"));
    }
    if (!restarted && folder.exists(QStringLiteral("restart-now"))) {
      restarted = true;
      place->restartNow();
    }
  });

  const QString root = QDir(g_folder).filePath(QStringLiteral("root.qml"));
  QFile qml(root);
  if (qml.open(QIODevice::WriteOnly))
    qml.write("import QtQuick\nRectangle { color: \"#1b5e20\" }\n");
  qml.close();
  view->setSource(QUrl::fromLocalFile(root));
  note(QStringLiteral("started"));
  return 0;
}
