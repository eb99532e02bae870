#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>

// The per-user key-value store of texts, whole numbers and booleans. Reads are
// served from memory; a write's task completes once the value is durable.
class Preferences : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // The stored value (QString, qint64 or bool), or an invalid QVariant.
  virtual QVariant value(const QString& key) const = 0;
  virtual QStringList keys() const = 0;
  // True once stored durably; false when the value could not be written.
  virtual QCoro::Task<bool> set(QString key, QVariant value) = 0;
  virtual QCoro::Task<bool> remove(QString key) = 0;

  std::optional<QString> getString(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  bool contains(const QString& key) const { return value(key).isValid(); }

Q_SIGNALS:
  void changed(const QString& key);
};
