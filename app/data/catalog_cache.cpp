#include "data/catalog_cache.h"

#include "utils/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>

namespace catalog_cache {

namespace {

struct Span {
  qsizetype begin = 0;
  qsizetype end = 0;
};

// Finds where JSON values begin and end without building them; QJsonDocument
// checks every piece afterwards, so the scan only has to find the boundaries.
class Scanner {
public:
  explicit Scanner(QStringView s) : s_(s) {}

  bool atEnd() const { return i_ >= s_.size(); }
  qsizetype pos() const { return i_; }
  char16_t peek() const { return i_ < s_.size() ? s_[i_].unicode() : u'\0'; }

  void skipSpace() {
    while (i_ < s_.size()) {
      const char16_t c = s_[i_].unicode();
      if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
        return;
      ++i_;
    }
  }

  bool take(char16_t c) {
    if (peek() != c || atEnd())
      return false;
    ++i_;
    return true;
  }

  // At an opening quote: moves past the closing one.
  bool string() {
    ++i_;
    while (i_ < s_.size()) {
      const char16_t c = s_[i_].unicode();
      if (c == u'"') {
        ++i_;
        return true;
      }
      i_ += c == u'\\' ? 2 : 1;
    }
    return false;
  }

  // One value of any kind; false when the text ends inside it.
  bool value() {
    const char16_t first = peek();
    if (first == u'"')
      return string();
    if (first == u'{' || first == u'[') {
      int depth = 0;
      while (i_ < s_.size()) {
        const char16_t c = s_[i_].unicode();
        if (c == u'"') {
          if (!string())
            return false;
          continue;
        }
        if (c == u'{' || c == u'[') {
          ++depth;
        } else if (c == u'}' || c == u']') {
          if (--depth == 0) {
            ++i_;
            return true;
          }
        }
        ++i_;
      }
      return false;
    }
    // A number, true, false or null: up to the next delimiter.
    while (i_ < s_.size()) {
      const char16_t c = s_[i_].unicode();
      if (c == u',' || c == u'}' || c == u']' || c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
        break;
      ++i_;
    }
    return true;
  }

private:
  QStringView s_;
  qsizetype i_ = 0;
};

// The values of a JSON array made from pieces of the text; none unless it parses
// and holds exactly `count` values.
std::optional<QJsonArray> parseList(QStringView text, qsizetype count) {
  QByteArray bytes;
  bytes.reserve(text.size() + 2);
  bytes += '[';
  bytes += text.toUtf8();
  bytes += ']';
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != count)
    return std::nullopt;
  return doc.array();
}

std::optional<QJsonValue> parseOne(QStringView text) {
  const auto list = parseList(text, 1);
  if (!list)
    return std::nullopt;
  return list->at(0);
}

struct ProductsResult {
  bool valid = true;    // every element parsed
  bool objects = true;  // and every one is an object
  QList<Product> products;
};

ProductsResult parseProducts(QStringView text, const QList<Span>& elements) {
  ProductsResult result;
  if (elements.isEmpty())
    return result;
  // Groups of whole elements, parsed side by side.
  const qsizetype groups = std::clamp<qsizetype>(elements.size() / 512, 1, std::max(1, QThread::idealThreadCount()) * 4);
  QList<Span> ranges;  // element index ranges
  for (qsizetype g = 0; g < groups; ++g)
    ranges.append({elements.size() * g / groups, elements.size() * (g + 1) / groups});
  const auto parse = [&](const Span& r) -> std::optional<QJsonArray> {
    const qsizetype from = elements[r.begin].begin;
    const qsizetype to = elements[r.end - 1].end;
    return parseList(text.mid(from, to - from), r.end - r.begin);
  };
  const QList<std::optional<QJsonArray>> parsed =
      groups == 1 ? QList<std::optional<QJsonArray>>{parse(ranges.first())} : QtConcurrent::blockingMapped(ranges, parse);
  result.products.reserve(elements.size());
  for (const auto& part : parsed) {
    if (!part) {
      result.valid = false;
      continue;
    }
    for (const QJsonValue& v : *part) {
      if (!v.isObject())
        result.objects = false;
      else if (result.objects)
        result.products.append(Product(v.toObject()));
    }
  }
  return result;
}

}  // namespace

std::optional<Contents> read(QStringView text) {
  Scanner sc(text);
  sc.skipSpace();
  if (!sc.take(u'{'))
    return std::nullopt;

  Contents out;
  bool productsSeen = false;
  QList<Span> productElements;
  QStringView productsValue;  // when "products" is not a list
  // A repeated key keeps its last value, as QJsonDocument does; the earlier list must still parse.
  const auto replacingProducts = [&] {
    const bool ok = !productsSeen || !productsValue.isNull() || parseProducts(text, productElements).valid;
    productsSeen = true;
    productElements.clear();
    productsValue = {};
    return ok;
  };

  sc.skipSpace();
  if (!sc.take(u'}')) {
    while (true) {
      sc.skipSpace();
      if (sc.peek() != u'"')
        return std::nullopt;
      const qsizetype keyStart = sc.pos();
      if (!sc.string())
        return std::nullopt;
      const auto key = parseOne(text.mid(keyStart, sc.pos() - keyStart));
      if (!key || !key->isString())
        return std::nullopt;
      sc.skipSpace();
      if (!sc.take(u':'))
        return std::nullopt;
      sc.skipSpace();
      const qsizetype valueStart = sc.pos();
      const QString name = key->toString();

      if (name == QLatin1String("products") && sc.peek() == u'[') {
        // The elements one by one, so they can be parsed in groups.
        if (!replacingProducts())
          return std::nullopt;
        sc.take(u'[');
        sc.skipSpace();
        if (!sc.take(u']')) {
          while (true) {
            sc.skipSpace();
            const qsizetype start = sc.pos();
            if (!sc.value() || sc.pos() == start)
              return std::nullopt;
            productElements.append({start, sc.pos()});
            sc.skipSpace();
            if (sc.take(u','))
              continue;
            if (sc.take(u']'))
              break;
            return std::nullopt;
          }
        }
      } else {
        if (!sc.value() || sc.pos() == valueStart)
          return std::nullopt;
        const QStringView raw = text.mid(valueStart, sc.pos() - valueStart);
        const auto value = parseOne(raw);
        if (!value)
          return std::nullopt;
        if (name == QLatin1String("scope")) {
          out.scope = *value;
        } else if (name == QLatin1String("at")) {
          out.at = *value;
        } else if (name == QLatin1String("products")) {
          if (!replacingProducts())
            return std::nullopt;
          productsValue = raw;
        }
      }
      sc.skipSpace();
      if (sc.take(u','))
        continue;
      if (sc.take(u'}'))
        break;
      return std::nullopt;
    }
  }
  sc.skipSpace();
  if (!sc.atEnd())
    return std::nullopt;

  if (productsSeen && productsValue.isNull()) {
    ProductsResult parsed = parseProducts(text, productElements);
    if (!parsed.valid)
      return std::nullopt;
    if (parsed.objects)
      out.products = std::move(parsed.products);
  }
  return out;
}

QByteArray write(const QString& scope, const std::optional<QDateTime>& at, const QList<Product>& products) {
  OrderedJsonArray list;
  for (const Product& p : products)
    list.appendRaw(QJsonDocument(p.json).toJson(QJsonDocument::Compact));
  OrderedJsonObject cache;
  cache.add("scope", scope);
  cache.add("at", at ? QJsonValue(at->toLocalTime().toString(Qt::ISODateWithMs)) : QJsonValue());
  cache.add("products", list);
  return cache.toJson();
}

}  // namespace catalog_cache
