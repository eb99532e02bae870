#include "platform/sqlite_preferences.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

namespace {

// Stored type tags; the value column holds the text form.
enum Kind { kText = 0, kInt = 1, kBool = 2 };

bool exec(QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  return q.exec(sql);
}

bool prepare(QSqlDatabase& db) {
  return exec(db, QStringLiteral("PRAGMA journal_mode=WAL")) && exec(db, QStringLiteral("PRAGMA synchronous=FULL")) &&
         exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                                 "kind INTEGER NOT NULL, value TEXT NOT NULL)"));
}

void warn(const QString& text) {
  std::fprintf(stderr, "tillora: preferences: %s\n", qPrintable(text));
  std::fflush(stderr);
}

}  // namespace

SqlitePreferences::SqlitePreferences(QString path, QObject* parent)
    : Preferences(parent), path_(std::move(path)),
      connection_(QStringLiteral("prefs-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
  writer_.setMaxThreadCount(1);
  writer_.setExpiryTimeout(-1);
  if (openAndLoad())
    return;
  // Keep the damaged file for inspection and start over with an empty store.
  const QString aside = path_ + QStringLiteral(".damaged-") +
                        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
  warn(QStringLiteral("the store at %1 cannot be read; it was moved to %2 and the app starts with empty settings")
           .arg(path_, aside));
  QFile::rename(path_, aside);
  QFile::remove(path_ + QStringLiteral("-wal"));
  QFile::remove(path_ + QStringLiteral("-shm"));
  values_.clear();
  if (!openAndLoad())
    warn(QStringLiteral("cannot create a new store at %1; settings will not be kept").arg(path_));
}

SqlitePreferences::~SqlitePreferences() {
  writer_.waitForDone();
  // Close the writer's connection on its own thread.
  const QString name = connection_;
  auto done = QtConcurrent::run(&writer_, [name] { QSqlDatabase::removeDatabase(name + QStringLiteral("-w")); });
  done.waitForFinished();
}

QString SqlitePreferences::defaultPath() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(dir);
  return QDir(dir).filePath(QStringLiteral("preferences.sqlite"));
}

bool SqlitePreferences::openAndLoad() {
  QDir().mkpath(QFileInfo(path_).absolutePath());
  bool ok = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path_);
    if (db.open() && prepare(db)) {
      QSqlQuery check(db);
      ok = check.exec(QStringLiteral("PRAGMA quick_check")) && check.next() &&
           check.value(0).toString() == QStringLiteral("ok");
      QSqlQuery q(db);
      if (ok && q.exec(QStringLiteral("SELECT key, kind, value FROM prefs"))) {
        while (q.next()) {
          const QString v = q.value(2).toString();
          switch (q.value(1).toInt()) {
          case kInt: values_.insert(q.value(0).toString(), v.toLongLong()); break;
          case kBool: values_.insert(q.value(0).toString(), v == QLatin1String("1")); break;
          default: values_.insert(q.value(0).toString(), v); break;
          }
        }
      } else {
        ok = false;
      }
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(connection_);
  writable_ = ok;
  return ok;
}

QVariant SqlitePreferences::value(const QString& key) const { return values_.value(key); }

QStringList SqlitePreferences::keys() const { return values_.keys(); }

QCoro::Task<bool> SqlitePreferences::set(QString key, QVariant value) {
  QVariant normal;
  switch (value.typeId()) {
  case QMetaType::Bool: normal = value.toBool(); break;
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::ULongLong: normal = value.toLongLong(); break;
  default: normal = value.toString(); break;
  }
  values_.insert(key, normal);
  Q_EMIT changed(key);
  co_return co_await write(std::move(key), std::move(normal), false);
}

QCoro::Task<bool> SqlitePreferences::remove(QString key) {
  values_.remove(key);
  Q_EMIT changed(key);
  co_return co_await write(std::move(key), QVariant(), true);
}

QCoro::Task<bool> SqlitePreferences::write(QString key, QVariant value, bool removal) {
  if (!writable_)
    co_return false;
  const QString name = connection_ + QStringLiteral("-w");
  const QString path = path_;
  auto future = QtConcurrent::run(&writer_, [=]() -> bool {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isValid()) {
      db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      db.setDatabaseName(path);
    }
    if (!db.isOpen() && !(db.open() && prepare(db))) {
      warn(QStringLiteral("cannot open the store: %1").arg(db.lastError().text()));
      return false;
    }
    QSqlQuery q(db);
    if (removal) {
      q.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
      q.addBindValue(key);
    } else {
      const int kind = value.typeId() == QMetaType::Bool ? kBool
                       : value.typeId() == QMetaType::LongLong ? kInt
                                                              : kText;
      q.prepare(QStringLiteral("INSERT INTO prefs (key, kind, value) VALUES (?, ?, ?) "
                               "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"));
      q.addBindValue(key);
      q.addBindValue(kind);
      q.addBindValue(kind == kBool ? QString(value.toBool() ? "1" : "0") : value.toString());
    }
    // One statement is its own transaction; with synchronous=FULL it is on disk when exec returns.
    if (!q.exec()) {
      warn(QStringLiteral("cannot write '%1': %2").arg(key, q.lastError().text()));
      return false;
    }
    return true;
  });
  co_return co_await future;
}
