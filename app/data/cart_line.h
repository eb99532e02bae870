#pragma once

#include "data/product.h"
#include "base/json_writer.h"

#include <QJsonObject>

#include <memory>

// One line of the bill being rung up: a product, its quantity and the unit price
// charged (GST included), with the pieces of the price that the product's
// quantity prices, sale rules and cooling surcharge produce.
class CartLine {
public:
  explicit CartLine(Product product);
  // A free gift of `parent`'s scheme (one object of the parent's product schemes).
  static std::shared_ptr<CartLine> gift(Product product, std::shared_ptr<CartLine> parent, const QJsonObject& scheme);

  Product product;
  double qty = 1;
  double price = 0;         // unit price charged
  double mrp = 0;
  double ruleDiscount = 0;  // per unit, from the sale rules
  double basePrice = 0;     // the quantity price in force, else the selling price
  double listPrice = 0;     // the selling price
  bool isCold = false;
  bool manual = false;      // set by hand: repricing leaves the line alone
  bool isFree = false;
  std::shared_ptr<CartLine> giftOf;
  int giftsDeclined = 0;

  // Reprices by the quantity prices and sale rules (not a gift or manual line).
  void applyRules();
  // The quantity price for the current quantity: the last matching entry in list order.
  double tierPrice() const;
  bool belowCost() const;
  double taxRate() const;
  // The line's item of the sale JSON; `parentIndex` is used for a gift line only.
  OrderedJsonObject toPayload(int parentIndex) const;
};
