// POST "/api/v1/store/sale": a sale is accepted once per store and "client_uid";
// a repeat gets the first answer again, whatever its body says.
#include "test_backend.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace {

// The "sale" state holds the accepted "sales" and two counters, "next_bill_no" with one number for
// each store and "next_id" shared by the stores. The catalogue is read here and not changed.
const QString kSale = QStringLiteral("sale");
const QString kCatalog = QStringLiteral("catalog");

// A refused sale body gets status 422 with the text that tells the till what to correct.
BackendReply invalid(const QString& what) { return BackendReply::error(422, what); }

bool isWhole(const QJsonValue& v) { return v.isDouble() && std::isfinite(v.toDouble()) && std::trunc(v.toDouble()) == v.toDouble(); }

// Rounds money to two places: 16.666 becomes 1666.6, then 1667, then 16.67.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// The store's record with this id in a fixture of the shape {"stores": {slug: [objects]}}.
std::optional<QJsonObject> recordOf(TestBackend& backend, const QString& fixture, const QString& store, qint64 id) {
  // A missing fixture key or an unknown store reads as an empty object or array, so the loop finds
  // nothing and the result is nullopt rather than an error.
  const QJsonArray records = backend.data(fixture).value(QStringLiteral("stores")).toObject().value(store).toArray();
  for (const QJsonValue& p : records)
    if (p.toObject().value(QStringLiteral("id")).toInteger() == id)
      return p.toObject();
  return std::nullopt;
}

// Both the check and the bill find a product this way, so a product that passed the check is there
// for the bill too.
std::optional<QJsonObject> productOf(TestBackend& backend, const QString& store, qint64 id) {
  return recordOf(backend, kCatalog, store, id);
}

// The first problem of a sale body, or none.
std::optional<QString> problemOf(TestBackend& backend, const QString& store, const QJsonObject& body) {
  // The checks run from top to bottom and the first failure is returned, so later ones may rely on
  // what earlier ones proved.
  const QJsonValue madeAt = body.value(QStringLiteral("made_at"));
  if (!madeAt.isString())
    return QStringLiteral("made_at is required.");
  // Qt reads a time without a zone as Qt::LocalTime, which would depend on the machine's own zone.
  // So "2024-05-01T10:00:00" is refused, while the same text with "Z" or "+05:30" passes.
  const QDateTime at = QDateTime::fromString(madeAt.toString(), Qt::ISODateWithMs);
  if (!at.isValid() || at.timeSpec() == Qt::LocalTime)
    return QStringLiteral("made_at must be an ISO-8601 time with its zone.");

  const QJsonValue items = body.value(QStringLiteral("items"));
  if (!items.isArray() || items.toArray().isEmpty())
    return QStringLiteral("A sale needs at least one item.");
  const QJsonArray list = items.toArray();
  // Messages count items from 0, so "Item 0" is the first line of the cart.
  for (int i = 0; i < list.size(); ++i) {
    if (!list[i].isObject())
      return QStringLiteral("Item %1 is not an object.").arg(i);
    const QJsonObject item = list[i].toObject();
    // This must come before toInteger(), which turns 3.5 or a text into 0 and would make the next
    // message name a wrong product.
    if (!isWhole(item.value(QStringLiteral("id"))))
      return QStringLiteral("Item %1 has no product id.").arg(i);
    const qint64 id = item.value(QStringLiteral("id")).toInteger();
    if (!productOf(backend, store, id))
      return QStringLiteral("Unknown product %1.").arg(id);
    // A missing key is undefined, not a number, so all five must be present, on free lines too.
    // Zero is allowed here; the quantity has its own stricter check below.
    for (const char* key : {"quantity", "selling_price", "mrp", "discount", "tax_rate"}) {
      const QJsonValue v = item.value(QLatin1String(key));
      if (!v.isDouble() || v.toDouble() < 0)
        return QStringLiteral("Item %1: %2 must be a number of 0 or more.").arg(i).arg(QLatin1String(key));
    }
    if (item.value(QStringLiteral("quantity")).toDouble() <= 0)
      return QStringLiteral("Item %1: the quantity must be above 0.").arg(i);
    // Only real booleans pass; 0, 1 or a missing key is refused.
    if (!item.value(QStringLiteral("is_free")).isBool() || !item.value(QStringLiteral("is_cold")).isBool())
      return QStringLiteral("Item %1: is_free and is_cold must be true or false.").arg(i);
    // A missing key is undefined, which isNull() does not accept, so a line without a parent must
    // say null outright.
    const QJsonValue parent = item.value(QStringLiteral("parent_cart_idx"));
    if (!(parent.isNull() || isWhole(parent)))
      return QStringLiteral("Item %1: parent_cart_idx must be a whole number or null.").arg(i);
    if (item.value(QStringLiteral("is_free")).toBool() && !isWhole(parent))
      return QStringLiteral("Item %1: a free gift needs its parent line.").arg(i);
  }

  // Unlike parent_cart_idx, this key may be left out; missing and null both mean a sale without a
  // customer.
  const QJsonValue customer = body.value(QStringLiteral("customer_id"));
  if (!(customer.isNull() || customer.isUndefined() || isWhole(customer)))
    return QStringLiteral("customer_id must be a customer's id or null.");
  if (isWhole(customer) && !recordOf(backend, QStringLiteral("customers"), store, customer.toInteger()))
    return QStringLiteral("Unknown customer %1.").arg(customer.toInteger());
  const QJsonValue payments = body.value(QStringLiteral("payments"));
  if (!payments.isObject())
    return QStringLiteral("payments is required.");
  const QJsonObject pay = payments.toObject();
  // Each key must be one of the four modes, even when its amount is 0. An empty object passes, as
  // the loop then has nothing to check.
  for (auto it = pay.begin(); it != pay.end(); ++it) {
    static const QStringList modes{QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("upi"), QStringLiteral("credit")};
    if (!modes.contains(it.key()))
      return QStringLiteral("Unknown payment mode %1.").arg(it.key());
    if (!it.value().isDouble() || it.value().toDouble() < 0)
      return QStringLiteral("The %1 amount must be a number of 0 or more.").arg(it.key());
  }
  // A missing "credit" reads as 0, so a customer is needed only once some amount is put on credit.
  if (pay.value(QStringLiteral("credit")).toDouble() > 0 && !isWhole(customer))
    return QStringLiteral("A credit sale needs a customer.");
  const QJsonValue discount = body.value(QStringLiteral("discount"));
  if (!discount.isDouble() || discount.toDouble() < 0)
    return QStringLiteral("discount must be a number of 0 or more.");
  // Optional, but if present it must be a boolean.
  const QJsonValue printAtShop = body.value(QStringLiteral("print_at_shop"));
  if (!(printAtShop.isUndefined() || printAtShop.isBool()))
    return QStringLiteral("print_at_shop must be true or false.");
  return std::nullopt;
}

// The backend's bill of an accepted sale.
QJsonObject billOf(TestBackend& backend, const Caller& who, const QJsonObject& body, qint64 id, qint64 number) {
  // The body must already have passed problemOf, because values are read here without further
  // checks.
  QJsonArray lines;
  double subtotal = 0, tax = 0, savings = 0;
  for (const QJsonValue& v : body.value(QStringLiteral("items")).toArray()) {
    const QJsonObject item = v.toObject();
    // The optional is used below without a test; this holds because problemOf has found each
    // product in the same catalogue. The catalogue gives the name, while quantity, prices and rate
    // come from the sale.
    const auto product = productOf(backend, who.storeSlug(), item.value(QStringLiteral("id")).toInteger());
    const double qty = item.value(QStringLiteral("quantity")).toDouble();
    const double price = item.value(QStringLiteral("selling_price")).toDouble();
    const double mrp = item.value(QStringLiteral("mrp")).toDouble();
    const double rate = item.value(QStringLiteral("tax_rate")).toDouble();
    const bool free = item.value(QStringLiteral("is_free")).toBool();
    lines.append(QJsonObject{{QStringLiteral("name"), product->value(QStringLiteral("name"))},
                             {QStringLiteral("qty"), qty},
                             {QStringLiteral("price"), price},
                             {QStringLiteral("mrp"), mrp},
                             {QStringLiteral("total"), round2(qty * price)},
                             {QStringLiteral("free"), free}});
    // A free line is printed on the bill with its own total, but adds nothing to the subtotal, the
    // tax or the savings.
    if (free)
      continue;
    subtotal += qty * price;
    // The price already includes the tax, so the tax is taken out of it: 118 at a rate of 18 gives
    // 118 * 18 / 118 = 18. The rate is 0 or more, so the divisor is at least 100.
    tax += qty * price * rate / (rate + 100.0);
    // Without this test a price above the mrp would lower the savings. With mrp 120, price 100 and
    // quantity 2 the line saves 40.
    if (mrp > price)
      savings += (mrp - price) * qty;
  }
  const double discount = body.value(QStringLiteral("discount")).toDouble();
  // A discount larger than the subtotal gives a total of 0, not a negative one.
  const double beforeRound = std::max(subtotal - discount, 0.0);
  // "at" is the backend's clock in UTC, not the body's made_at. The total is rounded to a whole
  // number: a subtotal of 250 less 10.4 is 239.6 and is billed as 240.
  QJsonObject bill{{QStringLiteral("id"), id},
                   {QStringLiteral("bill_no"), number},
                   {QStringLiteral("at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                   {QStringLiteral("cashier"), who.user.value(QStringLiteral("name"))},
                   {QStringLiteral("lines"), lines},
                   {QStringLiteral("discount"), discount},
                   {QStringLiteral("tax"), round2(tax)},
                   {QStringLiteral("total"), std::round(beforeRound)},
                   {QStringLiteral("pay"), body.value(QStringLiteral("payments"))},
                   {QStringLiteral("savings"), round2(savings)},
                   {QStringLiteral("client_uid"), body.value(QStringLiteral("client_uid"))}};
  return bill;
}

}  // namespace

// The route keeps a reference to the backend, so the backend must outlive its routes.
void registerSaleRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/sale"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("till"), [&](const Caller& who) {
      const auto body = r.json();
      if (!body)
        return invalid(QStringLiteral("The body must be a JSON object."));
      static const QRegularExpression uidForm(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
      // A missing client_uid is undefined and fails the isString() test, so no sale is stored
      // without the key that finds it again.
      const QJsonValue uid = body->value(QStringLiteral("client_uid"));
      if (!uid.isString() || !uidForm.match(uid.toString()).hasMatch())
        return invalid(QStringLiteral("client_uid is required."));

      // This reference is used again after problemOf and billOf have asked the backend for other
      // fixtures, so it must stay valid across those calls. "sales" is a copy and counts only once
      // it is inserted back.
      QJsonObject& state = backend.data(kSale);
      QJsonArray sales = state.value(QStringLiteral("sales")).toArray();
      // The same sale again (its first answer was lost): the first answer, nothing new.
      for (const QJsonValue& s : sales) {
        const QJsonObject sale = s.toObject();
        // The store is compared as well, so two stores may use the same client_uid without getting
        // each other's bill.
        if (sale.value(QStringLiteral("store")) == who.storeSlug() && sale.value(QStringLiteral("client_uid")) == uid)
          return BackendReply::json(sale.value(QStringLiteral("answer")).toObject());
      }
      // The check comes after the search for a repeat, so an accepted sale is answered again even
      // if its product has since left the catalogue. A refused sale is not stored, so its
      // client_uid can be sent again with a corrected body.
      if (const auto problem = problemOf(backend, who.storeSlug(), *body))
        return invalid(*problem);

      // Numbers are taken only after the checks, so a refused sale leaves no gap in the store's
      // bill numbers.
      QJsonObject numbers = state.value(QStringLiteral("next_bill_no")).toObject();
      const qint64 number = numbers.value(who.storeSlug()).toInteger(1);
      numbers.insert(who.storeSlug(), number + 1);
      state.insert(QStringLiteral("next_bill_no"), numbers);
      // Ids run across stores. With no counters in the fixture, the first sales of two stores both
      // get bill number 1, but ids 1 and 2.
      const qint64 id = state.value(QStringLiteral("next_id")).toInteger(1);
      state.insert(QStringLiteral("next_id"), id + 1);

      // The complete answer is stored, so a repeat shows the same bill number and time instead of
      // a newly built bill.
      const QJsonObject answer{{QStringLiteral("ok"), true}, {QStringLiteral("bill"), billOf(backend, who, *body, id, number)}};
      sales.append(QJsonObject{{QStringLiteral("store"), who.storeSlug()},
                               {QStringLiteral("client_uid"), uid},
                               {QStringLiteral("cashier"), who.username()},
                               {QStringLiteral("body"), *body},
                               {QStringLiteral("answer"), answer}});
      // Writes the copied array back; without this the sale would be answered but forgotten, and a
      // repeat would make a second bill.
      state.insert(QStringLiteral("sales"), sales);
      return BackendReply::json(answer);
    });
  });
}
