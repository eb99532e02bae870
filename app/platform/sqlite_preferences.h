#pragma once

#include "platform/preferences.h"

#include <QHash>
#include <QThreadPool>

// Preferences in one SQLite database (WAL, synchronous=FULL). Every key is its
// own row, so a write costs the same whatever the other keys hold. Writes run in
// order on one worker thread; the in-memory copy answers reads at once.
class SqlitePreferences final : public Preferences {
  Q_OBJECT
public:
  // Opens (or creates) the database at `path`. A damaged file is set aside and
  // the store starts empty, with a message on stderr.
  explicit SqlitePreferences(QString path, QObject* parent = nullptr);
  ~SqlitePreferences() override;

  // The database in the per-user application-data folder.
  static QString defaultPath();

  QVariant value(const QString& key) const override;
  QStringList keys() const override;
  QCoro::Task<bool> set(QString key, QVariant value) override;
  QCoro::Task<bool> remove(QString key) override;

  bool writable() const { return writable_; }

private:
  bool openAndLoad();
  QCoro::Task<bool> write(QString key, QVariant value, bool removal);

  QString path_;
  QString connection_;
  QHash<QString, QVariant> values_;
  QThreadPool writer_;
  bool writable_ = false;
};
