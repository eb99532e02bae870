#include "platform/sqlite_preferences.h"

#include "platform/sqlite_preferences_db.h"
#include "utils/huge_pages.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <cstdio>
#include <set>

using prefs_db::Connection;
using prefs_db::Statement;

namespace {

void warn(const QString& text) {
  std::fprintf(stderr, "tillora: preferences: %s\n", qPrintable(text));
  std::fflush(stderr);
}

bool startsWithAny(const QString& key, const QStringList& prefixes) {
  for (const QString& p : prefixes)
    if (key.startsWith(p))
      return true;
  return false;
}

// The rows of a damaged file under the given key prefixes that can still be
// read: each row is fetched by itself, so one bad page loses only its own rows.
QList<std::tuple<QByteArray, qint64, QByteArray>> salvage(const QString& path, const QStringList& prefixes) {
  QList<std::tuple<QByteArray, qint64, QByteArray>> out;
  Connection db;
  if (db.open(path, false) != SQLITE_OK)
    return out;
  std::set<qint64> rowids;
  for (const char* sql : {"SELECT rowid FROM prefs ORDER BY rowid", "SELECT rowid FROM prefs ORDER BY rowid DESC"}) {
    Statement q(db, sql);
    while (q.prepared() == SQLITE_OK && q.step() == SQLITE_ROW)
      rowids.insert(q.integer(0));
  }
  Statement row(db, "SELECT key, kind, value FROM prefs WHERE rowid = ?");
  for (qint64 id : rowids) {
    row.reset();
    row.bind(1, id);
    if (row.step() == SQLITE_ROW && startsWithAny(QString::fromUtf8(row.view(0)), prefixes))
      out.append({row.text(0), row.integer(1), row.text(2)});
  }
  return out;
}

}  // namespace

SqlitePreferences::SqlitePreferences(QString path, QStringList carried, QObject* parent)
    : Preferences(parent), path_(std::move(path)), writerDb_(std::make_unique<Connection>()) {
  writer_.setMaxThreadCount(1);
  writer_.setExpiryTimeout(-1);
  Opened opened = openAndLoad();
  // A busy file is waited for inside every statement; a file still busy after
  // that is tried again a few times before the store gives up on it for this run.
  for (int attempt = 1; opened == Opened::unavailable && attempt < kOpenAttempts; ++attempt)
    opened = openAndLoad();
  if (opened == Opened::damaged && setAsideAndCarry(carried))
    opened = openAndLoad();
  writable_ = opened == Opened::ok;
  if (!writable_)
    warn(QStringLiteral("the store at %1 cannot be opened; settings will not be kept in this run").arg(path_));
}

SqlitePreferences::~SqlitePreferences() {
  writer_.waitForDone();
  writerDb_.reset();
  reader_.reset();
}

void SqlitePreferences::finishWrites() { writer_.waitForDone(); }

QString SqlitePreferences::defaultPath() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(dir);
  return QDir(dir).filePath(QStringLiteral("preferences.sqlite"));
}

SqlitePreferences::Opened SqlitePreferences::openAndLoad() {
  QDir().mkpath(QFileInfo(path_).absolutePath());
  values_.clear();
  Connection db;
  const auto failed = [&](int rc, const char* step) {
    warn(QStringLiteral("%1 failed: %2 (%3)").arg(QLatin1String(step), db.error()).arg(rc));
    values_.clear();
    return prefs_db::isDamage(rc) ? Opened::damaged : Opened::unavailable;
  };
  bool told = false;
  int rc = db.open(path_, true, [&told] {
    if (!told)
      warn(QStringLiteral("the store is in use by another program; waiting for it"));
    told = true;
  });
  if (rc != SQLITE_OK)
    return failed(rc, "open");
  if ((rc = db.prepareStore()) != SQLITE_OK)
    return failed(rc, "setup");
  // The check reads every page: through a read-only memory map it is several
  // times faster than page by page. The map ends with the check.
  db.exec("PRAGMA mmap_size = 1073741824");
  {
    Statement check(db, "PRAGMA quick_check");
    rc = check.prepared() == SQLITE_OK ? check.step() : check.prepared();
    if (rc != SQLITE_ROW)
      return failed(rc, "check");
    if (check.view(0) != "ok") {
      const QString found = QString::fromUtf8(check.view(0)).section(QLatin1Char('\n'), 0, 0);
      warn(QStringLiteral("the store at %1 cannot be read: %2").arg(path_, found));
      values_.clear();
      return Opened::damaged;
    }
  }
  db.exec("PRAGMA mmap_size = 0");
  // Keys and kinds first; a value's size is read from its row header, so large
  // texts are never loaded here.
  Statement rows(db, "SELECT rowid, key, kind FROM prefs");
  Statement one(db, "SELECT value FROM prefs WHERE rowid = ?");
  sqlite3_blob* blob = nullptr;
  while ((rc = rows.step()) == SQLITE_ROW) {
    const qint64 rowid = rows.integer(0);
    const QString key = QString::fromUtf8(rows.view(1));
    const int kind = int(rows.integer(2));
    const int opened = blob ? sqlite3_blob_reopen(blob, rowid)
                            : sqlite3_blob_open(db.handle(), "main", "prefs", "value", rowid, 0, &blob);
    if (opened != SQLITE_OK && blob) {
      sqlite3_blob_close(blob);
      blob = nullptr;
    }
    const int size = blob ? sqlite3_blob_bytes(blob) : -1;
    if (kind == kText && size > kKeptInMemory) {
      values_.insert(key, Entry{QVariant(), true});
      continue;
    }
    one.reset();
    one.bind(1, rowid);
    if ((rc = one.step()) != SQLITE_ROW) {
      sqlite3_blob_close(blob);
      return failed(rc, "load");
    }
    const QByteArray v = one.text(0);
    switch (kind) {
    case kInt: values_.insert(key, Entry{v.toLongLong()}); break;
    case kBool: values_.insert(key, Entry{v == "1"}); break;
    default: values_.insert(key, Entry{QString::fromUtf8(v)}); break;
    }
  }
  sqlite3_blob_close(blob);
  if (rc != SQLITE_DONE)
    return failed(rc, "load");
  return Opened::ok;
}

bool SqlitePreferences::setAsideAndCarry(const QStringList& carried) {
  const QString aside = path_ + QStringLiteral(".damaged-") +
                        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
  if (!QFile::rename(path_, aside)) {
    warn(QStringLiteral("the store at %1 cannot be read, nor moved aside").arg(path_));
    return false;
  }
  // The log holds the latest writes; it goes along so they can be read back.
  QFile::remove(aside + QStringLiteral("-wal"));
  QFile::rename(path_ + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
  QFile::remove(path_ + QStringLiteral("-shm"));

  const auto rows = salvage(aside, carried);
  int bills = 0;
  if (!rows.isEmpty()) {
    Connection db;
    if (db.open(path_, true) == SQLITE_OK && db.prepareStore() == SQLITE_OK && db.exec("BEGIN IMMEDIATE") == SQLITE_OK) {
      Statement insert(db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?, ?, ?)");
      for (const auto& [key, kind, value] : rows) {
        insert.reset();
        insert.bind(1, key);
        insert.bind(2, kind);
        insert.bind(3, value);
        if (insert.step() == SQLITE_DONE)
          ++bills;
      }
      if (db.exec("COMMIT") != SQLITE_OK) {
        db.exec("ROLLBACK");
        bills = 0;
      }
    }
  }
  warn(QStringLiteral("the store at %1 cannot be read; it was moved to %2, %3 entries were carried over")
           .arg(path_, aside)
           .arg(bills));
  setAside_ = SetAside{aside, bills};
  return true;
}

QVariant SqlitePreferences::value(const QString& key) const {
  const auto it = values_.constFind(key);
  if (it == values_.constEnd())
    return QVariant();
  if (!it->large)
    return it->small;
  const auto text = utf8(key);
  return text ? QVariant(QString::fromUtf8(*text)) : QVariant();
}

QStringList SqlitePreferences::keys() const { return values_.keys(); }

std::optional<QByteArray> SqlitePreferences::utf8(const QString& key) const {
  const auto it = values_.constFind(key);
  if (it == values_.constEnd())
    return std::nullopt;
  if (!it->large) {
    if (it->small.typeId() != QMetaType::QString)
      return std::nullopt;
    return it->small.toString().toUtf8();
  }
  if (const auto p = pending_.constFind(key); p != pending_.constEnd())
    return p->first;
  return readFromFile(key);
}

Connection* SqlitePreferences::reader() const {
  if (!writable_)
    return nullptr;
  if (!reader_) {
    reader_ = std::make_unique<Connection>();
    if (reader_->open(path_, false) != SQLITE_OK) {
      warn(QStringLiteral("cannot read the store: %1").arg(reader_->error()));
      reader_.reset();
    }
  }
  return reader_.get();
}

std::optional<QByteArray> SqlitePreferences::readFromFile(const QString& key) const {
  Connection* db = reader();
  if (!db)
    return std::nullopt;
  Statement q(*db, "SELECT kind, value FROM prefs WHERE key = ?");
  q.bind(1, key.toUtf8());
  if (q.step() != SQLITE_ROW || q.integer(0) != kText)
    return std::nullopt;
  return q.text(1);
}

QCoro::Task<std::optional<QByteArray>> SqlitePreferences::readUtf8(QString key) {
  const auto it = values_.constFind(key);
  if (it == values_.constEnd() || !it->large || pending_.contains(key) || !writable_)
    co_return utf8(key);
  // Behind the writes already started, on the writer's connection.
  auto read = QtConcurrent::run(&writer_, [this, key]() -> std::optional<QByteArray> {
    if (!writerDb_->isOpen() && writerDb_->open(path_, true) != SQLITE_OK)
      return std::nullopt;
    Statement q(*writerDb_, "SELECT kind, rowid FROM prefs WHERE key = ?");
    q.bind(1, key.toUtf8());
    if (q.step() != SQLITE_ROW || q.integer(0) != kText)
      return std::nullopt;
    // Read straight into the text, without SQLite's own copy of the value;
    // with room behind it for parsers that read ahead in blocks.
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(writerDb_->handle(), "main", "prefs", "value", q.integer(1), 0, &blob) != SQLITE_OK) {
      sqlite3_blob_close(blob);
      return std::nullopt;
    }
    const int size = sqlite3_blob_bytes(blob);
    QByteArray text;
    text.reserve(qsizetype(size) + 64);
    huge_pages::advise(text.data(), size_t(size));
    text.resize(size);
    const bool read = sqlite3_blob_read(blob, text.data(), size, 0) == SQLITE_OK;
    sqlite3_blob_close(blob);
    if (!read)
      return std::nullopt;
    return text;
  });
  co_return co_await std::move(read);
}

QList<std::pair<QString, QByteArray>> SqlitePreferences::utf8WithPrefix(const QString& prefix) const {
  // Large texts of the range come from the file in one pass.
  QHash<QString, QByteArray> fromFile;
  bool anyLarge = false;
  for (auto it = values_.constBegin(); it != values_.constEnd() && !anyLarge; ++it)
    anyLarge = it->large && it.key().startsWith(prefix) && !pending_.contains(it.key());
  if (Connection* db = anyLarge ? reader() : nullptr) {
    const QByteArray from = prefix.toUtf8();
    // Every key that starts with the prefix sorts below the prefix and a byte no UTF-8 text holds.
    Statement q(*db, "SELECT key, value FROM prefs WHERE kind = 0 AND key >= ?1 AND key < ?2");
    q.bind(1, from);
    q.bind(2, from + '\xff');
    while (q.step() == SQLITE_ROW)
      fromFile.insert(QString::fromUtf8(q.view(0)), q.text(1));
  }
  QList<std::pair<QString, QByteArray>> out;
  QStringList names;
  for (auto it = values_.constBegin(); it != values_.constEnd(); ++it)
    if (it.key().startsWith(prefix))
      names.append(it.key());
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
  for (const QString& k : names) {
    const Entry& e = values_[k];
    if (!e.large) {
      if (e.small.typeId() == QMetaType::QString)
        out.append({k, e.small.toString().toUtf8()});
    } else if (const auto p = pending_.constFind(k); p != pending_.constEnd()) {
      out.append({k, p->first});
    } else if (const auto f = fromFile.constFind(k); f != fromFile.constEnd()) {
      out.append({k, *f});
    }
  }
  return out;
}

SqlitePreferences::Row SqlitePreferences::rowOf(QString key, const QVariant& value) {
  Row row;
  row.key = std::move(key);
  switch (value.typeId()) {
  case QMetaType::Bool:
    row.kind = kBool;
    row.text = value.toBool() ? "1" : "0";
    break;
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::ULongLong:
    row.kind = kInt;
    row.text = QByteArray::number(value.toLongLong());
    break;
  default: row.text = value.toString().toUtf8(); break;
  }
  return row;
}

void SqlitePreferences::remember(const Row& row) {
  pending_.remove(row.key);
  if (row.removal) {
    values_.remove(row.key);
  } else if (row.kind == kText && row.text.size() > kKeptInMemory) {
    values_.insert(row.key, Entry{QVariant(), true});
    pending_.insert(row.key, {row.text, writes_ + 1});
  } else if (row.kind == kInt) {
    values_.insert(row.key, Entry{row.text.toLongLong()});
  } else if (row.kind == kBool) {
    values_.insert(row.key, Entry{row.text == "1"});
  } else {
    values_.insert(row.key, Entry{QString::fromUtf8(row.text)});
  }
}

QCoro::Task<bool> SqlitePreferences::set(QString key, QVariant value) {
  QList<Row> rows;
  rows.append(rowOf(std::move(key), value));
  remember(rows.first());
  Q_EMIT changed(rows.first().key);
  co_return co_await write(std::move(rows));
}

QCoro::Task<bool> SqlitePreferences::setUtf8(QString key, QByteArray text) {
  QList<Row> rows;
  rows.append(Row{std::move(key), kText, std::move(text), false});
  remember(rows.first());
  Q_EMIT changed(rows.first().key);
  co_return co_await write(std::move(rows));
}

QCoro::Task<bool> SqlitePreferences::remove(QString key) {
  QList<Row> rows;
  rows.append(Row{std::move(key), kText, QByteArray(), true});
  remember(rows.first());
  Q_EMIT changed(rows.first().key);
  co_return co_await write(std::move(rows));
}

QCoro::Task<bool> SqlitePreferences::apply(QList<PrefChange> changes) {
  QList<Row> rows;
  rows.reserve(changes.size());
  for (PrefChange& c : changes) {
    const bool removal = !c.text;
    rows.append(Row{std::move(c.key), kText, std::move(c.text).value_or(QByteArray()), removal});
    remember(rows.last());
  }
  for (const Row& r : rows)
    Q_EMIT changed(r.key);
  co_return co_await write(std::move(rows));
}

QCoro::Task<bool> SqlitePreferences::write(QList<Row> rows) {
  const quint64 seq = ++writes_;
  if (!writable_)
    co_return false;
  QPointer<SqlitePreferences> self(this);
  QStringList keys;
  for (const Row& r : rows)
    keys.append(r.key);
  // The rows go to the writer and end there: giving back the pages of a text
  // of tens of megabytes would keep the UI thread from its next frame.
  auto done = QtConcurrent::run(&writer_, [this, rows = std::move(rows)]() -> bool {
    Connection& db = *writerDb_;
    if (!db.isOpen()) {
      const int rc = db.open(path_, true);
      if (rc != SQLITE_OK || db.prepareStore() != SQLITE_OK) {
        warn(QStringLiteral("cannot open the store: %1").arg(db.error()));
        db.close();
        return false;
      }
    }
    const bool batch = rows.size() > 1;
    if (batch && db.exec("BEGIN IMMEDIATE") != SQLITE_OK) {
      warn(QStringLiteral("cannot write: %1").arg(db.error()));
      return false;
    }
    Statement put(db, "INSERT INTO prefs (key, kind, value) VALUES (?, ?, ?) "
                      "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    Statement drop(db, "DELETE FROM prefs WHERE key = ?");
    for (const Row& r : rows) {
      Statement& q = r.removal ? drop : put;
      q.reset();
      q.bind(1, r.key.toUtf8());
      if (!r.removal) {
        q.bind(2, qint64(r.kind));
        q.bind(3, r.text);
      }
      // With synchronous=FULL a statement (or the batch's commit) is on disk once it returns.
      if (q.step() != SQLITE_DONE) {
        warn(QStringLiteral("cannot write '%1': %2").arg(r.key, db.error()));
        if (batch)
          db.exec("ROLLBACK");
        return false;
      }
    }
    if (batch && db.exec("COMMIT") != SQLITE_OK) {
      warn(QStringLiteral("cannot write: %1").arg(db.error()));
      db.exec("ROLLBACK");
      return false;
    }
    return true;
  });
  const bool ok = co_await std::move(done);
  // A large text is read from the file once its write is there.
  if (self && ok)
    for (const QString& key : keys)
      if (const auto p = self->pending_.find(key); p != self->pending_.end() && p->second == seq) {
        QByteArray text = std::move(p->first);
        self->pending_.erase(p);
        if (text.size() > kKeptInMemory)
          self->writer_.start([text = std::move(text)]() mutable { text = QByteArray(); });
      }
  co_return ok;
}
