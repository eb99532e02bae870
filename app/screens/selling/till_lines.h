#pragma once

#include "data/cart.h"
#include "ui/keyed_list_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The till's rows of the cart lines, keyed by line object: rows keep their
// identity while lines are added or removed around them.
class TillLines : public KeyedListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the lines of the till")
public:
  enum Role {
    ProductIdRole = Qt::UserRole + 1,
    NameRole,      // "🎁 " in front for a gift line
    IsFreeRole,
    PriceTextRole,
    MrpTextRole,   // the MRP to strike through when above the price, else ""
    ColdRole,
    BelowCostRole,
    GiftsTextRole, // "🎁 1/2" when the product has schemes, else ""
    QtyTextRole,
    AmountTextRole,
  };

  explicit TillLines(Cart* cart, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  Cart::Line lineAt(int row) const;

private:
  void follow();

  QPointer<Cart> cart_;
  QList<Cart::Line> rows_;
};
