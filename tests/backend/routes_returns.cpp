// Customer returns: "/api/v1/store/returns" and its "bill", "preview", "requests" and
// "limit" paths. A return is made at once (a credit note) when the owner sends it or a
// cashier's refund is within the store's limit and on time; else it waits for the
// owner. A request is taken once per store and "client_uid": a repeat gets the first
// answer again. The backend's clock is the fixture's "now", so lateness and "Today"
// stay fixed whatever day the tests run.
#include "test_backend.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace {

// Keeps bills, returned quantities, requests, limits and counters in one "returns" object. A
// preview or a new return goes through check(), which finds the bill and its lines, then
// quoteOf(), which prices them and tells whether the owner must decide. sendReturn() records the
// request and, when no owner is needed, books the goods at once with makeCreditNote(). Otherwise
// the request waits and its quantities are held back from other returns until decide() rejects it,
// or checks it again and books it.
const QString kReturns = QStringLiteral("returns");

// Rounds to two decimals, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
double round2(double v) { return std::round(v * 100.0) / 100.0; }
// Passes 7 and 7.0 but not 7.5, "7" or null. Without this test toInteger() would turn 7.5 into its
// default, 0, and the lookup would go on with a wrong id.
bool isWhole(const QJsonValue& v) {
  return v.isDouble() && std::isfinite(v.toDouble()) && std::trunc(v.toDouble()) == v.toDouble();
}
// Lets the data write a key or bill number as a number or as a string: 12 and "12" both give "12".
// Numbers are expected to be whole.
QString text(const QJsonValue& v) { return v.isDouble() ? QString::number(v.toInteger()) : v.toString(); }
// Ten significant digits hide floating-point residue, so 0.30000000000000004 is shown as 0.3 and
// 2.0 as 2.
QString qtyText(double q) { return QString::number(q, 'g', 10); }

BackendReply invalid(const QString& what) { return BackendReply::error(422, what); }

// Without a readable "now" the system clock takes over, and lateness then depends on the day of
// the run.
QDateTime nowOf(const QJsonObject& state) {
  const QDateTime fixed = QDateTime::fromString(state.value(QStringLiteral("now")).toString(), Qt::ISODateWithMs);
  return fixed.isValid() ? fixed.toUTC() : QDateTime::currentDateTimeUtc();
}
// The calendar date at UTC+5:30, found by shifting the UTC time before the time of day is dropped:
// 20:00 UTC is already 01:30 of the next day.
QDate istDate(const QDateTime& t) { return t.toUTC().addSecs(5 * 3600 + 30 * 60).date(); }

QJsonArray billsOf(const QJsonObject& state, const QString& store) {
  return state.value(QStringLiteral("bills")).toObject().value(store).toArray();
}
// Searches the bills of one store, so an id that belongs to another store gives nullopt just like
// an unknown one.
std::optional<QJsonObject> billById(const QJsonObject& state, const QString& store, qint64 id) {
  for (const QJsonValue& b : billsOf(state, store))
    if (b.toObject().value(QStringLiteral("id")).toInteger() == id)
      return b.toObject();
  return std::nullopt;
}
// The comparison is exact, which is why the route trims the code first; text() lets a numeric
// "bill_no" match the typed digits.
std::optional<QJsonObject> billByNo(const QJsonObject& state, const QString& store, const QString& code) {
  for (const QJsonValue& b : billsOf(state, store))
    if (text(b.toObject().value(QStringLiteral("bill_no"))) == code)
      return b.toObject();
  return std::nullopt;
}
std::optional<QJsonObject> lineOf(const QJsonObject& bill, const QString& key) {
  for (const QJsonValue& l : bill.value(QStringLiteral("lines")).toArray())
    if (text(l.toObject().value(QStringLiteral("key"))) == key)
      return l.toObject();
  return std::nullopt;
}

// One flat key per store, bill and line, such as "shop:12:3". Reading and booking both build it
// here; if they differed, booked goods would look as if they had not come back.
QString returnedKey(const QString& store, qint64 billId, const QString& line) {
  return store + QLatin1Char(':') + QString::number(billId) + QLatin1Char(':') + line;
}
// A line without an entry reads as 0, meaning nothing has been returned yet.
double returnedOf(const QJsonObject& state, const QString& store, qint64 billId, const QString& line) {
  return state.value(QStringLiteral("returned")).toObject().value(returnedKey(store, billId, line)).toDouble();
}

// What requests still waiting for the owner hold of a line (`except` leaves one out).
double waitingOf(const QJsonObject& state, const QString& store, qint64 billId, const QString& line, qint64 except = -1) {
  // The default `except` of -1 is meant to match no request, as ids count up from 1 unless the
  // state sets another start.
  double held = 0;
  for (const QJsonValue& v : state.value(QStringLiteral("requests")).toArray()) {
    const QJsonObject record = v.toObject();
    const QJsonObject request = record.value(QStringLiteral("request")).toObject();
    // Done requests are skipped because their goods are already in "returned" and would be
    // subtracted twice; rejected ones are skipped because they no longer hold anything.
    if (record.value(QStringLiteral("store")).toString() != store ||
        record.value(QStringLiteral("sale_id")).toInteger() != billId ||
        request.value(QStringLiteral("status")).toString() != QLatin1String("waiting") ||
        request.value(QStringLiteral("id")).toInteger() == except)
      continue;
    for (const QJsonValue& item : request.value(QStringLiteral("items")).toArray())
      if (item.toObject().value(QStringLiteral("key")).toString() == line)
        held += item.toObject().value(QStringLiteral("qty")).toDouble();
  }
  return held;
}

// Counts calendar days and not spans of 24 hours: a bill made at 23:50 is one day old twenty
// minutes later.
int daysSince(const QJsonObject& state, const QJsonObject& bill) {
  const QDateTime at = QDateTime::fromString(bill.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
  return int(istDate(at).daysTo(istDate(nowOf(state))));
}
// The last day of the window is still on time: with a window of 7, day 7 passes and day 8 is late.
bool lateOf(const QJsonObject& state, const QJsonObject& bill) {
  return daysSince(state, bill) > state.value(QStringLiteral("window_days")).toInt();
}
// A store without a limit reads as 0, which quoteOf() takes to mean that a cashier cannot refund
// alone.
double limitOf(const QJsonObject& state, const QString& store) {
  return state.value(QStringLiteral("limit")).toObject().value(store).toDouble();
}

// The public request objects of the store, filtered by status ("" for every one but waiting).
QJsonArray requestsOf(const QJsonObject& state, const QString& store, bool waiting) {
  QJsonArray out;
  const QJsonArray records = state.value(QStringLiteral("requests")).toArray();
  for (qsizetype i = records.size() - 1; i >= 0; --i) {  // newest first
    const QJsonObject record = records[i].toObject();
    const QJsonObject request = record.value(QStringLiteral("request")).toObject();
    if (record.value(QStringLiteral("store")).toString() != store)
      continue;
    // With `waiting` false this keeps whatever has been decided, done and rejected alike.
    if ((request.value(QStringLiteral("status")).toString() == QLatin1String("waiting")) == waiting)
      out.append(request);
  }
  return out;
}

// Gives a position and not a copy, because decide() must put the changed record back into the same
// slot. Records are appended and replaced but not removed here, so the position stays right during
// a call.
int recordIndex(const QJsonObject& state, const QString& store, qint64 id) {
  const QJsonArray records = state.value(QStringLiteral("requests")).toArray();
  for (int i = 0; i < records.size(); ++i) {
    const QJsonObject record = records[i].toObject();
    if (record.value(QStringLiteral("store")).toString() == store &&
        record.value(QStringLiteral("request")).toObject().value(QStringLiteral("id")).toInteger() == id)
      return i;
  }
  return -1;
}

// Shows a bill with what can still come back on each line, without changing the state. The
// quantities are a snapshot: check() works them out again when a return is sent.
QJsonObject previewOf(const QJsonObject& state, const Caller& who, const QJsonObject& bill) {
  const QString store = who.storeSlug();
  const qint64 id = bill.value(QStringLiteral("id")).toInteger();
  QJsonObject shown{{QStringLiteral("id"), id},
                    {QStringLiteral("bill_no"), bill.value(QStringLiteral("bill_no"))},
                    {QStringLiteral("total"), bill.value(QStringLiteral("total"))},
                    {QStringLiteral("at"), bill.value(QStringLiteral("at"))},
                    {QStringLiteral("cashier"), bill.value(QStringLiteral("cashier"))}};
  if (bill.value(QStringLiteral("customer")).isObject())
    shown.insert(QStringLiteral("customer"), bill.value(QStringLiteral("customer")));

  QJsonArray lines;
  // Starts true, so a bill without lines counts as fully returned.
  bool everything = true;
  for (const QJsonValue& v : bill.value(QStringLiteral("lines")).toArray()) {
    const QJsonObject line = v.toObject();
    const QString key = text(line.value(QStringLiteral("key")));
    const double sold = line.value(QStringLiteral("sold")).toDouble();
    const double returned = returnedOf(state, store, id, key);
    // With 5 sold, 2 returned and 1 waiting, 2 are left. The floor of 0 covers data in which more
    // is returned or held than was sold.
    const double left = std::max(0.0, sold - returned - waitingOf(state, store, id, key));
    // Waiting goods do not count here: if both of 2 sold units are waiting, "left" is 0 but the
    // bill is not fully returned.
    everything = everything && returned >= sold;
    lines.append(QJsonObject{{QStringLiteral("key"), key},
                             {QStringLiteral("name"), line.value(QStringLiteral("name"))},
                             {QStringLiteral("free"), line.value(QStringLiteral("free")).toBool()},
                             {QStringLiteral("sold"), sold},
                             {QStringLiteral("returned"), returned},
                             {QStringLiteral("left"), left},
                             {QStringLiteral("unit_refund"), line.value(QStringLiteral("unit_refund"))}});
  }
  QJsonArray waiting;
  for (const QJsonValue& v : requestsOf(state, store, true)) {
    const QJsonObject request = v.toObject();
    // The public request carries no "sale_id", so bills are matched by number. sendReturn() copies
    // "bill_no" unchanged from the bill, so the JSON types agree too, which this comparison needs.
    if (request.value(QStringLiteral("bill_no")) != bill.value(QStringLiteral("bill_no")))
      continue;
    QJsonArray items;
    for (const QJsonValue& item : request.value(QStringLiteral("items")).toArray())
      items.append(QJsonObject{{QStringLiteral("name"), item.toObject().value(QStringLiteral("name"))},
                               {QStringLiteral("qty"), item.toObject().value(QStringLiteral("qty"))}});
    waiting.append(QJsonObject{{QStringLiteral("total"), request.value(QStringLiteral("total"))},
                               {QStringLiteral("requested_by"), request.value(QStringLiteral("requested_by"))},
                               {QStringLiteral("items"), items}});
  }
  return QJsonObject{{QStringLiteral("bill"), shown},
                     {QStringLiteral("waiting"), waiting},
                     {QStringLiteral("late"), lateOf(state, bill)},
                     {QStringLiteral("owner"), who.can(QStringLiteral("owner"))},
                     {QStringLiteral("days"), daysSince(state, bill)},
                     {QStringLiteral("window"), state.value(QStringLiteral("window_days"))},
                     {QStringLiteral("fully_returned"), everything},
                     {QStringLiteral("lines"), lines},
                     {QStringLiteral("reasons"), state.value(QStringLiteral("reasons"))},
                     {QStringLiteral("modes"), state.value(QStringLiteral("modes"))},
                     {QStringLiteral("limit"), limitOf(state, store)}};
}

// One item that has passed check(): the quantity is above 0 and within what is left, the condition
// is "good" or "damaged". `line` is a copy of the bill's line, so pricing needs no second lookup.
struct Choice {
  QString key;
  double qty = 0;
  QString condition;
  QJsonObject line;
};

// Callers must test `error` first. When it is set, `bill` may be empty and `choices` may hold just
// the items before the faulty one.
struct Checked {
  std::optional<BackendReply> error;
  QJsonObject bill;
  QList<Choice> choices;
};

// The bill and the chosen lines of a preview or request body; `except` is a waiting
// request whose own hold does not count against it.
Checked check(const QJsonObject& state, const QString& store, const QJsonObject& body, qint64 except = -1) {
  Checked out;
  const QJsonValue saleId = body.value(QStringLiteral("sale_id"));
  // A missing, textual or fractional id takes the same path as an unknown bill and ends in 404.
  const auto bill = isWhole(saleId) ? billById(state, store, saleId.toInteger()) : std::nullopt;
  if (!bill) {
    out.error = BackendReply::error(404, QStringLiteral("Bill not found."));
    return out;
  }
  out.bill = *bill;
  const QJsonValue items = body.value(QStringLiteral("items"));
  // Refusing an empty list here means quoteOf() has at least one choice to price.
  if (!items.isArray() || items.toArray().isEmpty()) {
    out.error = invalid(QStringLiteral("Choose what is coming back."));
    return out;
  }
  const qint64 id = saleId.toInteger();
  for (const QJsonValue& v : items.toArray()) {
    const QJsonObject item = v.toObject();
    Choice c;
    c.key = item.value(QStringLiteral("key")).toString();
    const auto line = lineOf(*bill, c.key);
    // The key must be sent as a string. A numeric 3 is refused even when the bill itself stores 3,
    // since text() is applied to the bill's side alone.
    if (!item.value(QStringLiteral("key")).isString() || !line) {
      out.error = invalid(QStringLiteral("This bill has no such line."));
      return out;
    }
    // Each item is measured against the remaining quantity by itself, so two items of 3 would both
    // pass on a line with 4 left. Refusing repeats closes that gap.
    for (const Choice& earlier : out.choices)
      if (earlier.key == c.key) {
        out.error = invalid(QStringLiteral("A line is listed twice."));
        return out;
      }
    c.line = *line;
    const QJsonValue qty = item.value(QStringLiteral("qty"));
    // Fractions such as 1.5 are allowed for quantities, unlike for the bill's id.
    if (!qty.isDouble() || !std::isfinite(qty.toDouble()) || qty.toDouble() <= 0) {
      out.error = invalid(QStringLiteral("The quantity must be above 0."));
      return out;
    }
    c.qty = qty.toDouble();
    const double left = line->value(QStringLiteral("sold")).toDouble() - returnedOf(state, store, id, c.key) -
                        waitingOf(state, store, id, c.key, except);
    // The tolerance absorbs floating-point error: 0.3 sold less 0.1 returned leaves
    // 0.19999999999999998, and a request for 0.2 must still pass.
    if (c.qty > left + 1e-9) {
      // Both values go into one arg() call, so a "%1" inside a product name is not taken for a
      // placeholder.
      out.error = invalid(QStringLiteral("Only %1 of %2 can still come back.")
                              .arg(qtyText(std::max(left, 0.0)), line->value(QStringLiteral("name")).toString()));
      return out;
    }
    c.condition = item.value(QStringLiteral("condition")).toString();
    // A missing condition reads as "" and is refused, so there is no default. The value is stored
    // with the request and does not affect the refund.
    if (c.condition != QLatin1String("good") && c.condition != QLatin1String("damaged")) {
      out.error = invalid(QStringLiteral("The condition must be good or damaged."));
      return out;
    }
    out.choices.append(c);
  }
  return out;
}

// The refund of a choice: every unit's refund, less the gifts that stay with the
// customer once everything they came with has come back.
QJsonObject quoteOf(const QJsonObject& state, const Caller& who, const Checked& c) {
  const QString store = who.storeSlug();
  const qint64 id = c.bill.value(QStringLiteral("id")).toInteger();
  // Gives the quantity of a line in this return, or 0 when it was not chosen. The fallback is
  // written 0.0 because both return statements must deduce the same type.
  auto chosen = [&](const QString& key) {
    for (const Choice& ch : c.choices)
      if (ch.key == key)
        return ch.qty;
    return 0.0;
  };
  double total = 0, tax = 0;
  for (const Choice& ch : c.choices) {
    const double amount = ch.qty * ch.line.value(QStringLiteral("unit_refund")).toDouble();
    const double rate = ch.line.value(QStringLiteral("tax_rate")).toDouble();
    total += amount;
    // The unit refund includes tax, so the tax is taken out of the amount and not added to it: 2
    // units at 118 with a rate of 18 give 236, of which 236 * 18 / 118 = 36 is tax.
    tax += amount * rate / (100.0 + rate);
  }
  QJsonArray freeDue;
  for (const QJsonValue& v : c.bill.value(QStringLiteral("lines")).toArray()) {
    const QJsonObject gift = v.toObject();
    const QString parentKey = gift.value(QStringLiteral("gift_of")).toString();
    // A line without "gift_of" gives an empty key, normally finds no parent, and is passed over
    // below.
    const auto parent = lineOf(c.bill, parentKey);
    if (!gift.value(QStringLiteral("free")).toBool() || !parent)
      continue;
    // Earlier returns count along with this one: with 2 sold, 1 returned before and 1 chosen now,
    // the parent is completely back. Waiting requests are left out, as they may still be rejected.
    const bool parentBack = returnedOf(state, store, id, parentKey) + chosen(parentKey) >=
                            parent->value(QStringLiteral("sold")).toDouble();
    const QString key = text(gift.value(QStringLiteral("key")));
    const double missing = gift.value(QStringLiteral("sold")).toDouble() - returnedOf(state, store, id, key) - chosen(key);
    // The gift is charged just when this return includes its parent. Without the last test, a
    // later return of other lines would charge the same gift again. A gift that comes back in the
    // same return leaves nothing missing and costs nothing.
    if (!parentBack || missing <= 0 || chosen(parentKey) <= 0)
      continue;
    // Rounded per gift, so that the values listed in "free_due" are exactly the amounts taken off
    // the total.
    const double value = round2(missing * gift.value(QStringLiteral("value")).toDouble());
    total -= value;
    freeDue.append(QJsonObject{{QStringLiteral("name"), gift.value(QStringLiteral("name"))},
                               {QStringLiteral("qty"), missing},
                               {QStringLiteral("value"), value}});
  }
  // Gifts worth more than the refund bring the total to 0, not below it: 20 refunded less a gift
  // of 30 gives 0.
  total = std::max(round2(total), 0.0);
  const bool late = lateOf(state, c.bill);
  const double limit = limitOf(state, store);
  // A total equal to the limit needs no owner: with a limit of 500, 500 passes and 500.01 waits. A
  // limit of 0 sends every cashier's return to the owner, even one with a total of 0. The owner is
  // bound by neither limit nor lateness.
  const bool needsOwner = !who.can(QStringLiteral("owner")) && (late || limit <= 0 || total > limit);
  return QJsonObject{{QStringLiteral("total"), total},
                     {QStringLiteral("tax"), round2(tax)},
                     {QStringLiteral("free_due"), freeDue},
                     {QStringLiteral("needs_owner"), needsOwner},
                     {QStringLiteral("late"), late}};
}

// Makes the credit note of a request: the goods count as returned.
void makeCreditNote(QJsonObject& state, const QString& store, qint64 billId, QJsonObject& request) {
  // Changes both `state` and `request`, but does not store the request: the caller must put it
  // into "requests" afterwards. Quantities must have passed check() beforehand, as nothing is
  // compared with what was sold here.
  QJsonObject returned = state.value(QStringLiteral("returned")).toObject();
  for (const QJsonValue& v : request.value(QStringLiteral("items")).toArray()) {
    const QJsonObject item = v.toObject();
    const QString key = returnedKey(store, billId, item.value(QStringLiteral("key")).toString());
    // Adds to earlier returns of the line, so 2 returned before and 1 now are stored as 3.
    returned.insert(key, returned.value(key).toDouble() + item.value(QStringLiteral("qty")).toDouble());
  }
  state.insert(QStringLiteral("returned"), returned);
  // The return id counts across all stores, while the credit note number below counts per store.
  // Two stores can therefore both have a CN-1, but with different return ids.
  const qint64 returnId = state.value(QStringLiteral("next_return_id")).toInteger(1);
  state.insert(QStringLiteral("next_return_id"), returnId + 1);
  QJsonObject numbers = state.value(QStringLiteral("next_return_no")).toObject();
  const qint64 number = numbers.value(store).toInteger(1);
  numbers.insert(store, number + 1);
  state.insert(QStringLiteral("next_return_no"), numbers);
  // Leaving "waiting" ends the hold that waitingOf() counts, now that the same goods are in
  // "returned". One change without the other would count the goods twice or not at all.
  request.insert(QStringLiteral("status"), QStringLiteral("done"));
  request.insert(QStringLiteral("return_id"), returnId);
  request.insert(QStringLiteral("return_no"), QStringLiteral("CN-") + QString::number(number));
}

// An unknown key gives an empty string, which sendReturn() refuses; a listed reason with an empty
// label is therefore refused as well.
QString reasonLabel(const QJsonObject& state, const QString& key) {
  for (const QJsonValue& r : state.value(QStringLiteral("reasons")).toArray())
    if (r.toObject().value(QStringLiteral("key")).toString() == key)
      return r.toObject().value(QStringLiteral("label")).toString();
  return QString();
}

BackendReply sendReturn(TestBackend& backend, const Caller& who, const QJsonObject& body) {
  static const QRegularExpression uidForm(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  // The uid is checked before anything else because it decides whether this is a repeat, and a
  // repeat must not run through the checks again: its goods are already held or returned and would
  // be refused.
  const QJsonValue uid = body.value(QStringLiteral("client_uid"));
  if (!uid.isString() || !uidForm.match(uid.toString()).hasMatch())
    return invalid(QStringLiteral("client_uid is required."));
  QJsonObject& state = backend.data(kReturns);
  const QString store = who.storeSlug();
  QJsonArray records = state.value(QStringLiteral("requests")).toArray();
  // The same request again (its first answer was lost): the first answer, nothing new.
  for (const QJsonValue& v : records) {
    // The rest of the body is not compared, so a used uid gets the first answer even with other
    // items. That answer is as it was at sending: a request approved since then still shows as
    // waiting. Refused attempts are not recorded, so their uid can be used again.
    const QJsonObject record = v.toObject();
    if (record.value(QStringLiteral("store")).toString() == store && record.value(QStringLiteral("client_uid")) == uid)
      return BackendReply::json(record.value(QStringLiteral("answer")).toObject());
  }

  // All checks come before the first write, so a refused return leaves the counters and quantities
  // as they were.
  const Checked c = check(state, store, body);
  if (c.error)
    return *c.error;
  const QString mode = body.value(QStringLiteral("refund_mode")).toString();
  if (!state.value(QStringLiteral("modes")).toArray().contains(QJsonValue(mode)))
    return invalid(QStringLiteral("Unknown refund mode."));
  if (mode == QLatin1String("store_credit") && !c.bill.value(QStringLiteral("customer")).isObject())
    return invalid(QStringLiteral("Store credit needs a customer on the bill."));
  const QJsonValue pick = body.value(QStringLiteral("reason_pick"));
  const QJsonValue written = body.value(QStringLiteral("reason"));
  // Both texts must be present even when one is empty; a missing member is refused.
  if (!pick.isString() || !written.isString())
    return invalid(QStringLiteral("reason_pick and reason must be texts."));
  const QString note = written.toString().trimmed();
  QString reason;
  // Without a picked reason the note is required and becomes the reason. With one, the note is
  // optional and follows the label: "Damaged" and "box torn" become "Damaged — box torn".
  if (pick.toString().isEmpty()) {
    if (note.isEmpty())
      return invalid(QStringLiteral("Write the reason for the return."));
    reason = note;
  } else {
    reason = reasonLabel(state, pick.toString());
    if (reason.isEmpty())
      return invalid(QStringLiteral("Unknown reason."));
    if (!note.isEmpty())
      reason += QStringLiteral(" — ") + note;
  }
  // Required for bills that are on time too, although it has an effect on late ones alone.
  if (!body.value(QStringLiteral("late_ok")).isBool())
    return invalid(QStringLiteral("late_ok must be true or false."));
  const QJsonObject quote = quoteOf(state, who, c);
  // The owner has to accept lateness as well. For a cashier, accepting it just lets the request be
  // sent; quoteOf() still makes it wait for the owner.
  if (quote.value(QStringLiteral("late")).toBool() && !body.value(QStringLiteral("late_ok")).toBool())
    return invalid(QStringLiteral("This bill is past the return window. Accept it as a late return."));

  // The items keep their keys and conditions because decide() passes this same list to check()
  // again on approval.
  QJsonArray items;
  for (const Choice& ch : c.choices)
    items.append(QJsonObject{{QStringLiteral("key"), ch.key},
                             {QStringLiteral("name"), ch.line.value(QStringLiteral("name"))},
                             {QStringLiteral("qty"), ch.qty},
                             {QStringLiteral("condition"), ch.condition}});
  // Taken after the last refusal, so each number handed out belongs to a recorded request. The
  // counter is shared by all stores.
  const qint64 requestId = state.value(QStringLiteral("next_request_id")).toInteger(1);
  state.insert(QStringLiteral("next_request_id"), requestId + 1);
  QJsonObject request{{QStringLiteral("id"), requestId},
                      {QStringLiteral("status"), QStringLiteral("waiting")},
                      {QStringLiteral("at"), nowOf(state).toString(Qt::ISODateWithMs)},
                      {QStringLiteral("items"), items},
                      {QStringLiteral("bill_no"), c.bill.value(QStringLiteral("bill_no"))},
                      {QStringLiteral("total"), quote.value(QStringLiteral("total"))},
                      {QStringLiteral("reason"), reason},
                      {QStringLiteral("refund_mode"), mode},
                      {QStringLiteral("requested_by"), who.user.value(QStringLiteral("name"))},
                      {QStringLiteral("late"), quote.value(QStringLiteral("late"))}};
  if (c.bill.value(QStringLiteral("customer")).isObject())
    request.insert(QStringLiteral("customer"),
                   QJsonObject{{QStringLiteral("name"),
                                c.bill.value(QStringLiteral("customer")).toObject().value(QStringLiteral("name"))}});
  const qint64 billId = c.bill.value(QStringLiteral("id")).toInteger();
  // Must run before the answer is built, so that the answer and the record carry the status "done"
  // and the credit note number.
  if (!quote.value(QStringLiteral("needs_owner")).toBool())
    makeCreditNote(state, store, billId, request);

  const QJsonObject answer{{QStringLiteral("ok"), true}, {QStringLiteral("request"), request}};
  records = state.value(QStringLiteral("requests")).toArray();
  // "answer" and "request" start out with the same content but are kept apart: decide() replaces
  // "request", while "answer" stays as it is for repeats.
  records.append(QJsonObject{{QStringLiteral("store"), store},
                             {QStringLiteral("sale_id"), billId},
                             {QStringLiteral("client_uid"), uid},
                             {QStringLiteral("answer"), answer},
                             {QStringLiteral("request"), request}});
  state.insert(QStringLiteral("requests"), records);
  return BackendReply::json(answer);
}

BackendReply decide(TestBackend& backend, const Caller& who, const QString& idText, const QJsonObject& body) {
  QJsonObject& state = backend.data(kReturns);
  bool ok = false;
  const qint64 id = idText.toLongLong(&ok);
  // An id that is not a number and one from another store both become -1 and get the same 404.
  const int index = ok ? recordIndex(state, who.storeSlug(), id) : -1;
  if (index < 0)
    return BackendReply::error(404, QStringLiteral("Return request not found."));
  const QString action = body.value(QStringLiteral("action")).toString();
  if (action != QLatin1String("approve") && action != QLatin1String("reject"))
    return invalid(QStringLiteral("action must be approve or reject."));
  const QJsonValue note = body.value(QStringLiteral("note"));
  // The note may be left out, but an explicit null is refused. It is stored on rejection only.
  if (!(note.isUndefined() || note.isString()))
    return invalid(QStringLiteral("note must be a text."));

  QJsonArray records = state.value(QStringLiteral("requests")).toArray();
  QJsonObject record = records[index].toObject();
  QJsonObject request = record.value(QStringLiteral("request")).toObject();
  // A request can be decided once; a second approval would add its goods to "returned" again.
  if (request.value(QStringLiteral("status")).toString() != QLatin1String("waiting"))
    return BackendReply::error(409, QStringLiteral("This return has already been decided."));
  const qint64 billId = record.value(QStringLiteral("sale_id")).toInteger();
  if (action == QLatin1String("approve")) {
    // The goods must still be there to come back (another return may have taken them).
    QJsonObject again{{QStringLiteral("sale_id"), billId}, {QStringLiteral("items"), request.value(QStringLiteral("items"))}};
    // This request is still waiting, so its own hold has to be left out. With 2 sold and both in
    // this request, nothing would be left and the approval would fail; leaving out `id` gives 2.
    const Checked c = check(state, who.storeSlug(), again, id);
    // Whatever check() refuses is answered with 409. Nothing has been written yet, so the request
    // stays waiting and can still be rejected.
    if (c.error)
      return BackendReply::error(409, QStringLiteral("Some of these goods have already come back."));
    // The total stays as quoted when the request was sent; approval does not price the goods
    // again.
    makeCreditNote(state, who.storeSlug(), billId, request);
  } else {
    // The new status alone frees the goods, since waitingOf() counts waiting requests. Nothing was
    // added to "returned", so nothing has to be undone.
    request.insert(QStringLiteral("status"), QStringLiteral("rejected"));
    request.insert(QStringLiteral("note"), note.toString());
  }
  // Set for approvals and rejections alike; a return made at once in sendReturn() does not get
  // this member.
  request.insert(QStringLiteral("decided_by"), who.user.value(QStringLiteral("name")));
  // The JSON objects are copies, so the change is written back from the inside out: request into
  // record, record into list, list into state. Leaving out a step would lose the decision.
  record.insert(QStringLiteral("request"), request);
  records = state.value(QStringLiteral("requests")).toArray();
  records[index] = record;
  state.insert(QStringLiteral("requests"), records);
  return BackendReply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("request"), request}});
}

}  // namespace

// The handlers run after this function has returned, so they hold the right's name by value. The
// backend is held by reference and must outlive its routes.
void registerReturnsRoutes(TestBackend& backend) {
  const QString till = QStringLiteral("till");
  const QString owner = QStringLiteral("owner");

  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/returns/bill"), [&backend, till](const BackendRequest& r) {
    return backend.withRight(r, till, [&](const Caller& who) {
      const QString code = r.queryValue(QStringLiteral("code")).trimmed();
      if (code.isEmpty())
        return invalid(QStringLiteral("code is required."));
      const QJsonObject& state = backend.data(kReturns);
      const auto bill = billByNo(state, who.storeSlug(), code);
      if (!bill)
        return BackendReply::error(404, QStringLiteral("No bill with this number."));
      return BackendReply::json(previewOf(state, who, *bill));
    });
  });

  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/returns/preview"), [&backend, till](const BackendRequest& r) {
    return backend.withRight(r, till, [&](const Caller& who) {
      const auto body = r.json();
      if (!body)
        return invalid(QStringLiteral("The body must be a JSON object."));
      // Previewing reads the state through a const reference: no hold is placed and no number
      // used, so two previews can both offer the same last unit.
      const QJsonObject& state = backend.data(kReturns);
      const Checked c = check(state, who.storeSlug(), *body);
      if (c.error)
        return *c.error;
      return BackendReply::json(quoteOf(state, who, c));
    });
  });

  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/returns"), [&backend, till](const BackendRequest& r) {
    return backend.withRight(r, till, [&](const Caller& who) {
      const auto body = r.json();
      if (!body)
        return invalid(QStringLiteral("The body must be a JSON object."));
      return sendReturn(backend, who, *body);
    });
  });

  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/returns/requests"), [&backend, till](const BackendRequest& r) {
    return backend.withRight(r, till, [&](const Caller& who) {
      const QJsonObject& state = backend.data(kReturns);
      QJsonArray recent = requestsOf(state, who.storeSlug(), false);
      // The list is newest first, so cutting from the end drops the oldest: of 35 decided requests
      // the latest 30 remain. Waiting requests are not cut.
      while (recent.size() > 30)
        recent.removeLast();
      return BackendReply::json(QJsonObject{{QStringLiteral("owner"), who.can(QStringLiteral("owner"))},
                                            {QStringLiteral("waiting"), requestsOf(state, who.storeSlug(), true)},
                                            {QStringLiteral("recent"), recent},
                                            {QStringLiteral("limit"), limitOf(state, who.storeSlug())}});
    });
  });

  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/returns/requests/{}"), [&backend, till](const BackendRequest& r) {
    return backend.withRight(r, till, [&](const Caller& who) {
      const QJsonObject& state = backend.data(kReturns);
      bool ok = false;
      const qint64 id = r.args.value(0).toLongLong(&ok);
      const int index = ok ? recordIndex(state, who.storeSlug(), id) : -1;
      if (index < 0)
        return BackendReply::error(404, QStringLiteral("Return request not found."));
      // Just the public part is sent; the "client_uid" and the stored first answer stay inside the
      // record.
      const QJsonObject record = state.value(QStringLiteral("requests")).toArray()[index].toObject();
      return BackendReply::json(QJsonObject{{QStringLiteral("request"), record.value(QStringLiteral("request"))}});
    });
  });

  // Same path as the GET route above but with the "owner" right: reading a request needs the till
  // right, deciding it the owner's.
  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/returns/requests/{}"), [&backend, owner](const BackendRequest& r) {
    return backend.withRight(r, owner, [&](const Caller& who) {
      const auto body = r.json();
      if (!body)
        return invalid(QStringLiteral("The body must be a JSON object."));
      return decide(backend, who, r.args.value(0), *body);
    });
  });

  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/returns/limit"), [&backend, owner](const BackendRequest& r) {
    return backend.withRight(r, owner, [&](const Caller& who) {
      const auto body = r.json();
      // A missing body becomes a null value, which fails the number test below, so one message
      // covers both a bad body and a bad limit.
      const QJsonValue limit = body ? body->value(QStringLiteral("limit")) : QJsonValue();
      if (!limit.isDouble() || !std::isfinite(limit.toDouble()) || limit.toDouble() < 0)
        return invalid(QStringLiteral("The limit must be a number of 0 or more."));
      QJsonObject& state = backend.data(kReturns);
      QJsonObject limits = state.value(QStringLiteral("limit")).toObject();
      // The new limit counts for quotes made from now on. Requests already waiting stay waiting,
      // even if their total is now within it.
      limits.insert(who.storeSlug(), limit.toDouble());
      state.insert(QStringLiteral("limit"), limits);
      return BackendReply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("limit"), limit.toDouble()}});
    });
  });
}
