#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

// One change of a batch: a text (UTF-8) stored under the key, or the key removed.
struct PrefChange {
  QString key;
  std::optional<QByteArray> text;  // none: remove the key
};

// The per-user key-value store of texts, whole numbers and booleans. Reads are
// answered at once; a write's task completes once the value is durable.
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

  // A text value as UTF-8; none when the key is absent or holds no text.
  virtual std::optional<QByteArray> utf8(const QString& key) const;
  // The same, read behind the writes already started (large values need not
  // pass through the caller's thread twice).
  virtual QCoro::Task<std::optional<QByteArray>> readUtf8(QString key);
  // Stores a text given as UTF-8.
  virtual QCoro::Task<bool> setUtf8(QString key, QByteArray text);
  // Every change or none, durable together.
  virtual QCoro::Task<bool> apply(QList<PrefChange> changes);
  // The texts of every key that starts with `prefix`, in key order.
  virtual QList<std::pair<QString, QByteArray>> utf8WithPrefix(const QString& prefix) const;

  std::optional<QString> getString(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  bool contains(const QString& key) const { return value(key).isValid(); }

  // What the store found at start-up: a stored file that could not be read was
  // moved aside (its path), and how many waiting bills were carried over from it.
  struct SetAside {
    QString path;
    int billsCarried = 0;
  };
  const std::optional<SetAside>& setAside() const { return setAside_; }

  // False while the stored file could not be opened (another program holds it):
  // nothing is read from it or kept in it until reopen() succeeds.
  virtual bool available() const { return true; }
  // Tries to open the stored file again; true once it is open.
  virtual QCoro::Task<bool> reopen();

Q_SIGNALS:
  void changed(const QString& key);

protected:
  std::optional<SetAside> setAside_;
};
