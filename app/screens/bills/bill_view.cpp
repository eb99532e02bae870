/*
 * Shows one stored bill or credit note, fetched a single time by its id. load() leaves either the
 * backend's JSON in bill_ or a message in error_, then emits changed(). The getters build their
 * texts from that JSON whenever they are read, so a change of language needs no new fetch, just
 * another changed(). started_ marks that the fetch has begun and from then on fixes the id.
 * Printing and sharing do nothing until a bill is there.
 */
#include "screens/bills/bill_view.h"

#include "api/api.h"
#include "business_app.h"
#include "data/money.h"
#include "data/product.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "screens/bills/bills_screen.h"
#include "screens/printing/print_bill.h"

#include <QJsonArray>

namespace {

const char* const kOffline = QT_TR_NOOP("Could not reach TALVEX — check your internet connection.");

QString billPath(qint64 id) { return QStringLiteral("/api/v1/store/bill/") + QString::number(id); }

// The known payment modes in the receipt's order; JSON objects do not keep the
// order their text had.
const QStringList& payOrder() {
  static const QStringList order{QStringLiteral("cash"), QStringLiteral("upi"), QStringLiteral("card"),
                                 QStringLiteral("credit")};
  return order;
}

}  // namespace

// Made this way the view does not load yet: QML sets billId after construction, and
// componentComplete() starts the fetch once the properties are in place.
BillView::BillView(QObject* parent) : QObject(parent) {
  if (BusinessApp* app = BusinessApp::instance()) {
    session_ = app->session();
    api_ = app->api();
  }
  i18n::retranslates(this, &BillView::changed);
  // printing() reads the print run, so its start and end must be announced as changes of this view
  // too.
  connect(&printRun_, &PrintRun::runningChanged, this, &BillView::changed);
}

BillView::BillView(qint64 id, BusinessApp* app, QObject* parent) : QObject(parent), id_(id) {
  if (app) {
    session_ = app->session();
    api_ = app->api();
  }
  i18n::retranslates(this, &BillView::changed);
  connect(&printRun_, &PrintRun::runningChanged, this, &BillView::changed);
  // Set before load() so that neither a later setBillId() nor componentComplete() can change the
  // id or fetch a second time.
  started_ = true;
  auto run = load();  // runs on by itself
}

void BillView::componentComplete() {
  if (started_)
    return;
  started_ = true;
  auto run = load();  // runs on by itself
}

void BillView::setBillId(qint64 id) {
  if (started_ || id == id_)
    return;  // a view shows the bill it was made with
  id_ = id;
  Q_EMIT changed();
}

QCoro::Task<> BillView::load() {
  // The view may be destroyed while the request is under way. The API pointer and the path are
  // taken beforehand, and after the co_await members are touched only once self is found alive.
  QPointer<BillView> self(this);
  Api* api = api_;
  const QString path = billPath(id_);
  std::optional<QJsonObject> bill;
  // The offline text is the default outcome. It stays for an answer without a "bill" object and
  // for any exception other than ApiException, whose own message replaces it.
  QString failure = i18n::t(kOffline);
  try {
    if (!api)
      throw NoAnswer(QString::fromUtf8("no backend"));
    const QJsonObject answer = co_await api->get(path);
    const QJsonValue b = answer.value(QLatin1String("bill"));
    if (b.isObject())
      bill = b.toObject();
  } catch (const ApiException& e) {
    failure = i18n::t(e.message);
  } catch (...) {
  }
  if (!self)
    co_return;
  if (bill)
    bill_ = std::move(bill);
  else
    error_ = failure;
  Q_EMIT changed();
}

// Gives a null value before the bill is loaded, so the getters can run at any time and come out
// empty or false.
QJsonValue BillView::field(const char* key) const {
  return bill_ ? bill_->value(QLatin1String(key)) : QJsonValue();
}

QString BillView::title() const { return bill_ ? billNo() : i18n::t("Bill"); }

QString BillView::billNo() const { return Product::asText(field("bill_no")); }

// Only a JSON true counts; a missing field, a number or a text leaves the bill an ordinary sale.
bool BillView::isReturn() const { return field("is_return") == QJsonValue(true); }

QString BillView::creditTitle() const {
  if (!isReturn())
    return QString();
  return i18n::t("Credit note — return of bill") + QLatin1Char(' ') + Product::asText(field("original_bill_no"));
}

QString BillView::reasonLine() const {
  const QJsonValue reason = field("reason");
  if (!isReturn() || !reason.isString() || reason.toString().isEmpty())
    return QString();
  // The reason is shown as the backend sent it.
  return i18n::t("Reason") + QStringLiteral(": ") + reason.toString();
}

bool BillView::hasCustomer() const { return field("customer").isObject(); }

QString BillView::customerName() const {
  return Product::asText(field("customer").toObject().value(QLatin1String("name")));
}

QString BillView::metaLine() const {
  const QJsonValue at = field("at");
  return bills_screen::hm(at.isString() ? std::optional<QString>(at.toString()) : std::nullopt) +
         QStringLiteral(" · ") + Product::asText(field("cashier"));
}

QVariantList BillView::lines() const {
  QVariantList out;
  for (const QJsonValue& v : field("lines").toArray()) {
    const QJsonObject line = v.toObject();
    const bool free = line.value(QLatin1String("free")) == QJsonValue(true);
    const QString name = Product::asText(line.value(QLatin1String("name")));
    QVariantMap row;
    row.insert(QStringLiteral("title"), free ? QStringLiteral("🎁 ") + name : name);
    row.insert(QStringLiteral("subtitle"), money::qtyText(money::toD(line.value(QLatin1String("qty")))) +
                                               QStringLiteral(" × ") +
                                               money::money(money::toD(line.value(QLatin1String("price")))));
    // The backend's own line total, not quantity times price worked out here.
    row.insert(QStringLiteral("totalText"), money::money(money::toD(line.value(QLatin1String("total")))));
    row.insert(QStringLiteral("free"), free);
    out.append(row);
  }
  return out;
}

QVariantMap BillView::kv(const QString& label, const QString& value, bool big) {
  QVariantMap row;
  row.insert(QStringLiteral("label"), label);
  row.insert(QStringLiteral("value"), value);
  row.insert(QStringLiteral("big"), big);
  return row;
}

QString BillView::payLabel(const QString& mode) {
  if (mode == QLatin1String("cash"))
    return i18n::t("Cash");
  if (mode == QLatin1String("upi"))
    return QStringLiteral("UPI");
  if (mode == QLatin1String("card"))
    return i18n::t("Card");
  if (mode == QLatin1String("credit"))
    return i18n::t("Credit (udhaar)");
  // A mode without a label here is shown under its raw key, so a new payment mode still appears on
  // the bill.
  return mode;
}

QVariantList BillView::rows() const {
  QVariantList out;
  if (!bill_)
    return out;
  const double discount = money::toD(field("discount"));
  if (discount > 0)
    out.append(kv(i18n::t("Discount"), QStringLiteral("-") + money::money(discount)));
  out.append(kv(i18n::t("incl. GST"), money::money(money::toD(field("tax")))));
  out.append(kv(isReturn() ? i18n::t("Refund") : i18n::t("Total"), money::money(money::toD(field("total"))), true));

  // Known modes come first in payOrder()'s order, the rest after them in key order, and amounts
  // not above zero are left out. With {"card": 100, "cash": 50, "upi": 0, "wallet": 20} the modes
  // are cash, upi, card, wallet, and the rows are cash 50, card 100, wallet 20.
  const QJsonObject pay = field("pay").toObject();
  QStringList modes;
  for (const QString& mode : payOrder())
    if (pay.contains(mode))
      modes << mode;
  for (const QString& mode : pay.keys())
    if (!payOrder().contains(mode))
      modes << mode;
  for (const QString& mode : modes) {
    const double amount = money::toD(pay.value(mode));
    if (amount > 0)
      out.append(kv(payLabel(mode), money::money(amount)));
  }
  return out;
}

QJsonObject BillView::shop() const { return session_ ? session_->business() : QJsonObject(); }

void BillView::printReceipt() {
  if (!bill_)
    return;
  // The job holds its own copies of the bill and the shop details, so it does not read them from
  // the view while it runs.
  printRun_.start([bill = *bill_, shop = shop()] { return print_bill::printBill(print_bill::Snack(), bill, shop); });
}

void BillView::printAtShop() {
  if (!bill_)
    return;
  // The id inside the loaded bill is preferred; the requested one serves when that field is no
  // whole number.
  auto run = print_bill::printAtShop(print_bill::Snack(), Product::asWhole(field("id")).value_or(id_));
}

void BillView::shareReceipt() {
  if (!bill_)
    return;
  auto run = print_bill::shareBill(print_bill::Snack(), *bill_, shop());
}

QString BillView::returnPage() const { return bills_screen::returnScreenFile(QStringLiteral("ReturnScreen")); }
