#pragma once

#include "data/product_record.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One product of the catalogue: the backend's object exactly as received, read
// through getters. Other screens read further keys of `json()` directly. A product
// handed out by the catalogue holds its compact record and makes the JSON object
// only when it is asked for, so a search makes its products cheaply.
class Product {
public:
  Product() = default;
  explicit Product(QJsonObject json) : json_(std::move(json)) {}
  explicit Product(ProductRecord record) : record_(std::move(record)) {}

  // The object as received (made from the record on first use).
  const QJsonObject& json() const;
  QJsonObject& json();
  // One member, read from the record without making the object.
  QJsonValue value(QLatin1String key) const;

  qint64 id() const;
  QString name() const { return text(QLatin1String("name")); }
  QString brand() const { return text(QLatin1String("brand")); }
  QString sku() const { return text(QLatin1String("sku")); }
  QString barcode() const { return text(QLatin1String("barcode")); }
  double sellingPrice() const { return number(QLatin1String("selling_price")); }
  double mrp() const { return number(QLatin1String("mrp")); }
  double purchasePrice() const { return number(QLatin1String("purchase_price")); }
  double stock() const { return number(QLatin1String("stock")); }
  bool lowStock() const;
  double backstock() const { return number(QLatin1String("backstock_qty")); }
  std::optional<QString> expiryStatus() const;
  std::optional<int> expiryDays() const;
  double taxRate() const { return number(QLatin1String("tax_rate")); }
  bool isFreezeItem() const;
  double coolingPct() const { return number(QLatin1String("cooling_surcharge_pct")); }
  QList<QJsonObject> qtyPrices() const { return list(QLatin1String("qty_prices")); }
  QList<QJsonObject> saleRules() const { return list(QLatin1String("sale_rules")); }
  QList<QJsonObject> schemes() const { return list(QLatin1String("schemes")); }

  // The key's value as a list of objects; empty when missing or null.
  QList<QJsonObject> list(QLatin1String key) const;
  // The key's value as text: a string as it is, a number as its digits, empty when missing.
  QString text(QLatin1String key) const;
  double number(QLatin1String key) const;

private:
  mutable QJsonObject json_;
  mutable ProductRecord record_;  // null once the object is made
};
