#pragma once

// The self-update wired to the test backend, with a fake installer that records
// what would be started, and the update folder in a temporary folder of its own.
#include "link/update/zuli_installer.h"
#include "link/update/zuli_update.h"
#include "link/zuli_rig.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

class RecordingInstaller final : public Installer {
public:
  QString shell = QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
  bool startWorks = true;
  QList<QPair<QString, QStringList>> started;
  int quits = 0;

  QString powerShell() const override { return shell; }
  bool startDetached(const QString& program, const QStringList& arguments) override {
    started.append({program, arguments});
    return startWorks;
  }
  QString programPath() const override { return QStringLiteral("/opt/tillora/tillora.exe"); }
  qint64 processId() const override { return 4242; }
  void quit() override { ++quits; }
};

struct UpdateRig {
  UpdateRig() {
    qputenv("TMPDIR", temp.path().toUtf8());
    zuli_update::zuliUpdateCount().set(0);
    zuli_installer::setCurrent(&installer);
  }
  ~UpdateRig() {
    zuli_installer::setCurrent(nullptr);
    zuli_update::zuliUpdateCount().set(0);
  }

  // The update as the app's next start finds it: not checked, no exit hook, no count.
  void nextStart() {
    zuli.run.update = zuli_update::UpdateRun{};
    zuli_update::zuliUpdateCount().set(0);
  }

  // The package the backend serves, its size and digest.
  static QByteArray package() {
    QFile f(TestBackend::fixtureDir() + QStringLiteral("/business-update.zip"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static QString digest(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  }
  QString packageUrl(const QString& name = QStringLiteral("business-491600.zip")) {
    return zuli.backend.baseUrl() + QStringLiteral("/static/updates/") + name;
  }
  // This app's registry row offering `windows`.
  void offer(const QJsonObject& windows) {
    QJsonObject registry = zuli.suite().value(QStringLiteral("registry")).toObject();
    QJsonArray apps = registry.value(QStringLiteral("apps")).toArray();
    for (int i = 0; i < apps.size(); ++i) {
      QJsonObject app = apps[i].toObject();
      if (app.value(QStringLiteral("id")).toString() == QLatin1String("business")) {
        app.insert(QStringLiteral("windows"), windows);
        apps[i] = app;
      }
    }
    registry.insert(QStringLiteral("apps"), apps);
    zuli.suite().insert(QStringLiteral("registry"), registry);
  }
  QJsonObject windows(qint64 build, qint64 size = 0) {
    return QJsonObject{{"build", double(build)}, {"zip", packageUrl()}, {"size", double(size)}};
  }

  QTemporaryDir temp;
  ZuliRig zuli;
  RecordingInstaller installer;
};
