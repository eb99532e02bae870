/*
 * Cuts the text of a JSON array or object into its top-level parts without parsing the values.
 * member() builds on split() and looks one key up among an object's parts.
 */
#include "utils/json_scan.h"

namespace json_scan {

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
      // Steps over the escaped character, so \" does not end the string.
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
        // "[]" gives an empty list, while a part after a comma is kept even when empty.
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

std::optional<QByteArray> member(const QByteArray& objectText, const QByteArray& quotedKey) {
  const auto members = split(objectText, '{');
  if (!members)
    return std::nullopt;
  for (const QByteArray& m : *members) {
    // The key carries its quotes, so "id" does not match "idx"; of duplicate keys the first wins.
    if (!m.startsWith(quotedKey))
      continue;
    const QByteArray rest = m.mid(quotedKey.size()).trimmed();
    if (rest.startsWith(':'))
      return rest.mid(1).trimmed();
  }
  return std::nullopt;
}

}  // namespace json_scan
