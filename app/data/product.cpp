/*
 * Reads a product's members from one of two sources: the compact record while it is held,
 * otherwise the JSON object. The typed getters go through value(), so they work the same before
 * and after json() has made the object. A member of the wrong type yields a fallback (0, false,
 * none or an empty list), not an error.
 */
#include "data/product.h"

#include "data/money.h"
#include "base/json_text.h"

#include <QJsonArray>
#include <QJsonValue>

#include <utility>

QString Product::asText(const QJsonValue& value) { return json_text::of(value); }

std::optional<qint64> Product::asWhole(const QJsonValue& value) {
  // A number sent as text is refused here, although money::whole would read it.
  if (!value.isDouble())
    return std::nullopt;
  return money::whole(value);
}

const QJsonObject& Product::json() const {
  if (!record_.isNull()) {
    json_ = record_.object();
    // The record must go once the object exists: value() prefers it, so edits made through the
    // mutable json() would otherwise stay unseen.
    record_ = ProductRecord();
  }
  return json_;
}

QJsonObject& Product::json() {
  // The cast selects the const overload, which does the conversion; without it this would call
  // itself.
  std::as_const(*this).json();
  return json_;
}

QJsonValue Product::value(QLatin1String key) const {
  return record_.isNull() ? json_.value(key) : record_.value(key);
}

qint64 Product::id() const {
  return asWhole(value(QLatin1String("id"))).value_or(0);
}

QString Product::text(QLatin1String key) const {
  return asText(value(key));
}

double Product::number(QLatin1String key) const {
  return money::toD(value(key));
}

bool Product::lowStock() const {
  return value(QLatin1String("low_stock")) == QJsonValue(true);
}

bool Product::isFreezeItem() const {
  return value(QLatin1String("is_freeze_item")) == QJsonValue(true);
}

std::optional<QString> Product::expiryStatus() const {
  const QJsonValue v = value(QLatin1String("expiry_status"));
  if (!v.isString())
    return std::nullopt;
  return v.toString();
}

std::optional<int> Product::expiryDays() const {
  const auto whole = asWhole(value(QLatin1String("expiry_days")));
  if (!whole || *whole > std::numeric_limits<int>::max() || *whole < std::numeric_limits<int>::min())
    return std::nullopt;
  return int(*whole);
}

QList<QJsonObject> Product::list(QLatin1String key) const {
  QList<QJsonObject> out;
  const QJsonValue v = value(key);
  if (!v.isArray())
    return out;
  const QJsonArray array = v.toArray();
  out.reserve(array.size());
  for (const QJsonValue& item : array)
    if (item.isObject())
      out.append(item.toObject());
  return out;
}
