#pragma once

#include "data/search/product_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

// The catalogue's device cache read straight into compact products, and written
// from a snapshot of them. The cache is {"scope", "at", "products"}; a product
// changed since it was written is kept beside it as {"scope", "products": [it]}
// (the version before kept all of them in one such text).
namespace catalog_file {

struct Parsed {
  QJsonValue scope;  // undefined when missing
  QJsonValue at;
  ProductStore store;
  ProductKeyList keys;
};

// None when the text is not one JSON object, or its "products" is missing, not a
// list, or holds anything but objects; what is accepted is what QJsonDocument
// accepts. `text` may carry room behind its end for the parser (its capacity).
std::optional<Parsed> parse(const QByteArray& text);

// The cache text, keys in their fixed order; "at" as local time without a zone, or null.
QByteArray write(const QString& scope, const std::optional<QDateTime>& at, const ProductStore::Snapshot& products);
// One changed product of a scope, in the form of the changes: {"scope", "products": [it]}.
QByteArray writeChange(const QString& scope, const ProductRecord& product);

// The products of a changes text, when it belongs to `scope`.
std::optional<QList<QJsonObject>> readChanges(const QByteArray& text, const QString& scope);

}  // namespace catalog_file
