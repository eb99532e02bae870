#include "data/catalog.h"

#include "api/api.h"
#include "platform/preferences.h"
#include "utils/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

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

QByteArray cacheText(const QString& scope, const std::optional<QDateTime>& at, const QList<Product>& products) {
  OrderedJsonArray list;
  for (const Product& p : products)
    list.appendRaw(QJsonDocument(p.json).toJson(QJsonDocument::Compact));
  OrderedJsonObject cache;
  cache.add("scope", scope);
  cache.add("at", at ? QJsonValue(at->toLocalTime().toString(Qt::ISODateWithMs)) : QJsonValue());
  cache.add("products", list);
  return cache.toJson();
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

  // Barcodes win over SKUs, a later barcode over an earlier one, an earlier SKU over a later one.
  codes_.clear();
  idPos_.clear();
  codes_.reserve(products_.size() * 2);
  idPos_.reserve(products_.size());
  for (int i = 0; i < products_.size(); ++i) {
    const Product& p = products_[i];
    const qint64 id = p.id();
    if (!idPos_.contains(id))
      idPos_.insert(id, i);
    const QString barcode = p.barcode();
    if (!barcode.isEmpty())
      codes_.insert(barcode, id);
  }
  for (const Product& p : std::as_const(products_)) {
    const QString sku = p.sku();
    if (!sku.isEmpty() && !codes_.contains(sku))
      codes_.insert(sku, p.id());
  }
  index_.build(products_);
  Q_EMIT changed();
}

QCoro::Task<> Catalog::load(QString scope) {
  std::optional<QList<Product>> products;
  std::optional<QDateTime> at;
  if (prefs_) {
    const std::optional<QString> text = prefs_->getString(kCacheKey);
    if (text) {
      const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
      const QJsonObject cache = doc.object();
      if (doc.isObject() && cache.value(QLatin1String("scope")) == QJsonValue(scope)) {
        products = productsOf(cache.value(QLatin1String("products")));
        const QJsonValue stamp = cache.value(QLatin1String("at"));
        if (stamp.isString()) {
          const QDateTime t = QDateTime::fromString(stamp.toString(), Qt::ISODateWithMs);
          if (t.isValid())
            at = t;
        }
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
  // The text is made now, so a later change of scope can't mix two catalogues.
  const QString text = QString::fromUtf8(cacheText(scope_, at_, products_));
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
  const QString barcode = product.barcode();
  if (!barcode.isEmpty())
    codes_.insert(barcode, id);
  index_.update(pos, product);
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
