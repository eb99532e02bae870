#pragma once

#include "data/product.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The device cache of the catalogue: {"scope", "at", "products"}. Large catalogues
// hold tens of megabytes of JSON, so reading finds the top-level members and the
// product elements with a structural scan and parses the products in parallel
// with QJsonDocument; what it accepts and returns is what QJsonDocument would.
namespace catalog_cache {

struct Contents {
  QJsonValue scope;  // undefined when missing
  QJsonValue at;
  // None when "products" is missing, not a list, or holds anything but objects.
  std::optional<QList<Product>> products;
};

// None when the text is not one JSON object.
std::optional<Contents> read(QStringView text);

// The cache text, keys in their fixed order; "at" as local time without a zone, or null.
QByteArray write(const QString& scope, const std::optional<QDateTime>& at, const QList<Product>& products);

}  // namespace catalog_cache
