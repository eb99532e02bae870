/*
 * Feeds the cart's lines to QML: every change signal from the cart resets the whole model, and
 * data() reads the live lines, so only the row count is stored here.
 */
#include "data/cart_lines_model.h"

#include "data/cart.h"
#include "data/money.h"

CartLinesModel::CartLinesModel(Cart* cart) : QAbstractListModel(cart), cart_(cart) {
  connect(cart, &Cart::changed, this, [this] {
    beginResetModel();
    // Updated inside the reset, so views never see the count move unannounced; it stays 0 until
    // the cart's first signal.
    rows_ = int(cart_->lines().size());
    endResetModel();
  });
}

int CartLinesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

QVariant CartLinesModel::data(const QModelIndex& index, int role) const {
  // Checked against the live lines, since rows_ may lag behind a cart that has just shrunk.
  if (!index.isValid() || index.row() >= cart_->lines().size())
    return {};
  const CartLine& l = *cart_->lines()[index.row()];
  switch (role) {
  case NameRole: return l.product.name();
  case ProductIdRole: return l.product.id();
  case QtyRole: return l.qty;
  case QtyTextRole: return money::qtyText(l.qty);
  case PriceRole: return l.price;
  case MrpRole: return l.mrp;
  case RuleDiscountRole: return l.ruleDiscount;
  case BasePriceRole: return l.basePrice;
  // Quantity 3 at price 20 gives 60, but a free line gives 0 whatever its price.
  case AmountRole: return l.isFree ? 0.0 : l.qty * l.price;
  case IsFreeRole: return l.isFree;
  case IsColdRole: return l.isCold;
  case ManualRole: return l.manual;
  case BelowCostRole: return l.belowCost();
  case ParentIndexRole: {
    if (!l.isFree)
      return -1;
    // Matches by pointer, not product id; -1 if the parent has left the cart.
    for (int i = 0; i < cart_->lines().size(); ++i)
      if (cart_->lines()[i] == l.giftOf)
        return i;
    return -1;
  }
  default: return {};
  }
}

QHash<int, QByteArray> CartLinesModel::roleNames() const {
  return {{NameRole, "name"},         {ProductIdRole, "productId"},       {QtyRole, "qty"},
          {QtyTextRole, "qtyText"},   {PriceRole, "price"},               {MrpRole, "mrp"},
          {RuleDiscountRole, "ruleDiscount"}, {BasePriceRole, "basePrice"}, {AmountRole, "amount"},
          {IsFreeRole, "isFree"},     {IsColdRole, "isCold"},             {ManualRole, "manual"},
          {BelowCostRole, "belowCost"}, {ParentIndexRole, "parentIndex"}};
}
