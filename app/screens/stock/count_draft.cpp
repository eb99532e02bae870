/*
 * Keeps the counted quantities of a stock count in the order the products were entered, and turns
 * them into draft text and back. Changes and lookups go through one search from the front of the
 * list, so a product has at most one entry. write() puts the entries out in list order; read()
 * first has Qt parse the text for validity and values, then scans the bytes a second time to learn
 * the order of the keys.
 */
#include "count_draft.h"

#include "data/money.h"
#include "base/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

std::optional<double> PendingCounts::value(qint64 productId) const {
  const int at = indexOf(productId);
  if (at < 0)
    return std::nullopt;
  return entries_.at(at).second;
}

void PendingCounts::set(qint64 productId, double quantity) {
  const int at = indexOf(productId);
  if (at >= 0)
    entries_[at].second = quantity;
  else
    entries_.append(qMakePair(productId, quantity));
}

void PendingCounts::remove(qint64 productId) {
  const int at = indexOf(productId);
  if (at >= 0)
    entries_.removeAt(at);
}

int PendingCounts::indexOf(qint64 productId) const {
  for (int i = 0; i < entries_.size(); ++i)
    if (entries_.at(i).first == productId)
      return i;
  return -1;
}

namespace count_draft {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of the JSON string literal that starts at `i` (its opening quote).
qsizetype stringEnd(const QByteArray& t, qsizetype i) {
  for (++i; i < t.size(); ++i) {
    // The byte after a backslash is skipped, so an escaped quote does not end the literal.
    if (t.at(i) == '\\')
      ++i;
    else if (t.at(i) == '"')
      return i + 1;
  }
  return t.size();
}

// The top-level keys of a text already known to be one valid JSON object, in the
// order written (QJsonObject sorts them).
QStringList keysInOrder(const QByteArray& t) {
  QStringList keys;
  qsizetype i = t.indexOf('{') + 1;
  // Depth 0 is the inside of the outer object. expectKey turns false after a key, so the value in
  // {"7":"2"} is not taken for a key, and only a comma at depth 0 turns it on again.
  int depth = 0;
  bool expectKey = true;
  while (i < t.size()) {
    const char c = t.at(i);
    if (c == '"') {
      const qsizetype end = stringEnd(t, i);
      if (depth == 0 && expectKey) {
        // The literal decoded by the JSON reader itself (escapes included).
        const QByteArray literal = '[' + t.mid(i, end - i) + ']';
        keys.append(QJsonDocument::fromJson(literal).array().at(0).toString());
        expectKey = false;
      }
      i = end;
      continue;
    }
    if (c == '{' || c == '[')
      ++depth;
    else if (c == '}' || c == ']')
      --depth;
    else if (c == ',' && depth == 0)
      expectKey = true;
    else if (!isSpace(c) && depth < 0)
      break;
    ++i;
  }
  return keys;
}

}  // namespace

QString key(const QString& scope, qint64 countId) {
  return QStringLiteral("business.count.") + scope + QLatin1Char('.') + QString::number(countId);
}

QString legacyKey(qint64 countId) { return QStringLiteral("business.count.") + QString::number(countId); }

QByteArray write(const PendingCounts& pending) {
  OrderedJsonObject out;
  for (const auto& e : pending.entries())
    out.add(QString::number(e.first), QJsonValue(e.second));
  return out.toJson();
}

std::optional<QList<PendingCounts::Entry>> read(const QByteArray& text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return std::nullopt;
  const QJsonObject object = doc.object();
  static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
  QList<PendingCounts::Entry> out;
  QSet<QString> seen;
  for (const QString& k : keysInOrder(text)) {
    // A repeated key counts once, at its first place; the parsed object holds a single value for
    // it.
    if (seen.contains(k))
      continue;
    seen.insert(k);
    bool ok = false;
    const qint64 id = k.toLongLong(&ok);
    // toLongLong() would also take " 5" or "+5", which the pattern refuses, while ok refuses
    // digits too large for qint64. One bad key rejects the whole draft.
    if (!whole.match(k).hasMatch() || !ok)
      return std::nullopt;
    out.append(qMakePair(id, money::toD(object.value(k))));
  }
  return out;
}

}  // namespace count_draft
