#include "sqlite_search.h"

#include "data/product.h"

#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <stdexcept>

namespace {

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) {
  check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

void bindText(sqlite3_stmt* st, int index, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

}  // namespace

SqliteSearch::SqliteSearch(const QList<QJsonObject>& products) {
  check(sqlite3_open(":memory:", &db_), db_, "open");
  // Exact substrings of the lower-cased haystack: no further case folding.
  exec(db_,
       "CREATE VIRTUAL TABLE docs USING fts5(hay, name UNINDEXED, lname UNINDEXED, lsku UNINDEXED, "
       "barcode UNINDEXED, pid UNINDEXED, tokenize='trigram case_sensitive 1')");
  exec(db_, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db_, "INSERT INTO docs VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &insert, nullptr), db_, "insert");
  for (const QJsonObject& json : products) {
    const Product p(json);
    const QString name = p.name();
    const QString sku = p.sku();
    const QString barcode = p.barcode();
    const QString hay = (name + u' ' + p.brand() + u' ' + sku + u' ' + barcode).toLower();
    bindText(insert, 1, hay);
    bindText(insert, 2, name);
    bindText(insert, 3, name.toLower());
    bindText(insert, 4, sku.toLower());
    bindText(insert, 5, barcode);
    sqlite3_bind_int64(insert, 6, p.id());
    check(sqlite3_step(insert), db_, "insert row");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec(db_, "COMMIT");
  exec(db_, "INSERT INTO docs(docs) VALUES ('optimize')");
}

SqliteSearch::~SqliteSearch() {
  for (sqlite3_stmt* st : std::as_const(statements_))
    sqlite3_finalize(st);
  sqlite3_close(db_);
}

sqlite3_stmt* SqliteSearch::statement(bool withMatch, int shortWords) {
  const int key = shortWords * 2 + (withMatch ? 1 : 0);
  if (sqlite3_stmt* st = statements_.value(key))
    return st;
  // ?1 the whole query, ?2 the limit, ?3 the MATCH expression, ?4.. the short words.
  QString sql = QStringLiteral(
      "SELECT pid, name, CASE WHEN substr(lname, 1, length(?1)) = ?1 OR barcode = ?1 OR lsku = ?1 "
      "THEN 0 ELSE 1 END AS r FROM docs WHERE 1");
  if (withMatch)
    sql += QStringLiteral(" AND docs MATCH ?3");
  for (int i = 0; i < shortWords; ++i)
    sql += QStringLiteral(" AND instr(hay, ?%1) > 0").arg(4 + i);
  sql += QStringLiteral(" ORDER BY r, name LIMIT ?2");
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr), db_, "prepare");
  statements_.insert(key, st);
  return st;
}

QList<SqliteSearch::Hit> SqliteSearch::search(const QString& query, int limit) {
  QList<Hit> hits;
  const QString q = query.trimmed().toLower();
  if (q.size() < 2)
    return hits;
  static const QRegularExpression space(QStringLiteral("\\s+"));
  const QStringList words = q.split(space, Qt::SkipEmptyParts);
  QStringList phrases;
  QStringList shortWords;
  for (const QString& w : words) {
    if (w.size() >= 3)
      phrases.append(QLatin1Char('"') + QString(w).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'));
    else
      shortWords.append(w);
  }
  sqlite3_stmt* st = statement(!phrases.isEmpty(), int(shortWords.size()));
  bindText(st, 1, q);
  sqlite3_bind_int(st, 2, limit);
  if (!phrases.isEmpty())
    bindText(st, 3, phrases.join(QLatin1String(" AND ")));
  for (int i = 0; i < shortWords.size(); ++i)
    bindText(st, 4 + i, shortWords[i]);
  while (sqlite3_step(st) == SQLITE_ROW) {
    hits.append({sqlite3_column_int64(st, 0),
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1))});
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return hits;
}
