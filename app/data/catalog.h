#pragma once

#include "data/catalog_index.h"
#include "data/product.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

class Api;
class Preferences;

// The backend's catalogue answer had no list of product objects.
class CatalogFormatError : public std::exception {
public:
  const char* what() const noexcept override { return "the catalogue answer holds no product list"; }
};

// The local copy of the signed-in store's products: loaded from the device cache
// of one scope, refreshed from the backend, searched offline by the till.
class Catalog : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made once by the app")
  Q_PROPERTY(QString scope READ scope NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(QDateTime at READ atOrInvalid NOTIFY changed)
public:
  static inline const QString kCacheKey = QStringLiteral("business.catalog.v1");

  explicit Catalog(Preferences* prefs, QObject* parent = nullptr);

  const QList<Product>& products() const { return products_; }
  // When the list was last fetched from the backend (local time).
  const std::optional<QDateTime>& at() const { return at_; }
  QString scope() const { return scope_; }
  bool loading() const { return refreshing_ > 0; }
  int count() const { return int(products_.size()); }

  // Replaces the contents by the cached catalogue of `scope`, or by an empty one.
  QCoro::Task<> load(QString scope);
  // Replaces the contents by the backend's catalogue and saves it. Failures reach
  // the caller with the catalogue unchanged. An answer that arrives after the
  // scope changed, or after a later refresh was applied, is dropped.
  QCoro::Task<> refresh(Api* api);
  // Writes the cache of the current scope; never fails.
  QCoro::Task<> save();

  // Products whose name, brand, SKU or barcode contain every word of the query.
  QList<Product> search(const QString& query, int limit = 30) const;
  // Exact, case-sensitive look-up of a barcode or SKU (white space trimmed).
  std::optional<Product> byCode(const QString& code) const;
  std::optional<Product> byId(qint64 id) const;
  // Adds or replaces one product (not saved); its barcode is indexed.
  void upsert(const Product& product);
  // Lowers the local stock by the sold quantities (a negative one raises it) and saves.
  void applySold(const QMap<qint64, double>& quantities);

  // For measurement: bytes held by the search index.
  size_t indexBytes() const { return index_.memoryBytes(); }

Q_SIGNALS:
  void changed();

private:
  void set(QList<Product> products, std::optional<QDateTime> at, QString scope);
  QDateTime atOrInvalid() const { return at_.value_or(QDateTime()); }
  int positionOf(qint64 id) const { return idPos_.value(id, -1); }

  Preferences* prefs_;
  QList<Product> products_;
  std::optional<QDateTime> at_;
  QString scope_;
  QHash<QString, qint64> codes_;  // barcode or SKU -> product id
  QHash<qint64, int> idPos_;      // product id -> first position
  CatalogIndex index_;
  int refreshing_ = 0;
  quint64 refreshSeq_ = 0;
  quint64 appliedSeq_ = 0;
  quint64 saveSeq_ = 0;
};
