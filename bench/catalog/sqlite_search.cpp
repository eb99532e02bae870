/*
 * Builds an in-memory SQLite database from the products and answers searches from it in two steps.
 * The constructor numbers the products in name order and writes each under the same number to a
 * full-text table and a plain one, so ordering by row number is ordering by name. A search first
 * takes the rank-0 rows, then fills up to the limit with other matches. Its statements are
 * prepared on first use and kept until the destructor, so search() changes the object and is not
 * const.
 */
#include "sqlite_search.h"

#include "data/product.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace {

// Throws with SQLite's own message unless the code is one of the three that mean success; a step
// that inserts reports SQLITE_DONE, not SQLITE_OK.
void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) {
  check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

// SQLITE_TRANSIENT makes SQLite take its own copy, because utf8 is gone when this returns.
void bindText(sqlite3_stmt* st, int index, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The values are part of the key in statement(), which leaves room for exactly four kinds; a fifth
// needs a larger multiplier there.
enum Kind { kRank0 = 0, kMatch = 1, kScan = 2, kName = 3 };

}  // namespace

SqliteSearch::SqliteSearch(const QList<QJsonObject>& products) {
  check(sqlite3_open(":memory:", &db_), db_, "open");
  // Exact substrings of the lower-cased haystack: no further case folding.
  exec(db_, "CREATE VIRTUAL TABLE docs USING fts5(hay, tokenize='trigram case_sensitive 1')");
  exec(db_, "CREATE TABLE rows (n INTEGER PRIMARY KEY, pid INTEGER, name TEXT, lname TEXT, lsku TEXT, barcode TEXT, hay TEXT)");
  // One transaction around all the inserts avoids a commit for each row.
  exec(db_, "BEGIN");
  // Row numbers in name order (code unit by code unit, as the catalogue compares).
  std::vector<int> order(size_t(products.size()));
  std::iota(order.begin(), order.end(), 0);
  QStringList names;
  for (const QJsonObject& json : products)
    names << Product(json).name();
  // Stable, so products with the same name keep their order in the list.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return names[a] < names[b]; });
  sqlite3_stmt* doc = nullptr;
  sqlite3_stmt* row = nullptr;
  check(sqlite3_prepare_v2(db_, "INSERT INTO docs (rowid, hay) VALUES (?1, ?2)", -1, &doc, nullptr), db_, "insert");
  check(sqlite3_prepare_v2(db_, "INSERT INTO rows VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", -1, &row, nullptr), db_, "insert");
  for (size_t n = 0; n < order.size(); ++n) {
    const Product p(products[order[n]]);
    const QString name = p.name();
    const QString sku = p.sku();
    const QString barcode = p.barcode();
    const QString hay = (name + u' ' + p.brand() + u' ' + sku + u' ' + barcode).toLower();
    // Both tables get the same number n, which lets a rowid found in docs be looked up in rows.
    sqlite3_bind_int64(doc, 1, qint64(n));
    bindText(doc, 2, hay);
    check(sqlite3_step(doc), db_, "insert doc");
    sqlite3_reset(doc);
    sqlite3_bind_int64(row, 1, qint64(n));
    sqlite3_bind_int64(row, 2, p.id());
    bindText(row, 3, name);
    bindText(row, 4, name.toLower());
    bindText(row, 5, sku.toLower());
    bindText(row, 6, barcode);
    bindText(row, 7, hay);
    check(sqlite3_step(row), db_, "insert row");
    sqlite3_reset(row);
  }
  sqlite3_finalize(doc);
  sqlite3_finalize(row);
  // The three indexes serve the three branches of the rank-0 query; building them after the
  // inserts spares updating them row by row.
  exec(db_, "CREATE INDEX rows_lname ON rows (lname)");
  exec(db_, "CREATE INDEX rows_lsku ON rows (lsku)");
  exec(db_, "CREATE INDEX rows_barcode ON rows (barcode)");
  exec(db_, "COMMIT");
  // Merges the full-text index into one segment, so that queries do not have to read several.
  exec(db_, "INSERT INTO docs(docs) VALUES ('optimize')");
}

SqliteSearch::~SqliteSearch() {
  // Statements go before the connection: sqlite3_close refuses to close while any is left.
  for (sqlite3_stmt* st : std::as_const(statements_))
    sqlite3_finalize(st);
  sqlite3_close(db_);
}

sqlite3_stmt* SqliteSearch::statement(int kind, int shortWords) {
  // One statement per kind and number of short words, as each short word adds a condition to the
  // SQL. A match with two short words has key 2 * 4 + 1 = 9.
  const int key = shortWords * 4 + kind;
  if (sqlite3_stmt* st = statements_.value(key))
    return st;
  // ?1 the whole query, ?2 the limit, ?3 the MATCH expression or the name range's end, ?4.. the short words.
  QString sql;
  if (kind == kName) {
    sql = QStringLiteral("SELECT pid, name FROM rows WHERE n = ?1");
  } else if (kind == kRank0) {
    // Every word is then in the haystack too (the name starts with the query, or a code equals it).
    sql = QStringLiteral(
        "SELECT n, pid, name FROM rows WHERE n IN (SELECT n FROM rows WHERE lname >= ?1 AND lname < ?3 "
        "UNION SELECT n FROM rows WHERE barcode = ?1 UNION SELECT n FROM rows WHERE lsku = ?1)");
  } else if (kind == kMatch) {
    sql = QStringLiteral("SELECT rowid FROM docs WHERE docs MATCH ?3");
  } else {
    // The condition that is true for each row gives the AND clauses below something to attach to.
    sql = QStringLiteral("SELECT rowid FROM docs WHERE 1");
  }
  for (int i = 0; kind != kRank0 && i < shortWords; ++i)
    sql += QStringLiteral(" AND instr(hay, ?%1) > 0").arg(4 + i);
  if (kind != kName)
    sql += kind == kRank0 ? QStringLiteral(" ORDER BY n LIMIT ?2") : QStringLiteral(" ORDER BY rowid LIMIT ?2");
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
    // Quotes make the word a literal phrase, so signs such as - or * are not read as query syntax;
    // a quote inside is doubled. Words under three letters hold no trigram and go to instr
    // instead.
    if (w.size() >= 3)
      phrases.append(QLatin1Char('"') + QString(w).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'));
    else
      shortWords.append(w);
  }
  // Rank 0, in name order.
  QSet<qint64> first;
  sqlite3_stmt* st = statement(kRank0, 0);
  bindText(st, 1, q);
  sqlite3_bind_int(st, 2, limit);
  // The upper end of the name range: a name that starts with q and goes on with a character below
  // U+FFFF sorts before it.
  bindText(st, 3, q + QChar(0xffff));
  while (sqlite3_step(st) == SQLITE_ROW) {
    first.insert(sqlite3_column_int64(st, 0));
    hits.append({sqlite3_column_int64(st, 1),
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), sqlite3_column_bytes(st, 2))});
  }
  sqlite3_reset(st);
  // Then every match in row (name) order, leaving out the rank-0 ones, up to the limit.
  if (hits.size() < limit) {
    st = statement(phrases.isEmpty() ? kScan : kMatch, int(shortWords.size()));
    // The rank-0 rows can come back here and be skipped, so that many more are asked for. With a
    // limit of 30 and 4 already found, 34 rows leave at least 26 others if there are that many.
    sqlite3_bind_int(st, 2, limit + int(first.size()));
    if (!phrases.isEmpty())
      bindText(st, 3, phrases.join(QLatin1String(" AND ")));
    for (int i = 0; i < shortWords.size(); ++i)
      bindText(st, 4 + i, shortWords[i]);
    QList<qint64> rest;
    while (sqlite3_step(st) == SQLITE_ROW && hits.size() + rest.size() < limit) {
      const qint64 n = sqlite3_column_int64(st, 0);
      if (!first.contains(n))
        rest.append(n);
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // Names are fetched by row number only for the rows that are kept.
    sqlite3_stmt* name = statement(kName, 0);
    for (qint64 n : rest) {
      sqlite3_bind_int64(name, 1, n);
      if (sqlite3_step(name) == SQLITE_ROW)
        hits.append({sqlite3_column_int64(name, 0),
                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(name, 1)), sqlite3_column_bytes(name, 1))});
      sqlite3_reset(name);
    }
  }
  return hits;
}
