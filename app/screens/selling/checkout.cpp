#include "checkout.h"

#include "bill_done_screen.h"
#include "data/bill_queue.h"
#include "data/cart.h"
#include "data/catalog.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "till_screen.h"
#include "utils/printer_settings.h"
#include "utils/receipt.h"

namespace checkout {

Sale prepare(const Cart& cart, const PayChoice& choice, bool shopPrint) {
  Sale sale;
  sale.payload = cart.payload(choice.payments);
  sale.shopPrint = shopPrint;
  if (shopPrint)
    sale.payload.add("print_at_shop", QJsonValue(true));
  sale.total = cart.grandTotal();
  sale.sold = cart.soldQty();
  for (const Cart::Line& line : cart.lines()) {
    QJsonObject name;
    name.insert(QStringLiteral("name"), line->product.name());
    sale.names.insert(QString::number(line->product.id()), name);
  }
  if (cart.customer())
    sale.customer = cart.customer()->toJson().toObject();
  sale.tax = cart.tax();
  sale.savings = cart.mrpSavings() + cart.billDiscount();
  return sale;
}

double changeOf(double received, double total) {
  return received > total ? received - total : 0;
}

namespace {

QMap<qint64, double> negated(QMap<qint64, double> sold) {
  for (auto it = sold.begin(); it != sold.end(); ++it)
    it.value() = -it.value();
  return sold;
}

QString refusedTitle() {
  return i18n::t("The store did not accept this bill");
}

// Holds the cart still from the pay step until the bill's outcome is known, so no
// line can be added, changed or dropped between what is billed and what is cleared.
// Only the checkout that took the lock releases it.
class CartLock {
public:
  explicit CartLock(Cart* cart) : cart_(cart), key_(cart->lock()) {}
  ~CartLock() { release(); }
  CartLock(const CartLock&) = delete;
  CartLock& operator=(const CartLock&) = delete;
  // False when another checkout already holds the cart.
  bool taken() const { return key_ != 0; }
  void release() {
    if (cart_ && key_)
      cart_->unlock(key_);
    key_ = 0;
  }

private:
  QPointer<Cart> cart_;
  quint64 key_ = 0;
};

}  // namespace

QCoro::Task<> run(Deps deps, PayChoice choice, QPointer<TillScreen> till) {
  // The shared objects live as long as the app; only the screen may go away.
  CartLock lock(deps.cart);
  // A cart another checkout holds is not sold again; a cart left with no line is no sale.
  if (!lock.taken()) {
    if (till)
      till->showSnack(i18n::t(Cart::lockedText()), TillScreen::kRed);
    co_return;
  }
  if (deps.cart->isEmpty())
    co_return;
  co_await deps.printer->load();
  const bool shopPrint = deps.printer->shopAuto() && !choice.noReceipt;

  std::optional<Sale> sale;
  std::optional<PendingBill> kept;
  try {
    sale = prepare(*deps.cart, choice, shopPrint);
    kept = co_await deps.queue->keep(sale->payload, deps.session->scope(), sale->total);
  } catch (const QueueStoreError&) {
    kept.reset();
  } catch (const json_writer::NotFinite&) {
    kept.reset();  // the cart's bounds keep every amount finite; refuse rather than keep a broken bill
  }
  if (!kept) {
    lock.release();
    // Nothing is posted that is not safe on the device; the cart stays for another try.
    if (till)
      till->showSnack(i18n::t("The bill could not be saved on this phone. Try again."), TillScreen::kRed);
    co_return;
  }
  const PendingBill bill = *kept;
  deps.catalog->applySold(sale->sold);

  SendResult result;
  try {
    result = co_await deps.queue->send(deps.api, bill);
  } catch (...) {
    // An unexpected failure leaves the bill waiting, like no answer.
    result = SendResult();
  }

  if (result.outcome == SendOutcome::refused) {
    co_await deps.queue->drop(bill);
    // The stock goes back only into the catalogue the sale came from.
    if (deps.catalog->scope() == bill.scope)
      deps.catalog->applySold(negated(sale->sold));
    lock.release();  // the cart stays as it was, to be corrected and paid again
    if (!till)
      co_return;
    const QString message = result.message ? i18n::t(*result.message) : QString();
    co_await till->askRefusal(refusedTitle(), message);
    co_return;
  }

  lock.release();
  deps.cart->clear();  // exactly the lines that were billed
  if (!till)
    co_return;
  BillDoneScreen::Values values;
  values.sent = result.outcome == SendOutcome::sent;
  values.bill = values.sent ? result.bill : std::nullopt;
  if (!values.sent)
    values.pending = bill;
  values.provisional = receipt::provisionalBill(sale->payload.toObject(), sale->names, bill.madeAt, sale->customer,
                                                sale->total, sale->tax, sale->savings);
  values.change = changeOf(choice.received, sale->total);
  values.needsSignIn = result.outcome == SendOutcome::signIn;
  values.shopPrint = sale->shopPrint;
  BillDoneScreen* screen = till->openBillDone(new BillDoneScreen(std::move(values), deps.session));
  co_await screen->waitClosed();
}

}  // namespace checkout
