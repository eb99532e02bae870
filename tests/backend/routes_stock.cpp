// Stock paths of the store (right "stock"): shelf jobs, expiry lots, goods receiving
// with its lookups and supplier search, and stock counts. State per store lives in
// fixtures/stock.json {"stores": {slug: {...}}}. A goods receipt is made once per
// store and "client_uid"; a repeat gets the first answer again.
#include "test_backend.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace {

// kStock names the fixture and kRight the access right. They have the same text but are separate
// things, so changing one must not change the other.
const QString kStock = QStringLiteral("stock");
const QString kRight = QStringLiteral("stock");
const QString kBase = QStringLiteral("/api/v1/store/stock");
constexpr double kApprovalValue = 2000;  // a count whose differences are worth more waits for approval

QString k(const char* key) { return QString::fromLatin1(key); }

// Used for a request whose content is wrong (422); unknown records get 404 and a state that
// forbids the step gets 409.
BackendReply invalid(const QString& what) { return BackendReply::error(422, what); }

// Meant for ids: 7 and 7.0 pass, while 7.5, a text and null do not.
bool isWhole(const QJsonValue& v) {
  return v.isDouble() && std::isfinite(v.toDouble()) && std::trunc(v.toDouble()) == v.toDouble();
}

// Meant for quantities and prices, where fractions are allowed. A text such as "5" is refused
// instead of being read as 0.
bool isNumber(const QJsonValue& v) { return v.isDouble() && std::isfinite(v.toDouble()); }

double round2(double v) { return std::round(v * 100.0) / 100.0; }

// A path or query segment that is a whole decimal number.
std::optional<qint64> wholeText(const QString& text) {
  // Signs, spaces in front and decimals are refused. Fifteen digits stay well inside qint64 and
  // inside the range a JSON double holds exactly, so the conversion cannot overflow and the id
  // compares correctly.
  static const QRegularExpression form(QStringLiteral("^[0-9]{1,15}$"));
  if (!form.match(text).hasMatch())
    return std::nullopt;
  return text.toLongLong();
}

// Returns a copy, so changes to it are lost unless putStore writes them back. An unknown store
// gives an empty object.
QJsonObject storeOf(TestBackend& backend, const QString& slug) {
  return backend.data(kStock).value(k("stores")).toObject().value(slug).toObject();
}

// Replaces the store's whole object. Callers must therefore start from storeOf and change that
// copy; passing an object with only the new keys would drop the store's other data.
void putStore(TestBackend& backend, const QString& slug, const QJsonObject& store) {
  QJsonObject& data = backend.data(kStock);
  QJsonObject stores = data.value(k("stores")).toObject();
  stores.insert(slug, store);
  data.insert(k("stores"), stores);
}

QJsonArray catalogOf(TestBackend& backend, const QString& slug) {
  return backend.data(k("catalog")).value(k("stores")).toObject().value(slug).toArray();
}

// Gives the first product with this id, or nullopt. An unknown store has an empty catalogue and so
// no products.
std::optional<QJsonObject> productById(TestBackend& backend, const QString& slug, qint64 id) {
  for (const QJsonValue& p : catalogOf(backend, slug))
    if (p.toObject().value(k("id")).toInteger() == id)
      return p.toObject();
  return std::nullopt;
}

std::optional<QJsonObject> productByCode(TestBackend& backend, const QString& slug, const QString& code) {
  for (const QJsonValue& p : catalogOf(backend, slug)) {
    const QJsonObject o = p.toObject();
    // The empty-code test is needed because a product without a barcode or sku reads as "" and
    // would match an empty code. Otherwise the text must match exactly, case included, and the
    // first product in catalogue order wins.
    if (!code.isEmpty() && (o.value(k("barcode")).toString() == code || o.value(k("sku")).toString() == code))
      return o;
  }
  return std::nullopt;
}

// The same search as productById, but in a list the caller already holds, such as a store's
// suppliers.
std::optional<QJsonObject> recordIn(const QJsonArray& list, qint64 id) {
  for (const QJsonValue& v : list)
    if (v.toObject().value(k("id")).toInteger() == id)
      return v.toObject();
  return std::nullopt;
}

// A missing, null or text value becomes 0. Where 0 and "nothing" differ, as for a count's
// "actual", test first with counted().
double num(const QJsonObject& o, const char* key) { return o.value(k(key)).toDouble(); }

// ---- shelf jobs

BackendReply listTasks(TestBackend& backend, const Caller& who) {
  return BackendReply::json(QJsonObject{{k("tasks"), storeOf(backend, who.storeSlug()).value(k("tasks"))}});
}

// A finished job is removed from the store's list, not marked, so listTasks shows what is still to
// do.
BackendReply finishTask(TestBackend& backend, const Caller& who, const BackendRequest& r) {
  const auto id = wholeText(r.args.value(0));
  if (!id)
    return BackendReply::error(404, QStringLiteral("No such job."));
  // Nothing in the body is used, but it must still be a JSON object.
  if (!r.json())
    return invalid(QStringLiteral("The body must be a JSON object."));
  QJsonObject store = storeOf(backend, who.storeSlug());
  QJsonArray tasks = store.value(k("tasks")).toArray();
  QJsonArray left;
  std::optional<QJsonObject> job;
  for (const QJsonValue& t : tasks) {
    // Takes out the first job with this id; the others keep their order in "left".
    if (!job && t.toObject().value(k("id")).toInteger() == *id)
      job = t.toObject();
    else
      left.append(t);
  }
  // As finished jobs leave no trace, an id that was never there gets the same answer as one
  // already done.
  if (!job)
    return BackendReply::error(404, QStringLiteral("This job is already done."));
  store.insert(k("tasks"), left);
  putStore(backend, who.storeSlug(), store);
  // Only a shelf refill reports a moved quantity: such a job with qty 12 answers 12, and a job of
  // another status answers 0.
  const double moved = job->value(k("status")).toString() == QLatin1String("refill_shelf") ? num(*job, "qty") : 0;
  return BackendReply::json(QJsonObject{{k("ok"), true}, {k("moved"), moved}});
}

// ---- expiry lots

BackendReply listLots(TestBackend& backend, const Caller& who, const BackendRequest& r) {
  const auto days = wholeText(r.queryValue(k("days")));
  // Both ends are allowed: 1 and 365 pass, 0 and 366 do not.
  if (!days || *days < 1 || *days > 365)
    return invalid(QStringLiteral("days must be a whole number from 1 to 365."));
  QJsonArray lots;
  // Only the upper limit is tested. With days=30 a lot at 30 is listed and one at 31 is not, and a
  // lot with a negative number of days is listed as well.
  for (const QJsonValue& lot : storeOf(backend, who.storeSlug()).value(k("lots")).toArray())
    if (lot.toObject().value(k("days")).toDouble() <= double(*days))
      lots.append(lot);
  return BackendReply::json(QJsonObject{{k("lots"), lots}});
}

// ---- suppliers and goods receiving

BackendReply listSuppliers(TestBackend& backend, const Caller& who, const BackendRequest& r) {
  // Trimmed, so a query of spaces counts as empty and lists each supplier.
  const QString q = r.queryValue(k("q")).trimmed();
  QJsonArray found;
  for (const QJsonValue& v : storeOf(backend, who.storeSlug()).value(k("suppliers")).toArray()) {
    const QJsonObject s = v.toObject();
    bool hit = q.isEmpty();
    // One field that contains the text is enough, whatever its case.
    for (const char* key : {"name", "contact", "phone", "gstin"})
      hit = hit || s.value(k(key)).toString().contains(q, Qt::CaseInsensitive);
    // Phone and gstin can be searched but are not sent back.
    if (hit)
      found.append(QJsonObject{{k("id"), s.value(k("id"))}, {k("name"), s.value(k("name"))}, {k("contact"), s.value(k("contact"))}});
  }
  return BackendReply::json(QJsonObject{{k("suppliers"), found}});
}

// Prepares one receiving line for a scanned or chosen product: first the supplier, then the
// product, then the catalogue's values, then the supplier's own last prices on top. It changes
// nothing in the store.
BackendReply lookup(TestBackend& backend, const Caller& who, const BackendRequest& r) {
  const QString slug = who.storeSlug();
  const QJsonObject store = storeOf(backend, slug);
  std::optional<QJsonObject> supplier;
  // The supplier may be left out, but one that is given must exist. A malformed id leaves
  // "supplier" empty, so the one test below refuses both cases.
  if (r.hasQuery(k("supplier_id"))) {
    const auto sid = wholeText(r.queryValue(k("supplier_id")));
    if (sid)
      supplier = recordIn(store.value(k("suppliers")).toArray(), *sid);
    if (!supplier)
      return invalid(QStringLiteral("Unknown supplier."));
  }
  std::optional<QJsonObject> product;
  // product_id goes before code when both are given; the code is then ignored.
  if (r.hasQuery(k("product_id"))) {
    const auto pid = wholeText(r.queryValue(k("product_id")));
    if (!pid)
      return invalid(QStringLiteral("product_id must be a whole number."));
    product = productById(backend, slug, *pid);
  } else if (r.hasQuery(k("code"))) {
    product = productByCode(backend, slug, r.queryValue(k("code")).trimmed());
  } else {
    return invalid(QStringLiteral("Give a barcode or a product."));
  }
  // An unknown id and an unknown code both end here as 404, while a malformed product_id was
  // already refused with 422.
  if (!product)
    return BackendReply::error(404, QStringLiteral("No product with this code."));

  const qint64 id = product->value(k("id")).toInteger();
  // These catalogue values stand when no supplier is given or the supplier has no earlier price
  // for the product.
  QJsonObject line{{k("product_id"), id},
                   {k("name"), product->value(k("name"))},
                   {k("unit_price"), product->value(k("purchase_price"))},
                   {k("mrp"), product->value(k("mrp"))},
                   {k("tax"), product->value(k("tax_rate"))}};
  // The supplier's last price wins over the catalogue's.
  if (supplier) {
    for (const QJsonValue& v : store.value(k("last_prices")).toArray()) {
      const QJsonObject last = v.toObject();
      // Supplier and product must both match. The loop does not stop at a match, so of several the
      // last one in the list counts.
      if (last.value(k("supplier_id")).toInteger() == supplier->value(k("id")).toInteger() &&
          last.value(k("product_id")).toInteger() == id) {
        // With a catalogue price of 40 and a last price of 38 the line shows 38. The "from" text
        // is added only here, so its absence tells the client that the values are the catalogue's.
        line.insert(k("unit_price"), last.value(k("unit_price")));
        line.insert(k("mrp"), last.value(k("mrp")));
        line.insert(k("tax"), last.value(k("tax")));
        line.insert(k("from"), QStringLiteral("last receipt · ") + supplier->value(k("name")).toString() +
                                   QStringLiteral(" · ") + last.value(k("date")).toString());
      }
    }
  }
  return BackendReply::json(QJsonObject{{k("line"), line}});
}

BackendReply recentReceipts(TestBackend& backend, const Caller& who) {
  // Receipts come out in stored order, and receive() puts new ones at the front.
  return BackendReply::json(QJsonObject{{k("receipts"), storeOf(backend, who.storeSlug()).value(k("receipts"))}});
}

// The first problem of a goods receipt body, or none.
std::optional<QString> receiptProblem(TestBackend& backend, const QString& slug, const QJsonObject& body) {
  // The key must be present: null means no supplier, but a missing key is undefined and is
  // refused.
  const QJsonValue supplier = body.value(k("supplier_id"));
  if (!(supplier.isNull() || isWhole(supplier)))
    return QStringLiteral("supplier_id must be a supplier's id or null.");
  if (isWhole(supplier) && !recordIn(storeOf(backend, slug).value(k("suppliers")).toArray(), supplier.toInteger()))
    return QStringLiteral("Unknown supplier.");
  // An empty text passes, so a receipt without an invoice number sends "".
  if (!body.value(k("invoice_no")).isString())
    return QStringLiteral("invoice_no must be a text.");
  const QJsonValue lines = body.value(k("lines"));
  if (!lines.isArray() || lines.toArray().isEmpty())
    return QStringLiteral("A receipt needs at least one line.");
  const QJsonArray list = lines.toArray();
  for (int i = 0; i < list.size(); ++i) {
    if (!list[i].isObject())
      return QStringLiteral("Line %1 is not an object.").arg(i);
    const QJsonObject line = list[i].toObject();
    // The isWhole test comes first, so a fraction or a text is refused before toInteger() could
    // turn it into 0.
    if (!isWhole(line.value(k("product_id"))) || !productById(backend, slug, line.value(k("product_id")).toInteger()))
      return QStringLiteral("Line %1: unknown product.").arg(i);
    // A missing key fails isNumber, so each line must carry all five values, even when they are 0.
    for (const char* key : {"qty", "free_qty", "unit_price", "mrp", "tax_rate"}) {
      const QJsonValue v = line.value(k(key));
      if (!isNumber(v) || v.toDouble() < 0)
        return QStringLiteral("Line %1: %2 must be a number of 0 or more.").arg(i).arg(k(key));
    }
    // Paid and free goods count together: qty 0 with free_qty 5 is a valid line, 0 with 0 is not.
    if (num(line, "qty") + num(line, "free_qty") <= 0)
      return QStringLiteral("Line %1: nothing received.").arg(i);
    if (num(line, "tax_rate") > 100)
      return QStringLiteral("Line %1: tax_rate above 100.").arg(i);
    // Qt's ISO parser also takes a text that goes on after the date, for example with a time. The
    // length of 10 refuses that. The key must be present, with null for goods without an expiry
    // date.
    const QJsonValue expiry = line.value(k("expiry_date"));
    if (!(expiry.isNull() || (expiry.isString() && QDate::fromString(expiry.toString(), Qt::ISODate).isValid() &&
                              expiry.toString().size() == 10)))
      return QStringLiteral("Line %1: expiry_date must be YYYY-MM-DD or null.").arg(i);
  }
  return std::nullopt;
}

// Stores a goods receipt as a draft. All changes are made on one copy of the store and written by
// the single putStore at the end, so a return before it leaves the store untouched.
BackendReply receive(TestBackend& backend, const Caller& who, const BackendRequest& r) {
  const auto body = r.json();
  if (!body)
    return invalid(QStringLiteral("The body must be a JSON object."));
  static const QRegularExpression uidForm(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  const QJsonValue uid = body->value(k("client_uid"));
  if (!uid.isString() || !uidForm.match(uid.toString()).hasMatch())
    return invalid(QStringLiteral("client_uid is required."));
  const QString slug = who.storeSlug();
  QJsonObject store = storeOf(backend, slug);
  // Answers are filed by client_uid inside the store's own object, so equal ids from two stores do
  // not meet.
  QJsonObject answers = store.value(k("answers")).toObject();
  // Comes before the body check, so a repeat gets its answer even if the supplier or a product has
  // since gone. A refused receipt files no answer, and its client_uid can be used again after a
  // correction.
  if (answers.contains(uid.toString()))
    return BackendReply::json(answers.value(uid.toString()).toObject());
  if (const auto problem = receiptProblem(backend, slug, *body))
    return invalid(*problem);

  // The first id comes from the fixture; without the counter it would be 0.
  const qint64 id = store.value(k("next_purchase_id")).toInteger();
  store.insert(k("next_purchase_id"), id + 1);
  const QJsonValue supplierId = body->value(k("supplier_id"));
  // receiptProblem has already found a given supplier, so nullopt here means the body said null,
  // and the receipt then shows an empty supplier name.
  const auto supplier = isWhole(supplierId) ? recordIn(store.value(k("suppliers")).toArray(), supplierId.toInteger())
                                            : std::nullopt;
  QJsonArray receipts = store.value(k("receipts")).toArray();
  // Put at the front so that the newest is listed first. "items" is the number of lines, not of
  // pieces, and the date is the backend's own, not one from the body.
  receipts.prepend(QJsonObject{{k("id"), id},
                               {k("supplier"), supplier ? supplier->value(k("name")) : QJsonValue(QString())},
                               {k("invoice_no"), body->value(k("invoice_no"))},
                               {k("date"), QDate::currentDate().toString(Qt::ISODate)},
                               {k("items"), body->value(k("lines")).toArray().size()},
                               {k("status"), k("draft")}});
  store.insert(k("receipts"), receipts);
  QJsonArray purchases = store.value(k("purchases")).toArray();
  // Keeps the full body with its lines next to the short entry in "receipts"; the shared id links
  // the two. Inserting it replaces an "id" that the body may have brought.
  QJsonObject kept = *body;
  kept.insert(k("id"), id);
  purchases.append(kept);
  store.insert(k("purchases"), purchases);
  const QJsonObject answer{{k("purchase_id"), id}, {k("status"), k("draft")}};
  // Filed in the same write as the receipt itself, so there is no receipt without an answer for
  // its repeat.
  answers.insert(uid.toString(), answer);
  store.insert(k("answers"), answers);
  putStore(backend, slug, store);
  return BackendReply::json(answer);
}

// ---- stock counts

bool counted(const QJsonObject& item) { return isNumber(item.value(k("actual"))); }

// Gives the figures for the list of counts without the items. Lines not yet counted add to "total"
// but to nothing else.
QJsonObject summaryOf(const QJsonObject& count) {
  int done = 0, shortCount = 0, extra = 0;
  double value = 0;
  const QJsonArray items = count.value(k("items")).toArray();
  for (const QJsonValue& v : items) {
    const QJsonObject item = v.toObject();
    if (!counted(item))
      continue;
    ++done;
    const double diff = num(item, "actual") - num(item, "system");
    // A true comparison adds 1, so a line raises either "short" or "extra", or neither when the
    // stock is right.
    shortCount += diff < 0;
    extra += diff > 0;
    // The value keeps its sign, so gains offset losses: 2 short at cost 50 and 1 extra at cost 20
    // give -100 + 20 = -80. applyCount adds the absolute amounts instead, which would be 120 here.
    value += diff * num(item, "cost");
  }
  return QJsonObject{{k("id"), count.value(k("id"))},     {k("no"), count.value(k("no"))},
                     {k("status"), count.value(k("status"))}, {k("counted"), done},
                     {k("total"), items.size()},           {k("short"), shortCount},
                     {k("extra"), extra},                  {k("value"), round2(value)}};
}

// The count's position in the store's list, or -1.
int countAt(const QJsonArray& counts, const QString& idText) {
  // A malformed id also gives -1, so callers answer 404 for it just as for an unknown one.
  const auto id = wholeText(idText);
  if (!id)
    return -1;
  for (int i = 0; i < counts.size(); ++i)
    if (counts[i].toObject().value(k("id")).toInteger() == *id)
      return i;
  return -1;
}

// Only these two states accept new quantities. A count in "review", waiting for approval or
// applied is closed to saveCount.
bool isOpen(const QJsonObject& count) {
  const QString status = count.value(k("status")).toString();
  return status == QLatin1String("counting") || status == QLatin1String("draft");
}

BackendReply listCounts(TestBackend& backend, const Caller& who) {
  QJsonArray out;
  for (const QJsonValue& c : storeOf(backend, who.storeSlug()).value(k("counts")).toArray())
    out.append(summaryOf(c.toObject()));
  return BackendReply::json(QJsonObject{{k("counts"), out}});
}

// Opens a count with one line for each product in the store's catalogue at this moment; later
// changes to the catalogue do not reach it.
BackendReply startCount(TestBackend& backend, const Caller& who, const BackendRequest& r) {
  if (!r.json())
    return invalid(QStringLiteral("The body must be a JSON object."));
  const QString slug = who.storeSlug();
  QJsonObject store = storeOf(backend, slug);
  const qint64 id = store.value(k("next_count_id")).toInteger();
  store.insert(k("next_count_id"), id + 1);
  QJsonArray items;
  for (const QJsonValue& v : catalogOf(backend, slug)) {
    const QJsonObject p = v.toObject();
    items.append(QJsonObject{{k("product_id"), p.value(k("id"))},
                             {k("product"), p.value(k("name"))},
                             {k("barcode"), p.value(k("barcode"))},
                             {k("system"), p.value(k("stock"))},
                             {k("actual"), QJsonValue::Null},
                             {k("cost"), p.value(k("purchase_price")).toVariant().toDouble()}});
  }
  // The number is padded to four digits: id 7 becomes CNT-0007, and 12345 stays CNT-12345.
  const QJsonObject count{{k("id"), id},
                          {k("no"), QStringLiteral("CNT-%1").arg(id, 4, 10, QLatin1Char('0'))},
                          {k("status"), k("counting")},
                          {k("items"), items}};
  QJsonArray counts = store.value(k("counts")).toArray();
  // New counts go to the front, so listCounts shows the newest first.
  counts.prepend(count);
  store.insert(k("counts"), counts);
  putStore(backend, slug, store);
  return BackendReply::json(QJsonObject{{k("count"), count}});
}

BackendReply getCount(TestBackend& backend, const Caller& who, const BackendRequest& r) {
  const QJsonArray counts = storeOf(backend, who.storeSlug()).value(k("counts")).toArray();
  const int at = countAt(counts, r.args.value(0));
  if (at < 0)
    return BackendReply::error(404, QStringLiteral("No such count."));
  // Sends the whole count with its items, while the list sends summaries.
  return BackendReply::json(QJsonObject{{k("count"), counts[at]}});
}

// Takes an object of product id to quantity and fills in those lines. Lines not named keep what
// they had, so a count can be saved in several parts, and a product sent again replaces its
// earlier quantity.
BackendReply saveCount(TestBackend& backend, const Caller& who, const BackendRequest& r) {
  const QString slug = who.storeSlug();
  QJsonObject store = storeOf(backend, slug);
  QJsonArray counts = store.value(k("counts")).toArray();
  const int at = countAt(counts, r.args.value(0));
  if (at < 0)
    return BackendReply::error(404, QStringLiteral("No such count."));
  const auto body = r.json();
  if (!body || !body->value(k("counts")).isObject())
    return invalid(QStringLiteral("counts must be an object of product id to quantity."));
  QJsonObject count = counts[at].toObject();
  // Checked before the entries, so a closed count answers 409 whatever quantities were sent.
  if (!isOpen(count))
    return BackendReply::error(409, QStringLiteral("This count is closed."));
  QJsonArray items = count.value(k("items")).toArray();
  const QJsonObject entries = body->value(k("counts")).toObject();
  // All or nothing: every entry is checked before any is kept.
  QHash<int, double> changes;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    const auto pid = wholeText(it.key());
    // When the key is not a whole number the loop does not run, so "abc" gets the same refusal as
    // a product outside this count.
    int found = -1;
    for (int i = 0; pid && i < items.size(); ++i)
      if (items[i].toObject().value(k("product_id")).toInteger() == *pid)
        found = i;
    if (found < 0)
      return invalid(QStringLiteral("Product %1 is not in this count.").arg(it.key()));
    if (!isNumber(it.value()) || it.value().toDouble() < 0)
      return invalid(QStringLiteral("The quantity of product %1 must be a number of 0 or more.").arg(it.key()));
    // Stored by line position, not by key: "7" and "007" name the same product and make one
    // change, which "saved" counts once.
    changes.insert(found, it.value().toDouble());
  }
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    // An item read from the array is a copy, so the changed one has to be put back into its place.
    QJsonObject item = items[it.key()].toObject();
    item.insert(k("actual"), it.value());
    items[it.key()] = item;
  }
  // Each level is a copy, so the change must be carried up step by step: items into the count, the
  // count into the list, the list into the store, and the store into the state.
  count.insert(k("items"), items);
  counts[at] = count;
  store.insert(k("counts"), counts);
  putStore(backend, slug, store);
  // An empty "counts" object is accepted and saves 0 lines.
  return BackendReply::json(QJsonObject{{k("ok"), true}, {k("saved"), changes.size()}});
}

BackendReply applyCount(TestBackend& backend, const Caller& who, const BackendRequest& r) {
  // The route asks for the right "stock"; applying needs "owner" on top of that, tested before the
  // count is even looked up.
  if (!who.can(QStringLiteral("owner")))
    return BackendReply::error(403, QStringLiteral("Only the owner can apply a count."));
  const QString slug = who.storeSlug();
  QJsonObject store = storeOf(backend, slug);
  QJsonArray counts = store.value(k("counts")).toArray();
  const int at = countAt(counts, r.args.value(0));
  if (at < 0)
    return BackendReply::error(404, QStringLiteral("No such count."));
  if (!r.json())
    return invalid(QStringLiteral("The body must be a JSON object."));
  QJsonObject count = counts[at].toObject();
  const QString status = count.value(k("status")).toString();
  // Stops a count from being applied twice or sent for approval again. A count in "review" passes
  // and goes on to the approval test.
  if (status == QLatin1String("applied") || status == QLatin1String("pending_approval"))
    return BackendReply::error(409, QStringLiteral("This count is already applied or waiting for approval."));
  QJsonArray items = count.value(k("items")).toArray();
  double worth = 0;
  int adjusted = 0;
  for (const QJsonValue& v : items) {
    const QJsonObject item = v.toObject();
    if (!counted(item))
      continue;
    const double diff = num(item, "actual") - num(item, "system");
    // Absolute amounts, so that a surplus cannot hide a shortage. 3 short and 2 extra at cost 500
    // each are worth 1500 + 1000 = 2500, although they net to -500.
    worth += std::abs(diff) * num(item, "cost");
    // Counts the lines that really differ. It has to happen before "system" is overwritten below,
    // since no line would differ afterwards.
    adjusted += diff != 0;
  }
  QJsonObject answer;
  // An owner's approval on the website clears the way ("review"); else a large difference waits.
  if (status != QLatin1String("review") && worth > kApprovalValue) {
    // Reached only above the limit; a worth of exactly 2000 is applied at once. The items stay as
    // they are, so the differences can still be seen while the count waits.
    count.insert(k("status"), k("pending_approval"));
    answer = QJsonObject{{k("status"), k("pending_approval")}};
  } else {
    // The counted quantity becomes the count's system quantity, so its summary then shows no
    // difference. Lines that were not counted keep their old value and are not treated as 0.
    for (int i = 0; i < items.size(); ++i) {
      QJsonObject item = items[i].toObject();
      if (counted(item))
        item.insert(k("system"), item.value(k("actual")));
      items[i] = item;
    }
    count.insert(k("items"), items);
    count.insert(k("status"), k("applied"));
    answer = QJsonObject{{k("status"), k("applied")}, {k("adjusted"), adjusted}};
  }
  // Both outcomes are stored here, so the new status holds for the next request as well.
  counts[at] = count;
  store.insert(k("counts"), counts);
  putStore(backend, slug, store);
  return BackendReply::json(answer);
}

}  // namespace

void registerStockRoutes(TestBackend& backend) {
  // Every stock path needs the right "stock"; the handler sees the caller.
  auto add = [&backend](const QString& method, const QString& path,
                        std::function<BackendReply(const Caller&, const BackendRequest&)> handler) {
    // The handler is captured by value because the parameter is gone once add() returns, long
    // before a request arrives. The backend is captured by reference and must outlive its routes.
    backend.route(method, kBase + path, [&backend, handler](const BackendRequest& r) {
      // kRight is asked for in this one place, so a route added through add() cannot leave it out.
      return backend.withRight(r, kRight, [&](const Caller& who) { return handler(who, r); });
    });
  };
  // The handlers copy this pointer, which keeps their captures short.
  TestBackend* b = &backend;
  add(k("GET"), k("/tasks"), [b](const Caller& who, const BackendRequest&) { return listTasks(*b, who); });
  // The "{}" stands for the job's id, which finishTask reads as r.args.value(0).
  add(k("POST"), k("/tasks/{}"), [b](const Caller& who, const BackendRequest& r) { return finishTask(*b, who, r); });
  add(k("GET"), k("/expiry"), [b](const Caller& who, const BackendRequest& r) { return listLots(*b, who, r); });
  add(k("GET"), k("/suppliers"), [b](const Caller& who, const BackendRequest& r) { return listSuppliers(*b, who, r); });
  add(k("GET"), k("/receive/lookup"), [b](const Caller& who, const BackendRequest& r) { return lookup(*b, who, r); });
  add(k("GET"), k("/receive/recent"), [b](const Caller& who, const BackendRequest&) { return recentReceipts(*b, who); });
  add(k("POST"), k("/receive"), [b](const Caller& who, const BackendRequest& r) { return receive(*b, who, r); });
  // The same path serves two methods: GET lists the counts and POST starts a new one.
  add(k("GET"), k("/counts"), [b](const Caller& who, const BackendRequest&) { return listCounts(*b, who); });
  add(k("POST"), k("/counts"), [b](const Caller& who, const BackendRequest& r) { return startCount(*b, who, r); });
  add(k("GET"), k("/counts/{}"), [b](const Caller& who, const BackendRequest& r) { return getCount(*b, who, r); });
  // The usual order for a count is start, save as often as needed, then apply; once applied or
  // waiting for approval it takes no more quantities.
  add(k("POST"), k("/counts/{}/save"), [b](const Caller& who, const BackendRequest& r) { return saveCount(*b, who, r); });
  add(k("POST"), k("/counts/{}/apply"), [b](const Caller& who, const BackendRequest& r) { return applyCount(*b, who, r); });
}
