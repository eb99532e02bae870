#pragma once

#include "data/search/catalog_codes.h"
#include "data/search/catalog_index.h"
#include "data/product.h"
#include "data/search/product_store.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <exception>
#include <memory>
#include <optional>

class Api;
class Preferences;
class SaveDone;

// The backend's catalogue answer had no list of product objects.
class CatalogFormatError : public std::exception {
public:
  const char* what() const noexcept override { return "the catalogue answer holds no product list"; }
};

// The local copy of the signed-in store's products: loaded from the device cache
// of one scope, refreshed from the backend, searched offline by the till. Products
// are held compactly and handed out as products that read their records. The
// cache is written off the UI thread; saves asked for in quick succession are
// coalesced, and a product a sale changed is stored as a row of its own beside
// the cache rather than rewriting it.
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
  // The products changed since the cache was written whole, in one text (as the version before kept them).
  static inline const QString kChangesKey = QStringLiteral("business.catalog.v1.changed");
  // Each product changed since the cache was written whole: this prefix and its position.
  static inline const QString kChangedRowPrefix = kChangesKey + QLatin1Char('.');
  // Saves asked for within this time are one save.
  static constexpr int kCoalesceMs = 250;

  explicit Catalog(Preferences* prefs, QObject* parent = nullptr);
  ~Catalog() override;

  // Every product, in list order.
  QList<Product> products() const;
  Product product(int index) const;
  // When the list was last fetched from the backend (local time).
  const std::optional<QDateTime>& at() const { return at_; }
  QString scope() const { return scope_; }
  bool loading() const { return refreshing_ > 0; }
  int count() const;

  // Replaces the contents by the cached catalogue of `scope`, or by an empty one.
  QCoro::Task<> load(QString scope);
  // Replaces the contents by the backend's catalogue and saves it. Failures reach
  // the caller with the catalogue unchanged. An answer that arrives after the
  // scope changed, or after a later refresh was applied, is dropped.
  QCoro::Task<> refresh(Api* api);
  // Writes the whole cache of the current scope; never fails.
  QCoro::Task<> save();
  // Completes once every save asked for so far is written.
  QCoro::Task<> flush();

  // Products whose name, brand, SKU or barcode contain every word of the query.
  QList<Product> search(const QString& query, int limit = 30) const;
  // Positions of those products, best first.
  QList<int> searchPositions(const QString& query, int limit = 30) const;
  // Exact, case-sensitive look-up of a barcode or SKU (white space trimmed).
  std::optional<Product> byCode(const QString& code) const;
  std::optional<Product> byId(qint64 id) const;
  // Adds or replaces one product (not saved); its barcode is indexed.
  void upsert(const Product& product);
  // Lowers the local stock by the sold quantities (a negative one raises it) and saves.
  void applySold(const QMap<qint64, double>& quantities);

  // For measurement: bytes held by the products, the search index and the code index.
  size_t indexBytes() const;
  size_t memoryBytes() const;

Q_SIGNALS:
  void changed();
  // A save was written (or failed quietly); `whole`: the cache itself was written.
  void saved(bool whole);
  // No save is waiting or being written.
  void savesIdle();

private:
  struct Contents;
  struct Job;

  void set(std::unique_ptr<Contents> contents, std::optional<QDateTime> at, QString scope, bool fromCache);
  static std::unique_ptr<Contents> build(ProductStore store, ProductKeyList keys);
  QDateTime atOrInvalid() const { return at_.value_or(QDateTime()); }
  void markChanged(int pos);
  void scheduleSave();
  void queueSave(bool whole, std::shared_ptr<SaveDone> done = {});
  QCoro::Task<> runSaves();

  Preferences* prefs_;
  std::unique_ptr<Contents> c_;
  std::optional<QDateTime> at_;
  QString scope_;
  int refreshing_ = 0;
  quint64 refreshSeq_ = 0;
  quint64 appliedSeq_ = 0;
  quint64 loadSeq_ = 0;
  quint64 contentsSeq_ = 0;  // grows with every replacement of the whole list

  // Saving: products changed since their row (or the whole cache) was written (position -> change).
  QHash<int, quint64> changedSince_;
  quint64 changes_ = 0;
  bool cacheIsCurrent_ = false;  // the stored cache holds this scope's list
  QTimer saveTimer_;
  std::deque<Job> jobs_;
  bool saving_ = false;
};
