/*
 * Converts the cached catalogue, and sets of changed products, to and from JSON. Reading a
 * catalogue tries simdjson first and starts again with QJsonDocument when that yields nothing;
 * both ways fill a store and one key entry per product, in list order. The catalogue's scope is
 * handed back unchecked, while changes of another scope are refused. Both writers append to one
 * buffer that begins with the scope.
 */
#include "data/catalog_file.h"

#include "utils/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <simdjson.h>

namespace catalog_file {

namespace {

// A scalar as QJsonValue; lists and objects only as their kind (never a text).
QJsonValue scalar(const simdjson::dom::element& e) {
  using simdjson::dom::element_type;
  switch (e.type()) {
  case element_type::STRING: {
    const std::string_view s = e.get_string().value_unsafe();
    return QJsonValue(QString::fromUtf8(s.data(), qsizetype(s.size())));
  }
  case element_type::INT64: return QJsonValue(qint64(e.get_int64().value_unsafe()));
  // simdjson reports this type only above the signed 64-bit range, from 9223372036854775808 up; as
  // a double such a number can lose its low digits.
  case element_type::UINT64: return QJsonValue(double(e.get_uint64().value_unsafe()));
  case element_type::DOUBLE: return QJsonValue(e.get_double().value_unsafe());
  case element_type::BOOL: return QJsonValue(e.get_bool().value_unsafe());
  case element_type::NULL_VALUE: return QJsonValue(QJsonValue::Null);
  case element_type::ARRAY: return QJsonValue(QJsonArray());
  case element_type::OBJECT: return QJsonValue(QJsonObject());
  }
  return QJsonValue();
}

// Leaves the object open: the caller adds further members, each led by a comma, and the closing
// brace.
void head(QByteArray& out, const QString& scope) {
  out += "{\"scope\":";
  json_writer::appendString(out, scope);
}


// What QJsonDocument reads: the texts the fast reader refuses but QJsonDocument
// accepts (raw control characters in strings, lone surrogate escapes, numbers
// past 64 bits) are read the slow way, so both readers accept the same caches.
std::optional<Parsed> parseSlowly(const QByteArray& text) {
  QJsonDocument doc = QJsonDocument::fromJson(text);
  if (!doc.isObject())
    return std::nullopt;
  const QJsonObject top = doc.object();
  doc = QJsonDocument();
  Parsed out;
  out.scope = top.value(QLatin1String("scope"));
  out.at = top.value(QLatin1String("at"));
  const QJsonValue products = top.value(QLatin1String("products"));
  if (!products.isArray())
    return std::nullopt;
  const QJsonArray list = products.toArray();
  out.keys.reserve(size_t(list.size()));
  for (const QJsonValue& item : list) {
    if (!item.isObject())
      return std::nullopt;
    out.keys.push_back(out.store.append(item.toObject()));
  }
  return out;
}

std::optional<Parsed> parseQuickly(const QByteArray& text) {
  simdjson::dom::parser parser;
  // The parser may read SIMDJSON_PADDING bytes past the end, so the text is parsed in place only
  // when its spare capacity covers them; otherwise the parser copies it into a padded buffer
  // first.
  const bool padded = text.capacity() - text.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
  simdjson::dom::element root;
  if (parser.parse(text.constData(), size_t(text.size()), !padded).get(root) != simdjson::SUCCESS)
    return std::nullopt;
  simdjson::dom::object top;
  if (root.get_object().get(top) != simdjson::SUCCESS)
    return std::nullopt;
  Parsed out;
  std::optional<simdjson::dom::element> products;
  // A repeated key keeps its last value, as QJsonDocument does.
  for (const auto field : top) {
    if (field.key == "scope")
      out.scope = scalar(field.value);
    else if (field.key == "at")
      out.at = scalar(field.value);
    else if (field.key == "products")
      products = field.value;
  }
  simdjson::dom::array list;
  // Tested after the loop because the last "products" counts: a later one that is no list refuses
  // the text even if an earlier one was.
  if (!products || products->get_array().get(list) != simdjson::SUCCESS)
    return std::nullopt;
  out.keys.reserve(list.size());
  for (const simdjson::dom::element item : list) {
    // One refused element drops everything stored so far, and parse() begins again with an empty
    // result.
    auto keys = out.store.append(item);
    if (!keys)
      return std::nullopt;
    out.keys.push_back(std::move(*keys));
  }
  return out;
}

}  // namespace

std::optional<Parsed> parse(const QByteArray& text) {
  if (auto fast = parseQuickly(text))
    return fast;
  return parseSlowly(text);
}

QByteArray write(const QString& scope, const std::optional<QDateTime>& at, const ProductStore::Snapshot& products) {
  QByteArray out;
  // An estimate that spares regrowth, not a limit: 1000 products reserve 480128 bytes.
  out.reserve(qsizetype(products.size()) * 480 + 128);
  head(out, scope);
  out += ",\"at\":";
  if (at)
    json_writer::appendString(out, at->toLocalTime().toString(Qt::ISODateWithMs));
  else
    out += "null";
  out += ",\"products\":[";
  for (int i = 0; i < products.size(); ++i) {
    if (i)
      out += ',';
    products.writeJson(i, out);
  }
  out += "]}";
  return out;
}

QByteArray writeChanges(const QString& scope, const ProductStore::Snapshot& products, const std::vector<int>& positions) {
  QByteArray out;
  head(out, scope);
  out += ",\"products\":[";
  bool first = true;
  for (int pos : positions) {
    if (pos < 0 || pos >= products.size())
      continue;
    // A flag rather than the loop position, since skipped positions write nothing: with 6
    // products, positions 9, 2, 4 give products 2 and 4 with one comma between them.
    if (!first)
      out += ',';
    first = false;
    products.writeJson(pos, out);
  }
  out += "]}";
  return out;
}

// A missing or non-string scope never equals the given one, not even an empty one. An empty list
// is a valid result, but a single element that is no object refuses them all.
std::optional<QList<QJsonObject>> readChanges(const QByteArray& text, const QString& scope) {
  const QJsonDocument doc = QJsonDocument::fromJson(text);
  if (!doc.isObject() || doc.object().value(QLatin1String("scope")) != QJsonValue(scope))
    return std::nullopt;
  const QJsonValue list = doc.object().value(QLatin1String("products"));
  if (!list.isArray())
    return std::nullopt;
  QList<QJsonObject> out;
  for (const QJsonValue& v : list.toArray()) {
    if (!v.isObject())
      return std::nullopt;
    out.append(v.toObject());
  }
  return out;
}

}  // namespace catalog_file
