#include "data/catalog.h"

#include "api/api.h"
#include "data/catalog_cache.h"
#include "platform/preferences.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QPointer>
#include <QThread>
#include <QtConcurrent>

#include <cmath>

namespace {

// The products of a catalogue answer or cache; none when "products" is not a
// list of objects.
std::optional<QList<Product>> productsOf(const QJsonValue& value) {
  if (!value.isArray())
    return std::nullopt;
  const QJsonArray array = value.toArray();
  QList<Product> products;
  products.reserve(array.size());
  for (const QJsonValue& item : array) {
    if (!item.isObject())
      return std::nullopt;
    products.append(Product(item.toObject()));
  }
  return products;
}

// The cache text, made on a worker thread: the products are implicitly shared
// copies, so later changes on the UI thread don't reach it.
QFuture<QString> cacheText(QString scope, std::optional<QDateTime> at, QList<Product> products) {
  return QtConcurrent::run([scope = std::move(scope), at = std::move(at), products = std::move(products)] {
    return QString::fromUtf8(catalog_cache::write(scope, at, products));
  });
}

struct Keys {
  qint64 id = 0;
  SearchKeys search;
};

// The keys of every product, read side by side.
std::vector<Keys> keysOf(const QList<Product>& products) {
  std::vector<Keys> keys(static_cast<size_t>(products.size()));
  const auto read = [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const Product& p = products[i];
      Keys& k = keys[size_t(i)];
      k.id = p.id();
      k.search = {p.name(), p.brand(), p.sku(), p.barcode()};
    }
  };
  const int n = int(products.size());
  const int chunks = std::clamp(n / 2048, 1, std::max(1, QThread::idealThreadCount()));
  if (chunks == 1) {
    read(0, n);
  } else {
    QList<int> ids;
    for (int c = 0; c < chunks; ++c)
      ids.append(c);
    QtConcurrent::blockingMap(ids, [&](int c) { read(int(qint64(n) * c / chunks), int(qint64(n) * (c + 1) / chunks)); });
  }
  return keys;
}

SearchKeys searchKeysOf(const Product& p) {
  return {p.name(), p.brand(), p.sku(), p.barcode()};
}

QString catalogPath() {
  return QString::fromLatin1("/api/v1/store/catalog");
}

}  // namespace

Catalog::Catalog(Preferences* prefs, QObject* parent) : QObject(parent), prefs_(prefs) {}

void Catalog::set(QList<Product> products, std::optional<QDateTime> at, QString scope) {
  products_ = std::move(products);
  at_ = std::move(at);
  scope_ = std::move(scope);

  const std::vector<Keys> keys = keysOf(products_);
  std::vector<SearchKeys> search;
  search.reserve(keys.size());
  for (const Keys& k : keys)
    search.push_back(k.search);
  // The code index is filled beside the search index.
  QFuture<void> codes = QtConcurrent::run([this, &keys] {
    // Barcodes win over SKUs, a later barcode over an earlier one, an earlier SKU over a later one.
    codes_.clear();
    idPos_.clear();
    codes_.reserve(qsizetype(keys.size()) * 2);
    idPos_.reserve(qsizetype(keys.size()));
    for (int i = 0; i < int(keys.size()); ++i) {
      const Keys& k = keys[size_t(i)];
      if (!idPos_.contains(k.id))
        idPos_.insert(k.id, i);
      if (!k.search.barcode.isEmpty())
        codes_.insert(k.search.barcode, k.id);
    }
    for (const Keys& k : keys)
      if (!k.search.sku.isEmpty() && !codes_.contains(k.search.sku))
        codes_.insert(k.search.sku, k.id);
  });
  index_.build(search);
  codes.waitForFinished();
  Q_EMIT changed();
}

QCoro::Task<> Catalog::load(QString scope) {
  std::optional<QList<Product>> products;
  std::optional<QDateTime> at;
  if (prefs_) {
    const std::optional<QString> text = prefs_->getString(kCacheKey);
    const auto cache = text ? catalog_cache::read(*text) : std::nullopt;
    if (cache && cache->scope == QJsonValue(scope)) {
      products = cache->products;
      if (cache->at.isString()) {
        const QDateTime t = QDateTime::fromString(cache->at.toString(), Qt::ISODateWithMs);
        if (t.isValid())
          at = t;
      }
    }
  }
  if (products)
    set(std::move(*products), at, scope);
  else
    set({}, std::nullopt, scope);
  co_return;
}

QCoro::Task<> Catalog::refresh(Api* api) {
  QPointer<Catalog> self(this);
  const QString scope = scope_;
  const quint64 seq = ++refreshSeq_;
  ++refreshing_;
  Q_EMIT changed();

  std::exception_ptr failure;
  std::optional<QList<Product>> products;
  try {
    const QJsonObject answer = co_await api->get(catalogPath());
    products = productsOf(answer.value(QLatin1String("products")));
    if (!products)
      throw CatalogFormatError();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self)
    co_return;

  // A late answer never lands in another scope, nor over a newer refresh.
  if (!failure && scope == scope_ && seq > appliedSeq_) {
    appliedSeq_ = seq;
    set(std::move(*products), QDateTime::currentDateTime(), scope_);
    co_await save();
    if (!self)
      co_return;
  }
  --refreshing_;
  Q_EMIT changed();
  if (failure)
    std::rethrow_exception(failure);
}

QCoro::Task<> Catalog::save() {
  if (!prefs_)
    co_return;
  QPointer<Catalog> self(this);
  const quint64 seq = ++saveSeq_;
  // The snapshot is taken now, so a later change of scope can't mix two catalogues.
  const QString text = co_await cacheText(scope_, at_, products_);
  // A newer save has a newer snapshot and writes instead.
  if (!self || seq != saveSeq_)
    co_return;
  Preferences* prefs = prefs_;
  co_await prefs->set(kCacheKey, text);
}

QList<Product> Catalog::search(const QString& query, int limit) const {
  QList<Product> out;
  const QList<int> positions = index_.search(query, limit);
  out.reserve(positions.size());
  for (int pos : positions)
    out.append(products_[pos]);
  return out;
}

std::optional<Product> Catalog::byCode(const QString& code) const {
  const QString key = code.trimmed();
  const auto it = codes_.constFind(key);
  if (it == codes_.constEnd())
    return std::nullopt;
  const int pos = positionOf(*it);
  if (pos < 0)
    return std::nullopt;
  // The entry names the product by id; a product replaced since then must still carry the code.
  const Product& p = products_[pos];
  if (p.barcode() != key && p.sku() != key)
    return std::nullopt;
  return p;
}

std::optional<Product> Catalog::byId(qint64 id) const {
  const int pos = positionOf(id);
  if (pos < 0)
    return std::nullopt;
  return products_[pos];
}

void Catalog::upsert(const Product& product) {
  const qint64 id = product.id();
  int pos = positionOf(id);
  if (pos >= 0) {
    products_[pos] = product;
  } else {
    pos = int(products_.size());
    products_.append(product);
    idPos_.insert(id, pos);
  }
  const SearchKeys keys = searchKeysOf(product);
  if (!keys.barcode.isEmpty())
    codes_.insert(keys.barcode, id);
  index_.update(pos, keys);
  if (index_.wantsRebuild()) {
    std::vector<SearchKeys> all;
    all.reserve(size_t(products_.size()));
    for (const Product& p : std::as_const(products_))
      all.push_back(searchKeysOf(p));
    index_.build(all);
  }
  Q_EMIT changed();
}

void Catalog::applySold(const QMap<qint64, double>& quantities) {
  for (auto it = quantities.constBegin(); it != quantities.constEnd(); ++it) {
    const int pos = positionOf(it.key());
    if (pos < 0 || !std::isfinite(it.value()))
      continue;
    Product& p = products_[pos];
    p.json.insert(QLatin1String("stock"), p.stock() - it.value());
  }
  save();
  Q_EMIT changed();
}
