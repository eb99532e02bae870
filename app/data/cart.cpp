/*
 * Holds the lines of one bill, its discount and its customer, and works out the totals from them
 * on every call. A change is refused while the lock is held, and one aimed at a line also needs
 * that line to be in the cart. Changes that could push the bill past its bounds are checked
 * beforehand, several of them on a copy of the line. Gift lines point to their parent, and
 * trimGifts() brings them back within the parent's quantity after a quantity change or a removal.
 * payload() then writes lines, payments and discount as the sale.
 */
#include "data/cart.h"

#include "base/json_text.h"
#include "data/money.h"

#include <algorithm>
#include <cmath>

BillCustomer BillCustomer::fromJson(const QJsonObject& json) {
  BillCustomer c;
  // A missing or unreadable id becomes 0, the walk-in mark.
  c.id = json_text::whole(json.value(QLatin1String("id"))).value_or(0);
  c.name = json_text::of(json.value(QLatin1String("name")));
  c.phone = json_text::of(json.value(QLatin1String("phone")));
  c.due = money::toD(json.value(QLatin1String("due")));
  c.creditLimit = money::toD(json.value(QLatin1String("credit_limit")));
  return c;
}

OrderedJsonObject BillCustomer::toJson() const {
  OrderedJsonObject o;
  o.add("id", QJsonValue(id));
  o.add("name", name);
  o.add("phone", phone);
  o.add("due", due);
  o.add("credit_limit", creditLimit);
  return o;
}

Cart::Cart(QObject* parent) : QObject(parent) {}

Cart::~Cart() = default;

namespace {

// Both factors can be in range while their product is not: 1,000,000 units at 1,000 just fit, at
// 1,001 they don't.
bool lineFits(const CartLine& l) {
  const double amount = l.qty * l.price;
  return std::isfinite(l.qty) && l.qty <= Cart::kMaxQty && std::isfinite(l.price) &&
         std::abs(l.price) <= Cart::kMaxAmount && Cart::mrpFits(l.mrp) && std::isfinite(amount) &&
         std::abs(amount) <= Cart::kMaxAmount;
}

}  // namespace

QString Cart::lockedText() {
  return QString::fromUtf8(QT_TR_NOOP("Wait — this bill is being sent. The cart can change once it is done."));
}

QString Cart::tooLargeText() {
  return QString::fromUtf8(QT_TR_NOOP("Too large for one bill."));
}

quint64 Cart::lock() {
  if (lockKey_ != 0)
    return 0;
  // Keys count up from 1, so 0 can mean unlocked, and a late unlock() from an earlier checkout
  // does not match the current key.
  lockKey_ = ++lastLockKey_;
  Q_EMIT changed();
  return lockKey_;
}

void Cart::unlock(quint64 key) {
  // An unlocked cart has key 0 too, so without the first test the 0 from a refused lock() would
  // pass and notify for nothing.
  if (key == 0 || key != lockKey_)
    return;
  lockKey_ = 0;
  Q_EMIT changed();
}

// Sums the bill as it would be after the change. With lines of 600 and 300 million, raising the
// second to 500 million gives 1.1 billion and is refused. Gift lines are left out, and the bill
// discount is not taken off first.
bool Cart::fits(const CartLine* replaced, const CartLine& trial) const {
  double sum = 0;
  bool seen = false;
  for (const Line& l : lines_) {
    const bool swap = replaced && l.get() == replaced;
    seen = seen || swap;
    const CartLine& x = swap ? trial : *l;
    if (x.isFree)
      continue;
    if (!lineFits(x))
      return false;
    sum += x.qty * x.price;
  }
  if (!seen && !trial.isFree) {
    if (!lineFits(trial))
      return false;
    sum += trial.qty * trial.price;
  }
  return std::abs(sum) <= kMaxAmount;
}

bool Cart::qtyFits(const CartLine* line, double qty) const {
  // Membership is tested before the line is read, so null or a line no longer in the cart ends
  // here.
  if (indexOf(line) < 0 || !std::isfinite(qty))
    return false;
  if (qty <= 0)
    return true;  // removes the line
  CartLine trial = *line;
  trial.qty = qty;
  // The new quantity can reach another price tier or rule, so the bounds are tested with the price
  // it would bring.
  trial.applyRules();
  return fits(line, trial);
}

bool Cart::priceFits(const CartLine* line, double price) const {
  if (indexOf(line) < 0 || !std::isfinite(price))
    return false;
  CartLine trial = *line;
  // Applies the same cap as setPrice(): with an MRP of 100, a price of 120 is tested as 100.
  trial.price = line->mrp > 0 && price > line->mrp ? money::round2(line->mrp) : money::round2(price);
  return fits(line, trial);
}

bool Cart::mrpFits(double mrp) {
  return std::isfinite(mrp) && std::abs(mrp) <= kMaxAmount;
}

bool Cart::discountFits(double billDiscount) const {
  // There is no lower bound here; setBillDiscount() turns a negative value into 0.
  return std::isfinite(billDiscount) && billDiscount <= kMaxAmount;
}

// Compares addresses only and never reads through the pointer it is given.
int Cart::indexOf(const CartLine* line) const {
  for (int i = 0; i < lines_.size(); ++i)
    if (lines_[i].get() == line)
      return i;
  return -1;
}

int Cart::indexOfProduct(qint64 id) const {
  for (int i = 0; i < lines_.size(); ++i)
    if (!lines_[i]->isFree && lines_[i]->product.id() == id)
      return i;
  return -1;
}

AddResult Cart::add(const Product& product, bool confirmed) {
  if (locked())
    return AddResult::locked;
  if (product.stock() <= 0)
    return product.backstock() > 0 ? AddResult::onlyInBackstock : AddResult::outOfStock;
  const std::optional<QString> expiry = product.expiryStatus();
  if (expiry == QLatin1String("expired"))
    return AddResult::expired;
  const int at = indexOfProduct(product.id());
  // Confirmation is needed only for the product's first line; further units of a line already in
  // the cart are added without asking. An expired product is refused even when confirmed.
  if (at < 0 && expiry == QLatin1String("near_expiry") && !confirmed)
    return AddResult::nearExpiry;
  if (at < 0) {
    auto line = std::make_shared<CartLine>(product);
    line->applyRules();
    if (!fits(nullptr, *line))
      return AddResult::tooLarge;
    lines_.append(std::move(line));
  } else {
    // The unit is added on a copy, so a refusal leaves the line as it was. The result is copied
    // into the same object, which keeps pointers from gift lines valid.
    CartLine trial = *lines_[at];
    trial.qty += 1;
    trial.applyRules();
    if (!fits(lines_[at].get(), trial))
      return AddResult::tooLarge;
    *lines_[at] = trial;
  }
  Q_EMIT changed();
  return AddResult::added;
}

void Cart::setQty(CartLine* line, double qty) {
  if (locked() || !qtyFits(line, qty))
    return;
  if (qty <= 0) {
    // remove() trims the gifts and notifies itself, so returning here avoids a second signal.
    remove(line);
    return;
  }
  line->qty = qty;
  line->applyRules();
  trimGifts();
  Q_EMIT changed();
}

void Cart::removeLine(CartLine* line) {
  // Gifts go together with their parent; one left behind would have no parent index in payload().
  lines_.removeIf([line](const Line& l) { return l.get() == line || (l->isFree && l->giftOf.get() == line); });
}

void Cart::remove(CartLine* line) {
  if (locked() || indexOf(line) < 0)
    return;
  removeLine(line);
  trimGifts();
  Q_EMIT changed();
}

double Cart::giftsUsed(const CartLine* line) const {
  if (!line)
    return 0;
  // A declined gift uses up the allowance like a given one: with quantity 3, one declined and one
  // gift unit, one more is allowed.
  double used = line->giftsDeclined;
  for (const Line& l : lines_)
    if (l->isFree && l->giftOf.get() == line)
      used += l->qty;
  return used;
}

bool Cart::addGift(CartLine* line, const QJsonObject& scheme, const Product& product) {
  const int at = indexOf(line);
  if (locked() || at < 0 || line->isFree || giftsUsed(line) >= line->qty)
    return false;
  // The gift shares ownership of its parent, and that pointer is what ties the two together later.
  lines_.append(CartLine::gift(product, lines_[at], scheme));
  Q_EMIT changed();
  return true;
}

bool Cart::declineGift(CartLine* line, double value) {
  if (locked() || indexOf(line) < 0 || line->isFree || !std::isfinite(value) || !(value > 0) ||
      giftsUsed(line) >= line->qty || !discountFits(money::round2(billDiscount_ + value)))
    return false;
  // The gift's value becomes money off the bill: a discount of 10 and a gift worth 24.50 give
  // 34.50.
  billDiscount_ = money::round2(billDiscount_ + value);
  line->giftsDeclined += 1;
  Q_EMIT changed();
  return true;
}

// Loops over a copy of the list, since removing gifts changes lines_ on the way.
void Cart::trimGifts() {
  // Declined gifts are never taken back: their money stays off the bill.
  for (const Line& parent : QList<Line>(lines_)) {
    if (parent->isFree)
      continue;
    // The newest gift goes first. If a parent with one declined gift and two single-unit gifts
    // drops from 3 to 1, both gift lines are removed.
    while (giftsUsed(parent.get()) > parent->qty) {
      qsizetype last = -1;
      for (qsizetype i = lines_.size() - 1; i >= 0; --i) {
        if (lines_[i]->isFree && lines_[i]->giftOf == parent) {
          last = i;
          break;
        }
      }
      // Only declined gifts are left over the limit; without this stop the loop would never end.
      if (last < 0)
        break;
      lines_.removeAt(last);
    }
  }
}

void Cart::setCold(CartLine* line, bool on) {
  if (locked() || indexOf(line) < 0)
    return;
  CartLine trial = *line;
  trial.isCold = on;
  // A price set by hand stays, and only the flag changes. Otherwise the charge is worked out from
  // the base price, so switching on and off does not add it up: 40 at 5% gives 42, then 40 again.
  if (!trial.manual) {
    const double pct = trial.product.coolingPct();
    trial.price = on && pct > 0 ? money::round2(trial.basePrice * (1 + pct / 100)) : trial.basePrice;
  }
  if (!fits(line, trial))
    return;
  *line = trial;
  Q_EMIT changed();
}

bool Cart::setDiscountText(CartLine* line, const QString& text) {
  if (locked() || indexOf(line) < 0 || line->isFree || !(line->mrp > 0))
    return false;
  QString s = text.trimmed();
  // Currency sign, minus and spaces are dropped, so "-₹ 10" reads as "10".
  s.remove(QString::fromUtf8("₹"));
  s.remove(QLatin1Char('-'));
  s.removeIf([](QChar c) { return c.isSpace(); });
  double discount = 0;
  if (s.endsWith(QLatin1Char('%'))) {
    // With an MRP of 250, "10%" takes off 25 and the price becomes 225. A percentage that can't be
    // read counts as 0, while an unreadable amount is refused; empty text puts the price back to
    // the MRP.
    discount = line->mrp * money::parseDecimal(s.chopped(1)).value_or(0) / 100;
  } else if (!s.isEmpty()) {
    const std::optional<double> amount = money::parseDecimal(s);
    if (!amount)
      return false;
    discount = *amount;
  }
  if (!std::isfinite(discount) || discount < 0)
    return false;
  discount = std::min(discount, line->mrp);
  line->price = money::round2(line->mrp - discount);
  line->ruleDiscount = 0;
  // Keeps applyRules() from replacing this price when the quantity changes later.
  line->manual = true;
  Q_EMIT changed();
  return true;
}

void Cart::setMrp(CartLine* line, double value) {
  if (locked() || indexOf(line) < 0 || line->isFree || !mrpFits(value) || value < 0)
    return;
  line->mrp = money::round2(value);
  // The price may not stay above a lowered MRP: at a price of 90, an MRP of 80 brings it to 80. An
  // MRP of 0 sets no cap.
  if (line->mrp > 0 && line->mrp < line->price) {
    line->price = line->mrp;
    line->ruleDiscount = 0;
    line->manual = true;
  }
  Q_EMIT changed();
}

bool Cart::setPrice(CartLine* line, double value) {
  // The negative test is needed here because priceFits() bounds only the size of the price.
  if (locked() || indexOf(line) < 0 || line->isFree || value < 0 || !priceFits(line, value))
    return false;
  bool capped = false;
  if (line->mrp > 0 && value > line->mrp) {
    line->price = money::round2(line->mrp);
    capped = true;
  } else {
    line->price = money::round2(value);
  }
  line->ruleDiscount = 0;
  line->manual = true;
  Q_EMIT changed();
  return capped;
}

void Cart::setBillDiscount(double value) {
  if (locked() || !discountFits(value))
    return;
  billDiscount_ = std::max(money::round2(value), 0.0);
  Q_EMIT changed();
}

void Cart::setCustomer(std::optional<BillCustomer> customer) {
  if (locked())
    return;
  customer_ = std::move(customer);
  Q_EMIT changed();
}

void Cart::clear() {
  if (locked())
    return;
  lines_.clear();
  billDiscount_ = 0;
  customer_.reset();
  Q_EMIT changed();
}

double Cart::subtotal() const {
  double sum = 0;
  for (const Line& l : lines_)
    if (!l->isFree)
      sum += l->qty * l->price;
  return sum;
}

double Cart::beforeRound() const {
  // A discount larger than the subtotal gives 0, not a negative bill.
  return std::max(subtotal() - billDiscount_, 0.0);
}

double Cart::grandTotal() const {
  return std::round(beforeRound());  // halves away from zero
}

double Cart::roundOff() const {
  // Negative when the total was rounded down: 99.40 gives -0.40, and 99.50 gives 0.50.
  return grandTotal() - beforeRound();
}

double Cart::mrpSavings() const {
  double sum = 0;
  for (const Line& l : lines_)
    if (!l->isFree && l->mrp > l->price)
      sum += (l->mrp - l->price) * l->qty;
  return sum;
}

double Cart::tax() const {
  double sum = 0;
  for (const Line& l : lines_) {
    if (l->isFree)
      continue;
    const double rate = l->taxRate();
    // Prices include the tax, so it is taken out of the amount: 118 at 18% holds 18. The test
    // avoids dividing by zero at a rate of -100.
    if (rate + 100 != 0)
      sum += l->qty * l->price * rate / (rate + 100);
  }
  return sum;
}

int Cart::count() const {
  return int(std::count_if(lines_.begin(), lines_.end(), [](const Line& l) { return !l->isFree; }));
}

QMap<qint64, double> Cart::soldQty() const {
  QMap<qint64, double> sold;
  for (const Line& l : lines_)
    sold[l->product.id()] += l->qty;
  return sold;
}

OrderedJsonObject Cart::payload(const QMap<QString, double>& payments) const {
  // Items follow lines_ one for one, gifts included, because a gift names its parent by position
  // in this list.
  OrderedJsonArray items;
  for (const Line& l : lines_)
    items.append(l->toPayload(l->isFree ? indexOf(l->giftOf.get()) : -1));

  OrderedJsonObject pay;
  // All four modes are written in this order, with 0 for one that is missing or not finite; other
  // keys in the map are ignored.
  for (const char* mode : {"cash", "card", "upi", "credit"}) {
    const double amount = payments.value(QLatin1String(mode), 0);
    pay.add(mode, json_writer::decimal(std::isfinite(amount) ? money::round2(amount) : 0.0));
  }

  OrderedJsonObject sale;
  sale.add("items", items);
  sale.add("customer_id", customer_ ? QJsonValue(customer_->id) : QJsonValue());
  sale.add("payments", pay);
  sale.add("discount", json_writer::decimal(billDiscount_));
  sale.add("notes", QString());
  sale.add("gift_card_no", QString());
  sale.add("loyalty_points_redeem", 0);
  sale.add("carry_bags", OrderedJsonArray());
  return sale;
}
