#pragma once

// A deterministic generator of realistic Indian retail catalogues for benchmarks:
// products as the backend sends them (brands, English and Hindi names, sizes,
// EAN-13 barcodes, SKUs, prices as texts, quantity prices, sale rules, schemes,
// cold items, loose goods) and a fixed mix of till search queries over them.
// The same count and seed always give the same products and queries.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace catalog_gen {

inline constexpr quint32 kSeed = 20260101;

// `count` products with ids 1..count.
QList<QJsonObject> products(int count, quint32 seed = kSeed);

// `count` queries as a cashier types them: 1 to 4 words (whole or begun) of
// product names and brands, the first two letters of a word, barcodes (whole or
// their first digits), SKUs, and a few that match nothing.
QStringList queries(const QList<QJsonObject>& products, int count, quint32 seed = kSeed + 1);

// The device cache text of a catalogue (the "business.catalog.v1" value).
QString cacheText(const QString& scope, const QList<QJsonObject>& products);

// A valid EAN-13 made from 12 digits (the check digit appended).
QString ean13(const QString& twelveDigits);

}  // namespace catalog_gen
