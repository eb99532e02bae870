/*
 * Turns the fixed values of one finished sale into the texts and receipt actions of its page. The
 * sent flag chooses between the sent and the waiting wording, while the presence of the backend's
 * bill decides the number in the title and whether a shop print can be asked for. The receipt
 * actions report back through the snack signal. next() answers the question that waitClosed()
 * awaits, then asks the view to close.
 */
#include "bill_done_screen.h"

#include "data/money.h"
#include "data/product.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "screens/printing/print_bill.h"

#include <QPointer>

BillDoneScreen::BillDoneScreen(Values values, Session* session, QObject* parent)
    : QObject(parent), v_(std::move(values)), session_(session) {
  i18n::retranslates(this, &BillDoneScreen::textsChanged);
  connect(&printRun_, &PrintRun::runningChanged, this, &BillDoneScreen::printingChanged);
}

std::optional<QString> BillDoneScreen::provisionalRef() const {
  // A sent sale gives no reference even when a pending bill was passed in as well.
  if (v_.sent || !v_.pending)
    return std::nullopt;
  return v_.pending->shortRef();
}

QString BillDoneScreen::title() const {
  if (v_.bill)
    return i18n::t("Bill No.") + QLatin1Char(' ') + Product::asText(v_.bill->value(QLatin1String("bill_no")));
  return v_.sent ? i18n::t("Bill sent") : i18n::t("Saved on this phone");
}

QString BillDoneScreen::waitLine() const {
  if (v_.sent)
    return QString();
  return v_.needsSignIn
             ? i18n::t("Sign in again to send it — it is safe on this phone until then.")
             : i18n::t("No internet just now. It is sent by itself when the phone is online, and gets its bill number then.");
}

QString BillDoneScreen::totalText() const {
  return money::money(money::toD(shownBill().value(QLatin1String("total"))));
}

QString BillDoneScreen::changeText() const {
  // The negated test also catches NaN, so only a real positive change gets a line.
  if (!(v_.change > 0))
    return QString();
  return i18n::t("Change to give") + QStringLiteral(": ") + money::money(v_.change);
}

QString BillDoneScreen::printLabel() const {
  return v_.sent ? i18n::t("Print receipt") : i18n::t("Print provisional receipt");
}

QString BillDoneScreen::shopAutoLine() const {
  if (!v_.shopPrint)
    return QString();
  return v_.sent ? i18n::t("Also sent to the shop printer.") : i18n::t("It prints at the shop when it reaches TALVEX.");
}

QJsonObject BillDoneScreen::shop() const {
  return session_ ? session_->business() : QJsonObject();
}

namespace {

print_bill::Snack snackOf(BillDoneScreen* screen) {
  // The returned callback may be called after the page is gone, so it holds a guarded pointer and
  // drops the text in that case.
  QPointer<BillDoneScreen> guard(screen);
  return [guard](const QString& text) {
    if (guard)
      Q_EMIT guard->snack(text);
  };
}

}  // namespace

void BillDoneScreen::print() {
  // The job owns copies of the bill, shop and reference, so it does not depend on the page staying
  // open.
  printRun_.start([snack = snackOf(this), bill = shownBill(), shop = shop(), ref = provisionalRef()] {
    return print_bill::printBill(snack, bill, shop, ref);
  });
}

void BillDoneScreen::printAtShop() {
  if (!v_.bill)
    return;
  print_bill::printAtShop(snackOf(this), Product::asWhole(v_.bill->value(QLatin1String("id"))).value_or(0));
}

void BillDoneScreen::share() {
  print_bill::shareBill(snackOf(this), shownBill(), shop(), provisionalRef());
}

void BillDoneScreen::next() {
  // A second press stops here, so the question is answered and the signal emitted only once.
  if (closing_)
    return;
  closing_ = true;
  closed_.answer(true);
  Q_EMIT closeRequested();
}
