#pragma once

#include "link/places/zuli_places.h"

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

class Preferences;

// The current store's design of the name plate: the stored design at once, then
// the backend's answer. One instance serves the process (instance()).
class ZuliBrand : public QObject {
  Q_OBJECT
public:
  ZuliBrand(Preferences* prefs, ZuliGet get, QObject* parent = nullptr);

  // The process-wide design holder; null until one is installed.
  static ZuliBrand* instance();
  static void install(ZuliBrand* brand);

  // The current design object, or none.
  const std::optional<QJsonObject>& design() const { return design_; }
  bool loaded() const { return loaded_; }
  const QString& store() const { return store_; }
  bool refreshing() const { return refreshing_; }

  // Makes the stored design of `store` current (when one is stored), then asks the
  // backend without waiting.
  void load(QString store = QStringLiteral("root"));
  // Loads "root" when nothing was loaded yet.
  void ensure();
  // Asks the backend for the remembered store's design; one request at a time, and
  // only a good answer becomes the design and its stored copy.
  QCoro::Task<> refresh();

  // "zuli.brand." + store.
  static QString key(const QString& store);
  // The colour of "#RRGGBB", else the fallback.
  static QColor colour(const QString& text, const QColor& fallback);

Q_SIGNALS:
  void designChanged();

private:
  void setDesign(const QJsonObject& design);

  Preferences* prefs_;
  ZuliGet get_;
  std::optional<QJsonObject> design_;
  bool loaded_ = false;
  QString store_;
  bool refreshing_ = false;
};
