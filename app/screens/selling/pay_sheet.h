#pragma once

#include "ui/view_question.h"

#include <QCoroTask>

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <variant>

class Cart;

// What the pay sheet hands to the checkout.
struct PayChoice {
  // Split: all four parts as typed; any other mode: {mode: total}.
  QMap<QString, double> payments;
  // Cash mode: the typed cash received, or the total when the field is empty; else the total.
  double received = 0;
  bool noReceipt = false;
};
Q_DECLARE_METATYPE(PayChoice)

namespace pay_sheet {

// The split parts, in the order they are shown.
inline const QStringList kSplitModes = {QStringLiteral("cash"), QStringLiteral("upi"), QStringLiteral("card"),
                                        QStringLiteral("credit")};

// A typed amount: trimmed and read as a decimal number, digits grouped the Indian
// way ("1,00,000") included; none when it does not parse.
std::optional<double> readAmount(const QString& text);
// The message for a typed cash amount that cannot be read; none for an empty field
// (the total counts as received) or a number.
std::optional<QString> cashProblem(const QString& cash);

struct PayInput {
  QString mode;                 // "cash", "upi", "card", "credit" or "split"
  double total = 0;             // whole rupees
  QString cash;                 // the "Cash received" field
  QMap<QString, QString> split; // mode key -> typed part
  bool hasCustomer = false;
  bool noReceipt = false;
};

// The checks of "Complete sale", in order: the choice, or the first failing check's message.
std::variant<PayChoice, QString> check(const PayInput& input);

// The cart's customer after a customer pick: `answer` is none (nothing changes),
// a customer object {"id", ...}; id 0 is the walk-in customer and clears it.
void applyPick(Cart* cart, const QVariant& answer);

}  // namespace pay_sheet

// The pay sheet: total, customer, bill discount, payment mode, change, UPI QR, the
// no-receipt tick, and the checks of "Complete sale". The customer and the bill
// discount go into the cart at once; the rest is the PayChoice.
class PaySheet : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(PaySheetController)
  Q_PROPERTY(Cart* cart READ cart WRITE setCart NOTIFY cartChanged)
  Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY changed)
  Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
  Q_PROPERTY(bool noReceipt READ noReceipt WRITE setNoReceipt NOTIFY changed)
  Q_PROPERTY(QString cashText READ cashText WRITE setCashText NOTIFY changed)
  Q_PROPERTY(QString discountText READ discountText WRITE setDiscountText NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(double total READ total NOTIFY changed)
  Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
  Q_PROPERTY(QString roundOffText READ roundOffText NOTIFY changed)
  Q_PROPERTY(QString customerName READ customerName NOTIFY changed)
  Q_PROPERTY(QString customerLine READ customerLine NOTIFY changed)
  Q_PROPERTY(QString customerAction READ customerAction NOTIFY changed)
  Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY changed)
  Q_PROPERTY(QString changeText READ changeText NOTIFY changed)
  Q_PROPERTY(QString cashError READ cashError NOTIFY changed)
  Q_PROPERTY(bool canPay READ canPay NOTIFY changed)
  Q_PROPERTY(double upiAmount READ upiAmount NOTIFY changed)
  Q_PROPERTY(bool showUpi READ showUpi NOTIFY changed)
  Q_PROPERTY(bool offerNoReceipt READ offerNoReceipt NOTIFY changed)
  Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
  Q_PROPERTY(QVariant choice READ choice NOTIFY chosen)
public:
  explicit PaySheet(QObject* parent = nullptr);

  Cart* cart() const { return cart_; }
  void setCart(Cart* cart);
  // A checkout is under way: "Complete sale" is held off.
  bool busy() const { return busy_; }
  void setBusy(bool busy);

  QString mode() const { return mode_; }
  void setMode(const QString& mode);
  bool noReceipt() const { return noReceipt_; }
  void setNoReceipt(bool on);
  QString cashText() const { return cash_; }
  void setCashText(const QString& text);
  QString discountText() const { return discount_; }
  // Every change sets the cart's bill discount (0 when it does not parse).
  void setDiscountText(const QString& text);
  Q_INVOKABLE QString splitText(const QString& mode) const { return split_.value(mode); }
  Q_INVOKABLE void setSplitText(const QString& mode, const QString& text);
  QString error() const { return error_; }

  double total() const;
  QString totalText() const;
  // "Round off ₹0.40" when the rounding moved the total by 0.005 or more, else "".
  QString roundOffText() const;
  QString customerName() const;
  // "owes ₹120.00 · limit ₹5,000.00"; "" without a customer.
  QString customerLine() const;
  QString customerAction() const;
  bool hasCustomer() const;
  // "Change to give: ₹766.00" in cash mode when the cash received is above the total, else "".
  QString changeText() const;
  // The amount of the scan-to-pay panel: the total in UPI mode, the UPI part in split mode.
  // Cash mode: the message under the cash field while it holds no readable number.
  QString cashError() const;
  // "Complete sale" is offered: no checkout runs and the cash field can be read.
  bool canPay() const;
  double upiAmount() const;
  bool showUpi() const;
  // The tick shows only while the shop-printer switch is on, as it is held right now.
  bool offerNoReceipt() const;
  QString confirmText() const;
  QVariant choice() const;
  const std::optional<PayChoice>& result() const { return result_; }

  // "Complete sale": true when the payment passes its checks (the choice is then set).
  Q_INVOKABLE bool go();
  // The customer row's button: asks the view for a customer pick.
  Q_INVOKABLE void chooseCustomer();
  // The view's answer to pickCustomer(): a customer object, or null/undefined for none.
  Q_INVOKABLE void customerPicked(const QVariant& answer) { pick_.answer(answer); }

Q_SIGNALS:
  void cartChanged();
  void changed();
  void chosen();
  // The view opens the customer pick and answers with customerPicked().
  void pickCustomer();

private:
  QCoro::Task<> runChooseCustomer();
  pay_sheet::PayInput input() const;

  QPointer<Cart> cart_;
  QMetaObject::Connection cartConn_;
  bool busy_ = false;
  QString mode_ = QStringLiteral("cash");
  bool noReceipt_ = false;
  QString cash_;
  QString discount_;
  QMap<QString, QString> split_;
  QString error_;
  std::optional<PayChoice> result_;
  ViewQuestion pick_;
};
