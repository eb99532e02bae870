#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// A thin layer over the SQLite C API for the preferences store: texts pass as
// UTF-8 both ways, and a busy file is waited for.
namespace prefs_db {

// How long one statement waits for another connection's lock.
inline constexpr int kBusyWaitMs = 5000;

// The file is damaged or no database at all: the only results that set it aside.
bool isDamage(int rc);

class Connection {
public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens (creating when allowed) the file. `onWait` is called once, the first
  // time a statement has to wait for another connection's lock.
  // A statement waits up to `busyMs` for another connection's lock.
  int open(const QString& path, bool create, std::function<void()> onWait = {}, int busyMs = kBusyWaitMs);
  void close();
  bool isOpen() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  int exec(const char* sql);
  // The store's settings and its table; a result code.
  int prepareStore();
  QString error() const;

private:
  static int busy(void* self, int count);
  sqlite3* db_ = nullptr;
  std::function<void()> onWait_;
  int busyMs_ = kBusyWaitMs;
  bool waited_ = false;
};

class Statement {
public:
  Statement(const Connection& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int prepared() const { return rc_; }
  void bind(int index, QByteArrayView text);
  void bind(int index, qint64 number);
  // SQLITE_ROW, SQLITE_DONE or an error.
  int step();
  void reset();

  QByteArray text(int column) const;
  QByteArrayView view(int column) const;
  qint64 integer(int column) const;

private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = 0;
};

}  // namespace prefs_db
