#pragma once

#include "data/cart.h"
#include "ui/rows_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class Catalog;

// The line sheet: edits one ordinary cart line through the cart's setters. Each
// field acts only when submitted; the cart notifies and the sheet follows.
class LineSheet : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(LineSheetController)
  QML_UNCREATABLE("opened by the till")
  Q_PROPERTY(QString qtyText READ qtyText NOTIFY fieldsChanged)
  Q_PROPERTY(QString priceText READ priceText NOTIFY fieldsChanged)
  Q_PROPERTY(QString mrpText READ mrpText NOTIFY fieldsChanged)
  Q_PROPERTY(QString discountText READ discountText NOTIFY discountChanged)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString infoLine READ infoLine NOTIFY changed)
  Q_PROPERTY(QString belowCostText READ belowCostText NOTIFY changed)
  Q_PROPERTY(bool showCold READ showCold NOTIFY changed)
  Q_PROPERTY(bool cold READ cold NOTIFY changed)
  Q_PROPERTY(QString coldLine READ coldLine NOTIFY changed)
  Q_PROPERTY(QString giftsTitle READ giftsTitle NOTIFY changed)
  Q_PROPERTY(RowsModel* schemes READ schemesModel CONSTANT)
  Q_PROPERTY(bool alive READ alive NOTIFY changed)
public:
  LineSheet(Cart* cart, Catalog* catalog, Cart::Line line, QObject* parent = nullptr);

  CartLine* line() const { return line_.get(); }
  // The line is still in the cart.
  bool alive() const;

  QString qtyText() const { return qty_; }
  QString priceText() const { return price_; }
  QString mrpText() const { return mrp_; }
  QString discountText() const { return discount_; }
  QString note() const { return note_; }
  QString name() const;
  // "stock 24 · GST 5% · cost ₹238.50"
  QString infoLine() const;
  // "Selling below cost: ₹200.00 < ₹238.50" while the line sells below cost, else "".
  QString belowCostText() const;
  bool showCold() const;
  bool cold() const;
  // "+5% cooling charge" when the product has a surcharge, else "".
  QString coldLine() const;
  // "🎁 Free gifts 1/2"
  QString giftsTitle() const;
  // [{name}] of the product's schemes, in order.
  QVariantList schemeRows() const;
  RowsModel* schemesModel() { return &schemesModel_; }

  // Rewrites the quantity, price and MRP fields from the line.
  void sync();

  Q_INVOKABLE void submitQty(const QString& text);
  Q_INVOKABLE void submitPrice(const QString& text);
  Q_INVOKABLE void submitMrp(const QString& text);
  Q_INVOKABLE void submitDiscount(const QString& text);
  Q_INVOKABLE void setCold(bool on);
  Q_INVOKABLE void give(int scheme);
  Q_INVOKABLE void moneyOff(int scheme);
  Q_INVOKABLE void remove();
  Q_INVOKABLE void done() { Q_EMIT closeRequested(); }

  // "Money off instead": the amount asked for one gift of `scheme`; none for Cancel, 0 or less.
  QCoro::Task<std::optional<double>> askBuyBack(QJsonObject scheme);

Q_SIGNALS:
  void changed();
  void fieldsChanged();
  void discountChanged();
  // The view closes the sheet.
  void closeRequested();

private:
  QCoro::Task<> runMoneyOff(QJsonObject scheme);
  std::optional<QJsonObject> scheme(int index) const;
  void setNote(const QString& note);
  // Shows why a change is refused (a checkout holds the cart, or it would not fit) and gives true.
  bool refused(bool fits);

  QPointer<Cart> cart_;
  QPointer<Catalog> catalog_;
  Cart::Line line_;
  QString qty_;
  QString price_;
  QString mrp_;
  QString discount_;
  QString note_;

  // The lists on screen, following the screen's changes.
  RowsModel schemesModel_{this, QString()};
};
