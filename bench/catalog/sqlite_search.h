#pragma once

// The same name search answered by SQLite, for comparison: the same haystack
// (name, brand, SKU and barcode, lower-cased, joined with spaces), every word a
// substring, the same ranking, order and limit. Rows are numbered in name order,
// so neither query sorts its matches: the rank-0 matches come from indexes on
// the lower-cased name, the barcode and the SKU, the rest from FTS5 with the
// trigram tokenizer (or a scan, for queries without a word of three letters) in
// row order, and both stop at the limit.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

class SqliteSearch {
public:
  struct Hit {
    qint64 id;
    QString name;
  };

  explicit SqliteSearch(const QList<QJsonObject>& products);
  ~SqliteSearch();
  SqliteSearch(const SqliteSearch&) = delete;
  SqliteSearch& operator=(const SqliteSearch&) = delete;

  QList<Hit> search(const QString& query, int limit = 30);

private:
  sqlite3_stmt* statement(int kind, int shortWords);
  sqlite3* db_ = nullptr;
  QHash<int, sqlite3_stmt*> statements_;
};
