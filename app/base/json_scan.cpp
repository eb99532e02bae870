/*
 * Scans JSON text byte by byte to cut out raw parts and to find repeated keys. member() searches
 * the parts that split() returns, while hasRepeatedKey() walks the text by itself with a stack of
 * open containers. Both scans step over strings, so brackets and commas inside them do not count.
 * Neither checks that the text is valid JSON.
 */
#include "base/json_scan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QVarLengthArray>

#include <deque>
#include <vector>

namespace json_scan {

// Cuts at the commas outside nested containers: "[1, [2,3]]" with '[' gives "1" and "[2,3]". Gives
// none when another byte comes first or the container is never closed; text after its closing
// bracket is not looked at.
std::optional<QList<QByteArray>> split(const QByteArray& text, char open) {
  QList<QByteArray> parts;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
    ++i;
  if (i >= n || text[i] != open)
    return std::nullopt;
  ++i;
  int depth = 0;
  bool inString = false;
  qsizetype start = i;
  for (; i < n; ++i) {
    const char c = text[i];
    if (inString) {
      // The byte after a backslash is skipped, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) {
        const QByteArray last = text.mid(start, i - start).trimmed();
        // "[]" gives an empty list, while "[1,]" gives "1" and an empty part.
        if (!last.isEmpty() || !parts.isEmpty())
          parts.append(last);
        return parts;
      }
      --depth;
    } else if (c == ',' && depth == 0) {
      parts.append(text.mid(start, i - start).trimmed());
      start = i + 1;
    }
  }
  return std::nullopt;
}

// `quotedKey` includes its quotes and is compared as raw bytes, so a key spelled with escapes is
// not matched. Of repeated keys the first wins.
std::optional<QByteArray> member(const QByteArray& objectText, const QByteArray& quotedKey) {
  const auto members = split(objectText, '{');
  if (!members)
    return std::nullopt;
  for (const QByteArray& m : *members) {
    if (!m.startsWith(quotedKey))
      continue;
    const QByteArray rest = m.mid(quotedKey.size()).trimmed();
    if (rest.startsWith(':'))
      return rest.mid(1).trimmed();
  }
  return std::nullopt;
}

bool hasRepeatedKey(const QByteArray& text) {
  // Per open container: whether it is an object, whether a key comes next, its keys
  // so far (as UTF-8; views into the text unless an escape had to be decoded).
  struct Level {
    bool object = false;
    bool wantKey = false;
    QVarLengthArray<QByteArrayView, 16> keys;
  };
  std::vector<Level> open;
  // Owns the decoded keys, whose bytes must outlive the views held in `keys`.
  std::deque<QByteArray> decoded;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '"') {
      const qsizetype start = i;
      bool escaped = false;
      for (++i; i < n && text[i] != '"'; ++i)
        if (text[i] == '\\') {
          escaped = true;
          ++i;
        }
      // Strings in arrays and member values are not keys: wantKey is set by "{" or a comma and
      // cleared once the key is read.
      if (open.empty() || !open.back().object || !open.back().wantKey)
        continue;
      open.back().wantKey = false;
      // Keys compare as the reader decodes them: "a" and "\u0061" are one key.
      QByteArrayView key = QByteArrayView(text).sliced(start + 1, i - start - 1);
      if (escaped) {
        // Wrapped as a one-element array, so that QJsonDocument can parse a lone string.
        const QByteArray quoted = '[' + text.mid(start, i - start + 1) + ']';
        key = decoded.emplace_back(QJsonDocument::fromJson(quoted).array().at(0).toString().toUtf8());
      }
      if (open.back().keys.contains(key))
        return true;
      open.back().keys.append(key);
    } else if (c == '{' || c == '[') {
      // Each container gets its own key list, so {"a":{"a":1}} has no repeat.
      open.push_back(Level{c == '{', c == '{', {}});
    } else if (c == '}' || c == ']') {
      if (!open.empty())
        open.pop_back();
    } else if (c == ',' && !open.empty() && open.back().object) {
      open.back().wantKey = true;
    }
  }
  return false;
}

}  // namespace json_scan
