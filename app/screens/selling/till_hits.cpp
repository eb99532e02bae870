/*
 * Serves the products of the latest search as list rows. setHits() swaps the whole list inside a
 * model reset, and data() builds the price and stock text when a view asks for it, counting each
 * one in composed_.
 */
#include "till_hits.h"

#include "data/money.h"
#include "i18n/i18n.h"

TillHits::TillHits(QObject* parent) : QAbstractListModel(parent) {
  i18n::retranslates(this, &TillHits::retranslate);
}

void TillHits::setHits(QList<Product> hits) {
  const int before = count();
  // Empty to empty is no change; skipping it spares the view a reset while searches keep finding
  // nothing.
  if (hits.isEmpty() && hits_.isEmpty())
    return;
  beginResetModel();
  hits_ = std::move(hits);
  composed_ = 0;
  endResetModel();
  if (count() != before)
    Q_EMIT countChanged();
}

int TillHits::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QString TillHits::detail(const Product& p) {
  return money::money(p.sellingPrice()) + QStringLiteral(" · MRP ") + money::money(p.mrp()) + QStringLiteral(" · ") +
         i18n::t("stock") + QLatin1Char(' ') + money::qtyText(p.stock());
}

QVariant TillHits::data(const QModelIndex& index, int role) const {
  // An index kept from an earlier search may point past the rows of this one.
  if (!index.isValid() || index.model() != this || index.row() >= count())
    return QVariant();
  const Product& p = hits_.at(index.row());
  switch (role) {
  case ProductIdRole: return QVariant::fromValue(p.id());
  case NameRole: return p.name();
  case DetailRole: ++composed_; return detail(p);
  default: return QVariant();
  }
}

QHash<int, QByteArray> TillHits::roleNames() const {
  return {{ProductIdRole, "productId"}, {NameRole, "name"}, {DetailRole, "detail"}};
}

void TillHits::retranslate() {
  // Only the detail text holds translated words, so names are not announced. The guard is needed
  // because an empty list has no first or last index.
  if (!hits_.isEmpty())
    Q_EMIT dataChanged(index(0), index(count() - 1), {DetailRole});
}
