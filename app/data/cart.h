#pragma once

#include "data/cart_line.h"
#include "data/cart_lines_model.h"
#include "data/product.h"
#include "base/json_writer.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The outcome of Cart::add. `tooLarge`: the line or the bill would pass the cart's
// bounds; `locked`: a checkout of this cart is under way.
enum class AddResult { added, expired, nearExpiry, onlyInBackstock, outOfStock, tooLarge, locked };

// The customer of a bill (from the customer search); id 0 marks a walk-in customer.
struct BillCustomer {
  qint64 id = 0;
  QString name;
  QString phone;
  double due = 0;
  double creditLimit = 0;

  static BillCustomer fromJson(const QJsonObject& json);
  // {"id", "name", "phone", "due", "credit_limit"} in that order.
  OrderedJsonObject toJson() const;
};

// The bill being rung up: its lines in the order added (gift lines at the end),
// a discount on the whole bill and the bill's customer. One per run; it keeps
// its lines across sign-out. Every change notifies once; a refusal changes nothing.
class Cart : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("shared by the app")
  Q_PROPERTY(CartLinesModel* lines READ linesModel CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
  Q_PROPERTY(double subtotal READ subtotal NOTIFY changed)
  Q_PROPERTY(double billDiscount READ billDiscount NOTIFY changed)
  Q_PROPERTY(double beforeRound READ beforeRound NOTIFY changed)
  Q_PROPERTY(double grandTotal READ grandTotal NOTIFY changed)
  Q_PROPERTY(double roundOff READ roundOff NOTIFY changed)
  Q_PROPERTY(double mrpSavings READ mrpSavings NOTIFY changed)
  Q_PROPERTY(double tax READ tax NOTIFY changed)
  Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY changed)
  Q_PROPERTY(QString customerName READ customerName NOTIFY changed)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
public:
  using Line = std::shared_ptr<CartLine>;

  // What one bill may hold: at most 10 lakh units in a line, and at most ₹100 crore
  // for a price, an MRP, a line, the bill or its discount. Far above any counter
  // sale, within a DECIMAL(12,2) column, and small enough that every amount stays
  // exact to the paisa in a double: an absurd quantity is refused, never an
  // infinite total that no store or reader can take.
  static constexpr double kMaxQty = 1e6;
  static constexpr double kMaxAmount = 1e9;

  explicit Cart(QObject* parent = nullptr);
  ~Cart() override;

  const QList<Line>& lines() const { return lines_; }
  double billDiscount() const { return billDiscount_; }
  const std::optional<BillCustomer>& customer() const { return customer_; }

  // While a checkout posts the bill, every change is refused (the lines are what the customer pays for).
  bool locked() const { return lockKey_ != 0; }
  // Takes the lock for one checkout: its key, or 0 when another checkout holds it.
  quint64 lock();
  // Releases the lock only for the checkout whose key it is.
  void unlock(quint64 key);

  // Whether a change would keep the line and the bill within the bounds.
  bool qtyFits(const CartLine* line, double qty) const;
  bool priceFits(const CartLine* line, double price) const;
  static bool mrpFits(double mrp);
  bool discountFits(double billDiscount) const;

  // The screens' texts for the refusals above (English; translate with i18n::t).
  static QString lockedText();
  static QString tooLargeText();

  AddResult add(const Product& product, bool confirmed = false);
  // Index of the first non-gift line of the product; -1 when none.
  int indexOfProduct(qint64 id) const;
  void setQty(CartLine* line, double qty);
  void remove(CartLine* line);

  double giftsUsed(const CartLine* line) const;
  bool addGift(CartLine* line, const QJsonObject& scheme, const Product& product);
  bool declineGift(CartLine* line, double value);

  void setCold(CartLine* line, bool on);
  bool setDiscountText(CartLine* line, const QString& text);
  void setMrp(CartLine* line, double value);
  // True when the price was capped at the MRP.
  bool setPrice(CartLine* line, double value);

  void setBillDiscount(double value);
  // None means walk-in.
  void setCustomer(std::optional<BillCustomer> customer);
  void clear();

  double subtotal() const;
  double beforeRound() const;
  double grandTotal() const;
  double roundOff() const;
  double mrpSavings() const;
  double tax() const;
  int count() const;
  bool isEmpty() const { return lines_.isEmpty(); }
  bool hasCustomer() const { return customer_.has_value(); }
  QString customerName() const { return customer_ ? customer_->name : QString(); }

  // Product id -> quantity over all lines, gifts included.
  QMap<qint64, double> soldQty() const;
  // The sale JSON; `payments` maps "cash", "card", "upi", "credit" to amounts.
  OrderedJsonObject payload(const QMap<QString, double>& payments) const;

  CartLinesModel* linesModel() const { return model_; }

Q_SIGNALS:
  void changed();

private:
  int indexOf(const CartLine* line) const;
  // True when the cart, with `trial` in place of `replaced` (or appended when
  // `replaced` is null), stays within the bounds.
  bool fits(const CartLine* replaced, const CartLine& trial) const;
  void trimGifts();
  void removeLine(CartLine* line);

  QList<Line> lines_;
  double billDiscount_ = 0;
  std::optional<BillCustomer> customer_;
  quint64 lockKey_ = 0;
  quint64 lastLockKey_ = 0;
  CartLinesModel* model_;
};
