#include "data/cart_line.h"

#include "base/json_text.h"
#include "data/cart.h"
#include "data/money.h"

#include <QJsonArray>

#include <algorithm>

namespace {

double num(const QJsonObject& o, const char* key) {
  return money::toD(o.value(QLatin1String(key)));
}

// A rule's discount from a percentage and an amount; a percentage outside 0..100 or
// an amount outside 0..the cart's largest amount makes the rule count for nothing
// (a huge value would make the discount infinite, the product unsellable).
double discountOf(double basePrice, double pct, double amt) {
  if (!(pct >= 0 && pct <= 100) || !(amt >= 0 && amt <= Cart::kMaxAmount))
    return 0;
  return std::max(basePrice * (pct / 100), amt);  // never past the base price: no overflow
}

// The per-unit discount of one sale rule at this quantity and base price.
double ruleDiscountOf(const QJsonObject& rule, double qty, double basePrice) {
  const QString type = json_text::of(rule.value(QLatin1String("type")));
  if (type == QLatin1String("qty_slab")) {
    const QJsonArray slabs = rule.value(QLatin1String("slabs")).toArray();
    for (const QJsonValue& s : slabs) {
      if (!s.isObject())
        continue;
      const QJsonObject slab = s.toObject();
      const QJsonValue max = slab.value(QLatin1String("max_qty"));
      const bool unbounded = max.isNull() || max.isUndefined();
      if (num(slab, "min_qty") <= qty && (unbounded || qty <= money::toD(max)))
        return discountOf(basePrice, num(slab, "disc_pct"), num(slab, "disc_amt"));
    }
    return 0;
  }
  if (type == QLatin1String("flat_pct"))
    return discountOf(basePrice, num(rule, "pct"), num(rule, "amt"));
  return 0;
}

}  // namespace

CartLine::CartLine(Product p) : product(std::move(p)) {
  // The line keeps its own object: it holds no part of a catalogue list that a refresh replaces.
  product.json();
  price = product.sellingPrice();
  mrp = product.mrp();
  basePrice = price;
  listPrice = price;
}

std::shared_ptr<CartLine> CartLine::gift(Product product, std::shared_ptr<CartLine> parent, const QJsonObject& scheme) {
  auto line = std::make_shared<CartLine>(std::move(product));
  line->price = 0;
  line->basePrice = 0;
  line->listPrice = 0;
  line->mrp = money::toD(scheme.value(QLatin1String("free_product_mrp")));
  line->isFree = true;
  line->giftOf = std::move(parent);
  return line;
}

double CartLine::tierPrice() const {
  double tier = listPrice;
  for (const QJsonObject& entry : product.qtyPrices())
    if (num(entry, "min_qty") <= qty)
      tier = num(entry, "price");
  return tier;
}

void CartLine::applyRules() {
  if (isFree || manual)
    return;
  if (!product.qtyPrices().isEmpty()) {
    const double tier = tierPrice();
    if (tier != basePrice) {
      const double pct = product.coolingPct();
      basePrice = tier;
      price = isCold && pct > 0 ? money::round2(tier * (1 + pct / 100)) : tier;
      ruleDiscount = 0;
    }
  }
  const QList<QJsonObject> rules = product.saleRules();
  if (rules.isEmpty())
    return;
  // The best single rule counts; rules do not add up.
  double best = 0;
  for (const QJsonObject& rule : rules)
    best = std::max(best, ruleDiscountOf(rule, qty, basePrice));
  ruleDiscount = money::round2(best);
  price = money::round2(std::max(basePrice - ruleDiscount, 0.0));
}

bool CartLine::belowCost() const {
  const double cost = product.purchasePrice();
  return !isFree && cost > 0 && price < cost;
}

double CartLine::taxRate() const {
  return isFree ? 0 : product.taxRate();
}

OrderedJsonObject CartLine::toPayload(int parentIndex) const {
  OrderedJsonObject item;
  item.add("id", QJsonValue(product.id()));
  // Amounts and quantities go as decimals (1.0, 245.0); the id as a whole number.
  item.add("quantity", json_writer::decimal(qty));
  item.add("selling_price", json_writer::decimal(price));
  item.add("mrp", json_writer::decimal(mrp));
  item.add("discount", json_writer::decimal(ruleDiscount));
  item.add("tax_rate", json_writer::decimal(taxRate()));
  item.add("is_free", isFree);
  item.add("is_cold", isCold);
  item.add("parent_cart_idx", isFree ? QJsonValue(parentIndex) : QJsonValue());
  return item;
}
