/*
 * Mirrors the cart's lines as list rows. rows_ is the model's own copy of the line list, and
 * follow() brings it level after each cart change, so the view's row numbers match rows_ and not
 * necessarily the cart at that instant. Row texts are read from the shared line objects on demand.
 */
#include "till_lines.h"

#include "data/money.h"
#include "i18n/i18n.h"

TillLines::TillLines(Cart* cart, QObject* parent) : KeyedListModel(parent), cart_(cart) {
  if (cart) {
    // Taken over directly, since no view can be attached yet and no insert signals are needed.
    rows_ = cart->lines();
    connect(cart, &Cart::changed, this, &TillLines::follow);
  }
}

int TillLines::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

// Gives null for a row out of range, which callers use as their only range check.
Cart::Line TillLines::lineAt(int row) const {
  return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

void TillLines::follow() {
  // A line's texts follow the others (the gifts it earned), so every kept row is redrawn.
  applyKeyed(rows_, cart_ ? cart_->lines() : QList<Cart::Line>(), [](const Cart::Line& l) { return l.get(); },
             [](const Cart::Line&, const Cart::Line&) { return false; });
}

QVariant TillLines::data(const QModelIndex& index, int role) const {
  const Cart::Line line = lineAt(index.row());
  if (!line || !index.isValid())
    return QVariant();
  switch (role) {
  case ProductIdRole: return QVariant::fromValue(line->product.id());
  case NameRole: return line->isFree ? QStringLiteral("🎁 ") + line->product.name() : line->product.name();
  case IsFreeRole: return line->isFree;
  case PriceTextRole: return money::money(line->price);
  case MrpTextRole: return line->mrp > line->price ? money::money(line->mrp) : QString();
  case ColdRole: return line->isCold;
  case BelowCostRole: return line->belowCost();
  case GiftsTextRole:
    if (line->isFree || line->product.schemes().isEmpty() || !cart_)
      return QString();
    return QStringLiteral("🎁 ") + money::qtyText(cart_->giftsUsed(line.get())) + QLatin1Char('/') +
           money::qtyText(line->qty);
  case QtyTextRole: return money::qtyText(line->qty);
  // A gift line amounts to 0 even though its price text still shows the line's price.
  case AmountTextRole: return money::money(line->isFree ? 0.0 : line->qty * line->price);
  default: return QVariant();
  }
}

QHash<int, QByteArray> TillLines::roleNames() const {
  return {{ProductIdRole, "productId"}, {NameRole, "name"},           {IsFreeRole, "isFree"},
          {PriceTextRole, "priceText"}, {MrpTextRole, "mrpText"},     {ColdRole, "cold"},
          {BelowCostRole, "belowCost"}, {GiftsTextRole, "giftsText"}, {QtyTextRole, "qtyText"},
          {AmountTextRole, "amountText"}};
}
