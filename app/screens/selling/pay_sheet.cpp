/*
 * Works out what a sale is paid with and lets it through only when the amounts hold up. The
 * setters keep raw typed text and emit changed(); the getters read that text and the cart afresh,
 * so no computed amount is stored that could go stale. go() packs the fields into a PayInput, and
 * check() turns it into a PayChoice or one message without touching the cart. The customer pick
 * runs apart from this, as a coroutine that waits for the view.
 */
#include "pay_sheet.h"

#include "business_app.h"
#include "data/cart.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "utils/printer_settings.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace pay_sheet {

std::optional<double> readAmount(const QString& text) {
  QString s = text.trimmed();
  // Digits grouped the Indian way ("2,000", "1,00,000") read as the number they show.
  static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,2}(,\\d\\d)*,\\d{3}(\\.\\d*)?$"));
  // Commas are dropped only when the whole text is grouped properly: "1,00,000" becomes 100000,
  // while "12,50" keeps its comma because the last group needs three digits. Removing commas
  // blindly would turn that slip into 1250.
  if (grouped.match(s).hasMatch())
    s.remove(QLatin1Char(','));
  return money::parseDecimal(s);
}

std::optional<QString> cashProblem(const QString& cash) {
  if (cash.trimmed().isEmpty() || readAmount(cash))
    return std::nullopt;
  return i18n::t("Enter the cash received as a number.");
}

std::variant<PayChoice, QString> check(const PayInput& in) {
  PayChoice choice;
  choice.noReceipt = in.noReceipt;
  const double total = in.total;
  if (in.mode == QLatin1String("split")) {
    double sum = 0;
    for (const QString& mode : kSplitModes) {
      const double part = readAmount(in.split.value(mode)).value_or(0);
      // An empty or unreadable part has become 0 by now. Negative parts are refused because the
      // sum alone would not catch them: 600 and -100 add up to a bill of 500.
      if (part < 0)
        return i18n::t("A part of a split payment cannot be below zero.");
      choice.payments.insert(mode, part);
      sum += part;
    }
    // Half a rupee of slack: for a bill of 500, parts of 300 and 199.50 pass, and 300 and 199.40
    // do not. The parts are passed on as typed, not adjusted to the total.
    if (std::abs(sum - total) > 0.5)
      return i18n::t("The parts add up to") + QLatin1Char(' ') + money::money(sum) + QStringLiteral(" — ") +
             i18n::t("the bill is") + QLatin1Char(' ') + money::money(total);
  } else {
    choice.payments.insert(in.mode, total);
  }
  // A missing key reads as 0, so this one test covers both credit mode and the credit part of a
  // split.
  if (choice.payments.value(QStringLiteral("credit")) > 0 && !in.hasCustomer)
    return i18n::t("Choose the customer for a credit (udhaar) sale — a walk-in sale cannot be on credit.");
  const bool cash = in.mode == QLatin1String("cash");
  if (cash) {
    // Cash that cannot be read is never taken as paid in full.
    if (auto problem = cashProblem(in.cash))
      return *problem;
  }
  // Unreadable cash has already returned above, so the fallback to the total is reached only by an
  // empty field. The cash part of a split does not count here; its received amount is the total.
  choice.received = cash ? readAmount(in.cash).value_or(total) : total;
  // The 0.001 absorbs floating-point error only; 499.99 for a bill of 500 is still refused.
  if (cash && choice.received + 0.001 < total)
    return i18n::t("The cash received is less than the bill.");
  return choice;
}

void applyPick(Cart* cart, const QVariant& answer) {
  if (!cart || !answer.isValid() || answer.isNull())
    return;
  const QJsonObject json = QJsonObject::fromVariantMap(answer.toMap());
  // An answer that is not a map converts to an empty object. It must stop here, before the id test
  // that can clear the customer.
  if (json.isEmpty())
    return;
  const BillCustomer customer = BillCustomer::fromJson(json);
  if (customer.id == 0)
    cart->setCustomer(std::nullopt);
  else
    cart->setCustomer(customer);
}

}  // namespace pay_sheet

PaySheet::PaySheet(QObject* parent) : QObject(parent) {
  // Texts are composed on reading, so a language switch only has to make the view read them again.
  // The printer settings are followed because offerNoReceipt() depends on them.
  i18n::retranslates(this, &PaySheet::changed);
  connect(&printer::settings(), &PrinterSettings::changed, this, &PaySheet::changed);
  if (auto* app = BusinessApp::instance())
    setCart(app->cart());
}

// Moves the sheet to another cart. The old connection is cut first, so a cart no longer shown
// cannot trigger updates. The discount field is filled directly and not through setDiscountText(),
// which would write the rounded text back into the cart.
void PaySheet::setCart(Cart* cart) {
  if (cart == cart_)
    return;
  QObject::disconnect(cartConn_);
  cart_ = cart;
  discount_.clear();
  if (cart) {
    cartConn_ = connect(cart, &Cart::changed, this, &PaySheet::changed);
    if (cart->billDiscount() > 0)
      discount_ = QString::number(cart->billDiscount(), 'f', 2);
  }
  Q_EMIT cartChanged();
  Q_EMIT changed();
}

void PaySheet::setBusy(bool busy) {
  if (busy == busy_)
    return;
  busy_ = busy;
  Q_EMIT changed();
}

// Unknown modes are ignored, so mode_ stays one of the four split parts or "split". The error is
// dropped because it may concern the mode just left.
void PaySheet::setMode(const QString& mode) {
  if (mode != QLatin1String("split") && !pay_sheet::kSplitModes.contains(mode))
    return;
  mode_ = mode;
  error_.clear();
  Q_EMIT changed();
}

void PaySheet::setNoReceipt(bool on) {
  if (on == noReceipt_)
    return;
  noReceipt_ = on;
  Q_EMIT changed();
}

void PaySheet::setCashText(const QString& text) {
  if (text == cash_)
    return;
  cash_ = text;
  Q_EMIT changed();
}

void PaySheet::setDiscountText(const QString& text) {
  if (text == discount_)
    return;
  // Stored before the cart is told, because a change signal from the cart makes the view read
  // discountText() again.
  discount_ = text;
  if (cart_)
    cart_->setBillDiscount(pay_sheet::readAmount(text).value_or(0));
  Q_EMIT changed();
}

void PaySheet::setSplitText(const QString& mode, const QString& text) {
  if (!pay_sheet::kSplitModes.contains(mode) || split_.value(mode) == text)
    return;
  split_.insert(mode, text);
  Q_EMIT changed();
}

double PaySheet::total() const {
  return cart_ ? cart_->grandTotal() : 0;
}

QString PaySheet::totalText() const {
  return money::money(total());
}

QString PaySheet::roundOffText() const {
  if (!cart_ || std::abs(cart_->roundOff()) < 0.005)
    return QString();
  return i18n::t("Round off") + QLatin1Char(' ') + money::money(cart_->roundOff());
}

bool PaySheet::hasCustomer() const {
  return cart_ && cart_->customer().has_value();
}

QString PaySheet::customerName() const {
  return hasCustomer() ? cart_->customer()->name : i18n::t("Walk-in customer");
}

QString PaySheet::customerLine() const {
  if (!hasCustomer())
    return QString();
  const BillCustomer& c = *cart_->customer();
  QString line = i18n::t("owes") + QLatin1Char(' ') + money::money(c.due);
  if (c.creditLimit > 0)
    line += QStringLiteral(" · ") + i18n::t("limit") + QLatin1Char(' ') + money::money(c.creditLimit);
  return line;
}

QString PaySheet::customerAction() const {
  return hasCustomer() ? i18n::t("Change") : i18n::t("Choose");
}

QString PaySheet::changeText() const {
  if (mode_ != QLatin1String("cash"))
    return QString();
  const double received = pay_sheet::readAmount(cash_).value_or(0);
  const double t = total();
  // An empty or unreadable field reads as 0 and gives no change. With 1000 received for a bill of
  // 234, the text shows 766.
  if (!(received > t))
    return QString();
  return i18n::t("Change to give") + QStringLiteral(": ") + money::money(received - t);
}

QString PaySheet::cashError() const {
  if (mode_ != QLatin1String("cash"))
    return QString();
  return pay_sheet::cashProblem(cash_).value_or(QString());
}

// Unreadable cash blocks only in cash mode, since cashError() is empty in the others. Too little
// cash or a wrong split does not block here; go() answers those with a message.
bool PaySheet::canPay() const {
  return !busy_ && cashError().isEmpty() && cart_ && !cart_->locked() && !cart_->isEmpty();
}

double PaySheet::upiAmount() const {
  if (mode_ == QLatin1String("split"))
    return pay_sheet::readAmount(split_.value(QStringLiteral("upi"))).value_or(0);
  return total();
}

// The mode has to be tested as well, because upiAmount() returns the total in cash, card and
// credit mode too.
bool PaySheet::showUpi() const {
  return mode_ == QLatin1String("upi") || (mode_ == QLatin1String("split") && upiAmount() > 0);
}

bool PaySheet::offerNoReceipt() const {
  return printer::settings().shopAuto();
}

QString PaySheet::confirmText() const {
  return i18n::t("Complete sale") + QStringLiteral(" · ") + totalText();
}

QVariant PaySheet::choice() const {
  return result_ ? QVariant::fromValue(*result_) : QVariant();
}

pay_sheet::PayInput PaySheet::input() const {
  pay_sheet::PayInput in;
  in.mode = mode_;
  in.total = total();
  in.cash = cash_;
  in.split = split_;
  in.hasCustomer = hasCustomer();
  // The tick counts only while it is offered.
  in.noReceipt = noReceipt_ && offerNoReceipt();
  return in;
}

bool PaySheet::go() {
  // Tested ahead of canPay(), which is also false for a locked cart and would end the call without
  // a message.
  if (cart_ && cart_->locked()) {
    // Another checkout is selling this cart right now.
    error_ = i18n::t(Cart::lockedText());
    Q_EMIT changed();
    return false;
  }
  if (!canPay())
    return false;
  auto checked = pay_sheet::check(input());
  if (auto* message = std::get_if<QString>(&checked)) {
    error_ = *message;
    Q_EMIT changed();
    return false;
  }
  // Set before chosen() is emitted, since that signal tells the view to read choice().
  result_ = std::get<PayChoice>(checked);
  Q_EMIT chosen();
  return true;
}

void PaySheet::chooseCustomer() {
  // The task is not awaited: the coroutine runs at once up to its first wait and finishes later by
  // itself.
  runChooseCustomer();
}

QCoro::Task<> PaySheet::runChooseCustomer() {
  QPointer<PaySheet> self(this);
  // The question is opened before the signal goes out, so a view that answers within its handler
  // finds it waiting.
  auto asked = pick_.ask();
  Q_EMIT pickCustomer();
  const std::optional<QVariant> answer = co_await std::move(asked);
  // The sheet may be destroyed during the wait, so self is tested before the member cart_ is
  // touched.
  if (!self || !answer)
    co_return;
  pay_sheet::applyPick(cart_, *answer);
}
