#pragma once

#include "platform/preferences.h"

#include <QHash>
#include <QThreadPool>

#include <memory>

namespace prefs_db {
class Connection;
}

// How long an open of the preferences waits for a file another program holds: the
// attempts at start-up, and how long each statement waits.
struct PrefsOpenWait {
  int attempts = 6;
  int busyMs = 5000;
};

// Preferences in one SQLite database (WAL, synchronous=FULL). Every key is its
// own row, so a write costs the same whatever the other keys hold. Writes run in
// order on one worker thread. Small values are answered from memory; large texts
// are read from the file when asked for. Texts pass through as UTF-8.
class SqlitePreferences final : public Preferences {
  Q_OBJECT
public:
  // Opens (or creates) the database at `path`. A file busy with another
  // connection is waited for. A file SQLite finds damaged or not a database is
  // set aside (see setAside()); the keys starting with one of `carried` that
  // can still be read from it are carried into the new store.
  using OpenWait = PrefsOpenWait;
  explicit SqlitePreferences(QString path, QStringList carried = {}, QObject* parent = nullptr,
                             OpenWait wait = OpenWait());
  ~SqlitePreferences() override;

  // The database in the per-user application-data folder.
  static QString defaultPath();
  // Texts longer than this many bytes are not kept in memory.
  static constexpr qsizetype kKeptInMemory = 1024;

  QVariant value(const QString& key) const override;
  QStringList keys() const override;
  QCoro::Task<bool> set(QString key, QVariant value) override;
  QCoro::Task<bool> remove(QString key) override;
  std::optional<QByteArray> utf8(const QString& key) const override;
  QCoro::Task<std::optional<QByteArray>> readUtf8(QString key) override;
  QCoro::Task<bool> setUtf8(QString key, QByteArray text) override;
  QCoro::Task<bool> apply(QList<PrefChange> changes) override;
  QList<std::pair<QString, QByteArray>> utf8WithPrefix(const QString& prefix) const override;

  bool writable() const { return writable_; }
  bool available() const override { return writable_; }
  QCoro::Task<bool> reopen() override;
  // Waits until every write asked for so far is on disk.
  void finishWrites();

private:
  enum Kind { kText = 0, kInt = 1, kBool = 2 };
  enum class Opened { ok, damaged, unavailable };
  struct Entry {
    QVariant small;      // the value, when kept in memory
    bool large = false;  // a text read from the file (or from `pending_` until written)
  };
  struct Row {
    QString key;
    int kind = kText;
    QByteArray text;
    bool removal = false;
  };

  Opened openAndLoad(QHash<QString, Entry>& values) const;
  std::optional<SetAside> setAsideAndCarry(const QStringList& carried) const;

  void remember(const Row& row);
  QCoro::Task<bool> write(QList<Row> rows);
  prefs_db::Connection* reader() const;
  std::optional<QByteArray> readFromFile(const QString& key) const;
  static Row rowOf(QString key, const QVariant& value);

  QString path_;
  QStringList carried_;
  OpenWait wait_;
  QHash<QString, Entry> values_;
  // Large texts whose write has not completed, with the write that carries them.
  QHash<QString, std::pair<QByteArray, quint64>> pending_;
  quint64 writes_ = 0;
  QThreadPool writer_;
  std::unique_ptr<prefs_db::Connection> writerDb_;  // used on the writer thread only
  mutable std::unique_ptr<prefs_db::Connection> reader_;
  bool writable_ = false;
};
