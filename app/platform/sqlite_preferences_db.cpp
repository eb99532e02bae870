/*
 * Wraps one SQLite connection and its prepared statements, handing back SQLite result codes. After
 * a failed open or prepare the handle stays null, and later calls do nothing or return a code or
 * an empty result. A statement keeps its prepare code, so stepping it still tells why it failed.
 * Views point into SQLite's current row and end with the next step or reset.
 */
#include "platform/sqlite_preferences_db.h"

#include <QFile>

#include <sqlite3.h>

#include <iterator>

namespace prefs_db {

bool isDamage(int rc) {
  // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX, 779 or 0x30B,
  // masks to 11, SQLITE_CORRUPT.
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

Connection::~Connection() { close(); }

int Connection::open(const QString& path, bool create, std::function<void()> onWait, int busyMs) {
  close();
  onWait_ = std::move(onWait);
  busyMs_ = busyMs;
  waited_ = false;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
  // SQLite can hand back a handle even when the open fails, so it must be closed here too.
  if (rc != SQLITE_OK) {
    close();
    return rc;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_handler(db_, &Connection::busy, this);
  return SQLITE_OK;
}

void Connection::close() {
  if (db_)
    sqlite3_close_v2(db_);
  db_ = nullptr;
}

int Connection::busy(void* self, int count) {
  // The pauses of SQLite's own busy timeout, repeated until the limit.
  static constexpr int kPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  auto* c = static_cast<Connection*>(self);
  if (count == 0 && !c->waited_) {
    c->waited_ = true;
    if (c->onWait_)
      c->onWait_();
  }
  // The pauses already slept: at count 14 they are 328 + 2 * 100 = 528 ms. With a limit of 5000,
  // count 59 reaches 5028, and returning 0 makes SQLite give up with a busy code.
  int total = 0;
  for (int i = 0; i < count && i < int(std::size(kPauses)); ++i)
    total += kPauses[i];
  if (count >= int(std::size(kPauses)))
    total += (count - int(std::size(kPauses))) * 100;
  if (total >= c->busyMs_)
    return 0;
  sqlite3_sleep(count < int(std::size(kPauses)) ? kPauses[count] : 100);
  return 1;
}

int Connection::exec(const char* sql) {
  return db_ ? sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) : SQLITE_MISUSE;
}

int Connection::prepareStore() {
  // WAL with full syncs: a completed write survives a kill or a power cut.
  Statement mode(*this, "PRAGMA journal_mode=WAL");
  if (mode.prepared() != SQLITE_OK)
    return mode.prepared();
  const int rc = mode.step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    return rc;
  if (const int s = exec("PRAGMA synchronous=FULL"); s != SQLITE_OK)
    return s;
  return exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
              "kind INTEGER NOT NULL, value TEXT NOT NULL)");
}

QString Connection::error() const {
  return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("not open");
}

Statement::Statement(const Connection& db, const char* sql) {
  rc_ = db.handle() ? sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr) : SQLITE_MISUSE;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::bind(int index, QByteArrayView text) {
  if (!stmt_)
    return;
  // An empty text is still a text, never NULL.
  static const char empty = 0;
  // A null pointer would bind NULL, which the table's NOT NULL columns refuse. SQLITE_TRANSIENT
  // makes SQLite copy the bytes, so callers may pass temporaries.
  sqlite3_bind_text(stmt_, index, text.isEmpty() ? &empty : text.data(), int(text.size()), SQLITE_TRANSIENT);
}

void Statement::bind(int index, qint64 number) {
  if (stmt_)
    sqlite3_bind_int64(stmt_, index, number);
}

int Statement::step() { return stmt_ ? sqlite3_step(stmt_) : rc_; }

// A statement that did not prepare (a damaged or foreign schema) does nothing and reads nothing.
void Statement::reset() {
  if (!stmt_)
    return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

QByteArrayView Statement::view(int column) const {
  if (!stmt_)
    return {};
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // The size is asked for after the text, since fetching the text may convert the value and change
  // its length.
  return QByteArrayView(data, sqlite3_column_bytes(stmt_, column));
}

QByteArray Statement::text(int column) const { return view(column).toByteArray(); }

qint64 Statement::integer(int column) const { return stmt_ ? sqlite3_column_int64(stmt_, column) : 0; }

}  // namespace prefs_db
