#pragma once

// The same name search answered by SQLite FTS5 with the trigram tokenizer, for
// comparison: the same haystack (name, brand, SKU and barcode, lower-cased, joined
// with spaces), every word a substring, the same ranking, order and limit.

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
  sqlite3_stmt* statement(bool withMatch, int shortWords);
  sqlite3* db_ = nullptr;
  QHash<int, sqlite3_stmt*> statements_;
};
