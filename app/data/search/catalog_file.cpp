#include "data/search/catalog_file.h"

#include "data/search/product_list_split.h"

#include "base/json_writer.h"
#include "data/search/on_pool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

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
  case element_type::UINT64: return QJsonValue(double(e.get_uint64().value_unsafe()));
  case element_type::DOUBLE: return QJsonValue(e.get_double().value_unsafe());
  case element_type::BOOL: return QJsonValue(e.get_bool().value_unsafe());
  case element_type::NULL_VALUE: return QJsonValue(QJsonValue::Null);
  case element_type::ARRAY: return QJsonValue(QJsonArray());
  case element_type::OBJECT: return QJsonValue(QJsonObject());
  }
  return QJsonValue();
}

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

// Past the JSON string that starts at `p` (its opening quote); null when the text ends inside it.
const char* pastString(const char* p, const char* end) {
  const char* from = p + 1;
  while (true) {
    const auto* q = static_cast<const char*>(std::memchr(from, '"', size_t(end - from)));
    if (!q)
      return nullptr;
    const char* b = q;
    while (b > p + 1 && b[-1] == '\\')
      --b;
    if ((q - b) % 2 == 0)
      return q + 1;
    from = q + 1;
  }
}

// Past the object or list that starts at `p`; null when the text ends inside it.
const char* pastContainer(const char* p, const char* end) {
  int depth = 0;
  while (p < end) {
    switch (*p) {
    case '"':
      p = pastString(p, end);
      if (!p)
        return nullptr;
      continue;
    case '{':
    case '[': ++depth; break;
    case '}':
    case ']':
      if (--depth == 0)
        return p + 1;
      break;
    default: break;
    }
    ++p;
  }
  return nullptr;
}

bool take(const char*& p, const char* end, std::string_view s) {
  if (size_t(end - p) < s.size() || std::memcmp(p, s.data(), s.size()) != 0)
    return false;
  p += s.size();
  return true;
}

// A parser and its input buffer, kept for the next run of groups.
struct GroupReader {
  simdjson::dom::parser parser;
  std::vector<char> buffer;
};

// Readers for the threads that read groups side by side: one is taken for a
// run of groups and given back after it.
class GroupReaders {
public:
  std::unique_ptr<GroupReader> take() {
    std::lock_guard lock(m_);
    if (free_.empty())
      return std::make_unique<GroupReader>();
    auto r = std::move(free_.back());
    free_.pop_back();
    return r;
  }
  void give(std::unique_ptr<GroupReader> r) {
    std::lock_guard lock(m_);
    free_.push_back(std::move(r));
  }

private:
  std::mutex m_;
  std::vector<std::unique_ptr<GroupReader>> free_;
};

// Parses groups [from, to) into `store`, their products' keys into `keys` onwards;
// false when one is no list of that many objects, or holds a key a part does not know.
bool parseGroups(GroupReader& reader, const std::vector<product_list::Group>& groups, size_t from, size_t to, ProductStore& store,
                 ProductKeys* keys) {
  simdjson::dom::parser& parser = reader.parser;
  std::vector<char>& buffer = reader.buffer;
  for (size_t g = from; g < to; ++g) {
    const product_list::Group& group = groups[g];
    const size_t length = size_t(group.end - group.begin) + 2;
    buffer.resize(length + simdjson::SIMDJSON_PADDING);
    buffer[0] = '[';
    std::memcpy(buffer.data() + 1, group.begin, length - 2);
    buffer[length - 1] = ']';
    simdjson::dom::array list;
    if (parser.parse(buffer.data(), length, false).get_array().get(list) != simdjson::SUCCESS || list.size() != group.count)
      return false;
    for (const simdjson::dom::element item : list) {
      auto k = store.append(item);
      if (!k)
        return false;
      *keys++ = std::move(*k);
    }
  }
  return true;
}

// Past the value that starts at `p`, as far as its end can be told without
// parsing it (the parser checks it later); null when the text ends first.
const char* pastValue(const char* p, const char* end) {
  if (p >= end)
    return nullptr;
  if (*p == '"')
    return pastString(p, end);
  if (*p == '{' || *p == '[')
    return pastContainer(p, end);
  const char* from = p;
  while (p < end && *p != ',' && *p != '}')
    ++p;
  return p < end && p > from ? p : nullptr;
}

// The cache as this app writes it, {"scope":..,"at":..,"products":[{..},..]}
// (the three members in any order) without white space, read in groups of
// products on several threads. Each group and the other members are checked by
// the parser, so the whole text is valid JSON exactly when they all are; any
// other layout is left to the general readers.
std::optional<Parsed> parseWritten(const QByteArray& text) {
  constexpr size_t kGroupBytes = 64 * 1024;
  constexpr qsizetype kSliceBytes = 256 * 1024;
  const char* p = text.constData();
  const char* const end = p + text.size();
  std::optional<std::string_view> scopeText, atText;
  bool products = false;
  std::vector<product_list::Group> groups;
  size_t total = 0;
  if (!take(p, end, "{"))
    return std::nullopt;
  do {
    if (!scopeText && take(p, end, "\"scope\":")) {
      const char* from = p;
      if (!(p = pastValue(p, end)))
        return std::nullopt;
      scopeText = std::string_view(from, size_t(p - from));
    } else if (!atText && take(p, end, "\"at\":")) {
      const char* from = p;
      if (!(p = pastValue(p, end)))
        return std::nullopt;
      atText = std::string_view(from, size_t(p - from));
    } else if (!products && take(p, end, "\"products\":[")) {
      products = true;
      // Large lists are outlined in slices side by side.
      const int slices = poolJobs(end - p, kSliceBytes, 2);
      auto list = product_list::split(p, end, kGroupBytes, slices);
      if (!list)
        return std::nullopt;
      groups = std::move(list->groups);
      total = list->total;
      p = list->past;
    } else {
      return std::nullopt;  // another member, or one repeated
    }
  } while (take(p, end, ","));
  if (!products || !take(p, end, "}"))
    return std::nullopt;
  for (; p < end; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
      return std::nullopt;

  Parsed out;
  // The other two values, each checked by the parser; a missing one stays undefined.
  for (const auto& [value, into] : {std::pair(scopeText, &out.scope), std::pair(atText, &out.at)}) {
    if (!value)
      continue;
    simdjson::dom::parser parser;
    simdjson::dom::element element;
    if (parser.parse(value->data(), value->size()).get(element) != simdjson::SUCCESS)
      return std::nullopt;
    *into = scalar(element);
  }
  // Every group's keys have their place in the list from the start.
  out.keys.resize(total);
  if (groups.empty())
    return out;
  std::vector<size_t> firstKey(groups.size() + 1, 0);
  for (size_t g = 0; g < groups.size(); ++g)
    firstKey[g + 1] = firstKey[g] + groups[g].count;
  // The first group names the keys; the rest are read into parts side by side.
  GroupReaders readers;
  {
    auto reader = readers.take();
    if (!parseGroups(*reader, groups, 0, 1, out.store, out.keys.data()))
      return std::nullopt;
    readers.give(std::move(reader));
  }
  const size_t rest = groups.size() - 1;
  // Parts of a few groups each, taken by whichever thread is free.
  const size_t partCount = size_t(poolJobs((long long)rest, 1));
  struct Part {
    size_t from = 0, to = 0;
    ProductStore store;
    bool ok = false;
  };
  std::vector<Part> parts(rest == 0 ? 0 : partCount);
  // Each part's records get room for about its text, with some to spare.
  std::vector<size_t> room(parts.size());
  for (size_t t = 0; t < parts.size(); ++t) {
    parts[t].from = 1 + rest * t / parts.size();
    parts[t].to = 1 + rest * (t + 1) / parts.size();
    const size_t bytes = size_t(groups[parts[t].to - 1].end - groups[parts[t].from].begin);
    room[t] = bytes + bytes / 8 + 4096;
  }
  std::vector<ProductStore> stores = out.store.parts(room);
  for (size_t t = 0; t < parts.size(); ++t)
    parts[t].store = std::move(stores[t]);
  ProductKeys* const keys = out.keys.data();
  onPool(int(parts.size()), [&](int t) {
    Part& part = parts[size_t(t)];
    auto reader = readers.take();
    part.ok = parseGroups(*reader, groups, part.from, part.to, part.store, keys + firstKey[part.from]);
    readers.give(std::move(reader));
  });
  for (Part& part : parts) {
    if (part.ok) {
      out.store.absorb(std::move(part.store));
    } else {
      // A part stops at a key the first group lacks; its run is read again here,
      // where keys are added (its keys so far pointed into its own records).
      part.store = ProductStore();
      auto reader = readers.take();
      if (!parseGroups(*reader, groups, part.from, part.to, out.store, keys + firstKey[part.from]))
        return std::nullopt;
      readers.give(std::move(reader));
    }
  }
  return out;
}

std::optional<Parsed> parseQuickly(const QByteArray& text) {
  simdjson::dom::parser parser;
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
  if (!products || products->get_array().get(list) != simdjson::SUCCESS)
    return std::nullopt;
  out.keys.reserve(list.size());
  for (const simdjson::dom::element item : list) {
    auto keys = out.store.append(item);
    if (!keys)
      return std::nullopt;
    out.keys.push_back(std::move(*keys));
  }
  return out;
}

}  // namespace

std::optional<Parsed> parse(const QByteArray& text) {
  if (auto written = parseWritten(text))
    return written;
  if (auto fast = parseQuickly(text))
    return fast;
  return parseSlowly(text);
}

QByteArray write(const QString& scope, const std::optional<QDateTime>& at, const ProductStore::Snapshot& products) {
  QByteArray out;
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

QByteArray writeChange(const QString& scope, const ProductRecord& product) {
  QByteArray out;
  head(out, scope);
  out += ",\"products\":[";
  product.writeJson(out);
  out += "]}";
  return out;
}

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
