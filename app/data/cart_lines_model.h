#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

class Cart;

// The cart's lines for QML lists, one row per line in cart order; reset on every
// change of the cart.
class CartLinesModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the lines of App.cart")
public:
  enum Role {
    NameRole = Qt::UserRole + 1,
    ProductIdRole,
    QtyRole,
    QtyTextRole,
    PriceRole,
    MrpRole,
    RuleDiscountRole,
    BasePriceRole,
    AmountRole,
    IsFreeRole,
    IsColdRole,
    ManualRole,
    BelowCostRole,
    ParentIndexRole,
  };

  explicit CartLinesModel(Cart* cart);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

private:
  Cart* cart_;
  int rows_ = 0;
};
