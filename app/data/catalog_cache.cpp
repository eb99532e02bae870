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

// The elements of a "products" list, handed to worker threads in groups while
// the scan goes on.
class ProductList {
public:
  ~ProductList() { wait(); }

  void add(QStringView text, Span element) {
    if (open_.begin == open_.end)
      open_.begin = element.begin;
    open_.end = element.end;
    if (++openCount_ == kGroup)
      launch(text);
  }

  // Every element parsed: the products, or none when an element is not an
  // object; false in `valid` when any element did not parse.
  std::optional<QList<Product>> finish(QStringView text, bool* valid) {
    if (openCount_ > 0 && parts_.isEmpty()) {
      // A small list: no thread is worth it.
      parts_.append(QtFuture::makeReadyFuture(parseList(text.mid(open_.begin, open_.end - open_.begin), openCount_)));
      count_ += openCount_;
    } else if (openCount_ > 0) {
      launch(text);
    }
    *valid = true;
    bool objects = true;
    QList<Product> products;
    products.reserve(count_);
    for (QFuture<std::optional<QJsonArray>>& part : parts_) {
      const std::optional<QJsonArray> list = part.result();
      if (!list) {
        *valid = false;
        continue;
      }
      for (const QJsonValue& v : *list) {
        if (!v.isObject())
          objects = false;
        else if (objects)
          products.append(Product(v.toObject()));
      }
    }
    parts_.clear();
    if (!objects)
      return std::nullopt;
    return products;
  }

private:
  static constexpr qsizetype kGroup = 512;

  void launch(QStringView text) {
    const QStringView group = text.mid(open_.begin, open_.end - open_.begin);
    const qsizetype count = openCount_;
    parts_.append(QtConcurrent::run([group, count] { return parseList(group, count); }));
    count_ += count;
    open_ = {};
    openCount_ = 0;
  }
  void wait() {
    for (auto& part : parts_)
      part.waitForFinished();
  }

  QList<QFuture<std::optional<QJsonArray>>> parts_;
  Span open_;
  qsizetype openCount_ = 0;
  qsizetype count_ = 0;
};

}  // namespace

std::optional<Contents> read(QStringView text) {
  Scanner sc(text);
  sc.skipSpace();
  if (!sc.take(u'{'))
    return std::nullopt;

  Contents out;
  // "products" as a list being parsed, or as any other value; a repeated key keeps
  // its last value, as QJsonDocument does, but the earlier list must still parse.
  std::optional<ProductList> list;
  bool productsOther = false;
  const auto replacingProducts = [&] {
    bool valid = true;
    if (list)
      list->finish(text, &valid);
    list.reset();
    productsOther = false;
    return valid;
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
        list.emplace();
        sc.skipSpace();
        if (!sc.take(u']')) {
          while (true) {
            sc.skipSpace();
            const qsizetype start = sc.pos();
            if (!sc.value() || sc.pos() == start)
              return std::nullopt;
            list->add(text, {start, sc.pos()});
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
          productsOther = true;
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

  if (list && !productsOther) {
    bool valid = true;
    out.products = list->finish(text, &valid);
    if (!valid)
      return std::nullopt;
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
