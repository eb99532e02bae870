#include "data/product.h"

#include "data/money.h"
#include "utils/json_text.h"

#include <QJsonArray>
#include <QJsonValue>

QString Product::asText(const QJsonValue& value) { return json_text::of(value); }

std::optional<qint64> Product::asWhole(const QJsonValue& value) {
  if (!value.isDouble())
    return std::nullopt;
  return money::whole(value);
}

qint64 Product::id() const {
  return asWhole(json.value(QLatin1String("id"))).value_or(0);
}

QString Product::text(QLatin1String key) const {
  return asText(json.value(key));
}

double Product::number(QLatin1String key) const {
  return money::toD(json.value(key));
}

bool Product::lowStock() const {
  return json.value(QLatin1String("low_stock")) == QJsonValue(true);
}

bool Product::isFreezeItem() const {
  return json.value(QLatin1String("is_freeze_item")) == QJsonValue(true);
}

std::optional<QString> Product::expiryStatus() const {
  const QJsonValue v = json.value(QLatin1String("expiry_status"));
  if (!v.isString())
    return std::nullopt;
  return v.toString();
}

std::optional<int> Product::expiryDays() const {
  const auto whole = asWhole(json.value(QLatin1String("expiry_days")));
  if (!whole || *whole > std::numeric_limits<int>::max() || *whole < std::numeric_limits<int>::min())
    return std::nullopt;
  return int(*whole);
}

QList<QJsonObject> Product::list(QLatin1String key) const {
  QList<QJsonObject> out;
  const QJsonValue v = json.value(key);
  if (!v.isArray())
    return out;
  const QJsonArray array = v.toArray();
  out.reserve(array.size());
  for (const QJsonValue& item : array)
    if (item.isObject())
      out.append(item.toObject());
  return out;
}
