#include "platform/sqlite_preferences.h"

#include "platform/app_end.h"
#include "platform/prefs_pages.h"
#include "platform/sqlite_preferences_db.h"
#include "base/huge_pages.h"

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
    return prefs_pages::rows(path, prefixes);
  // A table without its kinds holds texts; a schema SQLite cannot read hides the
  // table: its rows are then read from the pages.
  Statement full(db, "SELECT key, kind, value FROM prefs WHERE rowid = ?");
  Statement textsOnly(db, "SELECT key, 0, value FROM prefs WHERE rowid = ?");
  Statement& row = full.prepared() == SQLITE_OK ? full : textsOnly;
  if (row.prepared() != SQLITE_OK)
    return prefs_pages::rows(path, prefixes);
  std::set<qint64> rowids;
  for (const char* sql : {"SELECT rowid FROM prefs ORDER BY rowid", "SELECT rowid FROM prefs ORDER BY rowid DESC"}) {
    Statement q(db, sql);
    while (q.prepared() == SQLITE_OK && q.step() == SQLITE_ROW)
      rowids.insert(q.integer(0));
  }
  for (qint64 id : rowids) {
    row.reset();
    row.bind(1, id);
    if (row.step() == SQLITE_ROW && startsWithAny(QString::fromUtf8(row.view(0)), prefixes))
      out.append({row.text(0), row.integer(1), row.text(2)});
  }
  return out;
}

}  // namespace

SqlitePreferences::SqlitePreferences(QString path, QStringList carried, QObject* parent, OpenWait wait)
    : Preferences(parent), path_(std::move(path)), carried_(std::move(carried)), wait_(wait),
      writerDb_(std::make_unique<Connection>()) {
  writer_.setMaxThreadCount(1);
  writer_.setExpiryTimeout(-1);
  Opened opened = openAndLoad(values_);
  // A busy file is waited for inside every statement; a file still busy after
  // that is tried again a few times, then again whenever reopen() is asked.
  for (int attempt = 1; opened == Opened::unavailable && attempt < wait_.attempts; ++attempt)
    opened = openAndLoad(values_);
  if (opened == Opened::damaged && (setAside_ = setAsideAndCarry(carried_)))
    opened = openAndLoad(values_);
  writable_ = opened == Opened::ok;
  if (!writable_)
    warn(QStringLiteral("the store at %1 cannot be opened now; nothing is kept until it opens").arg(path_));
  // When the app closes, what the other closing work wrote is on disk before the program ends.
  app_end::onClose(this, [this] { finishWrites(); }, app_end::Order::Store);
}

QCoro::Task<bool> SqlitePreferences::reopen() {
  if (writable_)
    co_return true;
  QPointer<SqlitePreferences> self(this);
  // Off the UI thread: an open waits while another program holds the file.
  struct Tried {
    Opened opened = Opened::unavailable;
    QHash<QString, Entry> values;
    std::optional<SetAside> setAside;
  };
  auto attempt = QtConcurrent::run(&writer_, [this]() -> Tried {
    Tried t;
    t.opened = openAndLoad(t.values);
    if (t.opened == Opened::damaged && (t.setAside = setAsideAndCarry(carried_)))
      t.opened = openAndLoad(t.values);
    return t;
  });
  Tried tried = co_await std::move(attempt);
  if (!self)
    co_return false;
  if (tried.setAside)
    setAside_ = tried.setAside;
  if (tried.opened != Opened::ok)
    co_return false;
  auto& loaded = tried.values;
  // Whatever was asked for while the store was closed was never kept; the file's values stand.
  values_ = std::move(loaded);
  pending_.clear();
  reader_.reset();
  writable_ = true;
  warn(QStringLiteral("the store at %1 is open again").arg(path_));
  for (const QString& key : values_.keys())
    Q_EMIT changed(key);
  co_return true;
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

SqlitePreferences::Opened SqlitePreferences::openAndLoad(QHash<QString, Entry>& values) const {
  QDir().mkpath(QFileInfo(path_).absolutePath());
  values.clear();
  Connection db;
  const auto failed = [&](int rc, const char* step) {
    warn(QStringLiteral("%1 failed: %2 (%3)").arg(QLatin1String(step), db.error()).arg(rc));
    values.clear();
    return prefs_db::isDamage(rc) ? Opened::damaged : Opened::unavailable;
  };
  bool told = false;
  int rc = db.open(
      path_, true,
      [&told] {
        if (!told)
          warn(QStringLiteral("the store is in use by another program; waiting for it"));
        told = true;
      },
      wait_.busyMs);
  if (rc != SQLITE_OK)
    return failed(rc, "open");
  if ((rc = db.prepareStore()) != SQLITE_OK) {
    // A "prefs" that is no table of the store (a view, say) cannot be used either.
    if (rc == SQLITE_ERROR) {
      warn(QStringLiteral("the store at %1 is not of this app's shape: %2").arg(path_, db.error()));
      return Opened::damaged;
    }
    return failed(rc, "setup");
  }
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
      values.clear();
      return Opened::damaged;
    }
  }
  db.exec("PRAGMA mmap_size = 0");
  // Keys and kinds first; a value's size is read from its row header, so large
  // texts are never loaded here.
  Statement rows(db, "SELECT rowid, key, kind FROM prefs");
  Statement one(db, "SELECT value FROM prefs WHERE rowid = ?");
  // A well-formed file whose table is not the store's (a column missing, a view)
  // cannot be used: it is set aside like a damaged one.
  for (const Statement* q : {&rows, &one})
    if (const int prc = q->prepared(); prc != SQLITE_OK) {
      if ((prc & 0xff) != SQLITE_ERROR)
        return failed(prc, "load");
      warn(QStringLiteral("the store at %1 is not of this app's shape: %2").arg(path_, db.error()));
      values.clear();
      return Opened::damaged;
    }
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
      values.insert(key, Entry{QVariant(), true});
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
    case kInt: values.insert(key, Entry{v.toLongLong()}); break;
    case kBool: values.insert(key, Entry{v == "1"}); break;
    default: values.insert(key, Entry{QString::fromUtf8(v)}); break;
    }
  }
  sqlite3_blob_close(blob);
  if (rc != SQLITE_DONE)
    return failed(rc, "load");
  return Opened::ok;
}

std::optional<Preferences::SetAside> SqlitePreferences::setAsideAndCarry(const QStringList& carried) const {
  const QString aside = path_ + QStringLiteral(".damaged-") +
                        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
  if (!QFile::rename(path_, aside)) {
    warn(QStringLiteral("the store at %1 cannot be read, nor moved aside").arg(path_));
    return std::nullopt;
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
  return SetAside{aside, bills};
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
