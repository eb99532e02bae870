#pragma once

#include "link/zuli_row_list.h"
#include "link/update/zuli_update.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppLifecycle;

// The suite apps page: the profile card that shares this app's details with the other
// TALVEX apps, the updates card, and the suite's apps by section. Lives as long as the
// page; results that arrive after it has gone are dropped.
class ZuliAppsPageState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
  Q_PROPERTY(bool canConnect READ canConnect NOTIFY changed)
  Q_PROPERTY(bool checking READ checking NOTIFY changed)
  Q_PROPERTY(bool allUpToDate READ allUpToDate NOTIFY changed)
  // Profile chips: key, text ("Business: …").
  Q_PROPERTY(ZuliRowList* chips READ chips CONSTANT)
  // Update rows: key (the app id), emoji, title, offer, detail.
  Q_PROPERTY(ZuliRowList* updates READ updates CONSTANT)
  // The suite's apps: key, kind ("section" or "app"), emoji, title, text, count.
  Q_PROPERTY(ZuliRowList* apps READ apps CONSTANT)
  // Where the update started here shows its progress dialog and messages.
  Q_PROPERTY(ZuliUpdatePlace* place READ place CONSTANT)
public:
  explicit ZuliAppsPageState(QObject* parent = nullptr);
  ZuliAppsPageState(AppLifecycle* lifecycle, QObject* parent);

  bool loaded() const { return installed_.has_value(); }
  bool connecting() const { return connecting_; }
  bool canConnect() const { return !connecting_ && chips_.count() > 0; }
  bool checking() const { return checking_; }
  bool allUpToDate() const { return !checking_ && !selfUpdate_ && others_.isEmpty(); }
  ZuliRowList* chips() { return &chips_; }
  ZuliRowList* updates() { return &updates_; }
  ZuliRowList* apps() { return &apps_; }
  ZuliUpdatePlace* place() { return &place_; }
  const QMap<QString, QString>& profile() const { return profile_; }
  const std::optional<ZuliUpdate>& selfUpdate() const { return selfUpdate_; }

  // The installed apps and the profile, then an update check.
  QCoro::Task<> load();
  // A fresh registry and the offers; sets the apps button's count.
  QCoro::Task<> checkUpdates();
  // Shares the profile with the other suite apps; gives the snack bar's text.
  QCoro::Task<QString> connectApps();
  // Opens a suite app's web page; false (and a snack bar) when it did not open.
  QCoro::Task<bool> openApp(QString id);

  Q_INVOKABLE void start();
  Q_INVOKABLE void checkAgain();
  Q_INVOKABLE void share();
  Q_INVOKABLE void update(const QString& id);
  Q_INVOKABLE void open(const QString& id);

Q_SIGNALS:
  void changed();

private:
  void redraw();
  void resumed();

  ZuliRowList chips_;
  ZuliRowList updates_;
  ZuliRowList apps_;
  ZuliUpdatePlace place_;
  std::optional<QSet<QString>> installed_;
  QMap<QString, QString> profile_;
  bool connecting_ = false;
  bool checking_ = false;
  bool started_ = false;
  std::optional<ZuliUpdate> selfUpdate_;
  QList<ZuliUpdate> others_;
};
