/*
 * Builds a goods receipt in memory and sends it as a draft. A scanned or typed text goes from
 * search() to add(), which grows a line already listed or asks the backend and puts a new line in
 * front. save() copies the lines into a Request, posts it, and after a success lets keepUnsent()
 * subtract what was sent. Questions to the view are a signal followed by an awaited answer, which
 * comes back through the invokable methods. Each coroutine checks its QPointer after an await,
 * because the screen can be destroyed while it is suspended.
 */
#include "receive_screen.h"

#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/money.h"
#include "data/product.h"
#include "i18n/i18n.h"
#include "line_editor.h"
#include "stock_api.h"

#include <QJSValue>
#include <QJsonArray>
#include <QVariantMap>

#include <algorithm>

namespace {

QString receivePath() { return QStringLiteral("/api/v1/store/stock/receive"); }
QString lookupPath() { return QStringLiteral("/api/v1/store/stock/receive/lookup"); }
QString recentPath() { return QStringLiteral("/api/v1/store/stock/receive/recent"); }

// Only values that are set become parameters: product 7 with no code and no supplier gives just
// product_id=7.
Query lookupQuery(const std::optional<QString>& code, const std::optional<qint64>& productId,
                  const std::optional<qint64>& supplierId) {
  Query q;
  if (code)
    q.append({QStringLiteral("code"), *code});
  if (productId)
    q.append({QStringLiteral("product_id"), QString::number(*productId)});
  if (supplierId)
    q.append({QStringLiteral("supplier_id"), QString::number(*supplierId)});
  return q;
}

// No catalogue counts as no hits, so search() goes on to ask the backend by code.
QList<Product> matches(const Catalog* catalog, const QString& text, int limit) {
  return catalog ? catalog->search(text, limit) : QList<Product>();
}

// The pick sheet's rows: [{id, name, barcode}].
QVariantList pickRows(const QList<Product>& hits) {
  QVariantList rows;
  for (const Product& p : hits) {
    QVariantMap row;
    row.insert(QStringLiteral("id"), p.id());
    row.insert(QStringLiteral("name"), p.name());
    row.insert(QStringLiteral("barcode"), p.barcode());
    rows.append(row);
  }
  return rows;
}

QJsonValue idOrNull(const std::optional<qint64>& id) { return id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null); }

QString textOf(const QJsonObject& o, const char* key) { return Product::asText(o.value(QLatin1String(key))); }

// What a view hands back for an object: a map, or a JavaScript value.
QJsonObject objectOf(const QVariant& v) {
  // A JavaScript value has to be unwrapped into a plain variant before its map can be read.
  // Whatever is no object ends as an empty one, which supplier() takes as no choice.
  if (v.canConvert<QJSValue>() && v.metaType() == QMetaType::fromType<QJSValue>())
    return QJsonObject::fromVariantMap(v.value<QJSValue>().toVariant().toMap());
  if (v.metaType() == QMetaType::fromType<QJsonObject>())
    return v.toJsonObject();
  return QJsonObject::fromVariantMap(v.toMap());
}

}  // namespace

// Without an app instance both pointers are null: requests then end without an answer and the
// catalogue steps are skipped.
ReceiveScreen::ReceiveScreen(QObject* parent)
    : ReceiveScreen(BusinessApp::instance() ? BusinessApp::instance()->api() : nullptr,
                    BusinessApp::instance() ? BusinessApp::instance()->catalog() : nullptr, parent) {}

ReceiveScreen::ReceiveScreen(Api* api, Catalog* catalog, QObject* parent)
    : QObject(parent), api_(api), catalog_(catalog), clientUid_(bill_queue::newBillUid()) {
  // The texts are translated when they are read, so a language change only has to make the view
  // read them again.
  i18n::retranslates(this, &ReceiveScreen::changed);
  loadRecent();
}

ReceiveScreen::~ReceiveScreen() = default;

// Two lines of 3 at 10.0 and 2 at 5.5 give 41.0.
double ReceiveScreen::total() const {
  double sum = 0;
  for (const Line& l : lines_)
    sum += l->qty * l->unitPrice;
  return sum;
}

// Returns the list's own shared line, not a copy, so a change to it shows on the screen. Null when
// the product has no line yet.
ReceiveScreen::Line ReceiveScreen::lineOf(qint64 productId) const {
  for (const Line& l : lines_)
    if (l->productId == productId)
      return l;
  return nullptr;
}

// Only the paid quantity grows; the free quantity and the line's place in the list stay.
ReceiveScreen::Line ReceiveScreen::grow(const Line& line) {
  line->qty += 1;
  Q_EMIT changed();
  return line;
}

QString ReceiveScreen::grownText(const Line& line) const {
  return line->name + QStringLiteral(" × ") + money::qtyText(line->qty);
}

// On the way to add() exactly one of code and product id is set: the id from an exact code hit or
// the pick sheet, the code when the catalogue finds nothing.
QCoro::Task<> ReceiveScreen::search(QString text) {
  QPointer<ReceiveScreen> self(this);
  std::optional<qint64> productId;
  std::optional<QString> code;
  if (catalog_) {
    if (const auto known = catalog_->byCode(text))
      productId = known->id();
  }
  if (!productId) {
    const QList<Product> hits = matches(catalog_, text, kSearchLimit);
    if (hits.isEmpty()) {
      code = text.trimmed();
    } else {
      // Even a single match is offered, never taken on its own.
      const QVariantList rows = pickRows(hits);
      // A directly connected handler runs inside the emit, so the question is asked first and is
      // there before an answer can come.
      auto asked = productPick_.ask();
      Q_EMIT pickProduct(rows);
      // No value means the sheet was closed: nothing is added and the typed text stays in the
      // field.
      const std::optional<QVariant> picked = co_await std::move(asked);
      if (!self || !picked)
        co_return;
      productId = picked->toLongLong();
    }
  }
  const QString message = co_await self->add(code, productId);
  if (!self)
    co_return;
  self->snack(message);
  // The field is emptied after a failure too, ready for the next scan.
  self->setQuery(QString());
}

// Looks for the product among the lines before asking the backend, so another unit of a listed
// product needs no request. It returns the message instead of showing it; search() does that.
QCoro::Task<QString> ReceiveScreen::add(std::optional<QString> code, std::optional<qint64> productId) {
  QPointer<ReceiveScreen> self(this);
  Line found;
  if (productId)
    found = lineOf(*productId);
  // The code may belong to a product that is already listed, which only the catalogue can tell
  // here, as lines hold no barcode.
  if (!found && code && catalog_) {
    if (const auto known = catalog_->byCode(*code))
      found = lineOf(known->id());
  }
  if (found)
    co_return grownText(grow(found));

  const stock_api::Result result =
      co_await stock_api::get(api_, lookupPath(), lookupQuery(code, productId, supplierId_));
  if (!self)
    co_return QString();
  const QJsonValue lineJson = result.answer.value(QLatin1String("line"));
  if (result.ok() && lineJson.isObject()) {
    const QJsonObject line = lineJson.toObject();
    const qint64 id = Product::asWhole(line.value(QLatin1String("product_id"))).value_or(0);
    // Another add() may have listed the same product while this one waited. Growing that line
    // keeps one line per product, which lineOf() and the row keys rely on.
    if (Line known = self->lineOf(id))
      co_return self->grownText(self->grow(known));
    // The quantity keeps its default of 1, as the message below says; free quantity and expiry are
    // left for the line editor.
    auto made = std::make_shared<ReceiveLine>();
    made->productId = id;
    made->name = textOf(line, "name");
    made->unitPrice = money::toD(line.value(QLatin1String("unit_price")));
    made->mrp = money::toD(line.value(QLatin1String("mrp")));
    // The lookup calls the rate "tax", while toJson() sends it as "tax_rate".
    made->taxRate = money::toD(line.value(QLatin1String("tax")));
    made->from = textOf(line, "from");
    // New lines go in front, so the list runs newest first and request() has to walk it backwards.
    self->lines_.prepend(made);
    Q_EMIT self->changed();
    co_return made->name + QString::fromUtf8(" × 1");
  }
  if (result.refused() && result.status == 404)
    co_return code.value_or(QString()) + QString::fromUtf8(" — ") + i18n::t("No product with this barcode.");
  if (result.refused())
    co_return i18n::t(result.message);
  co_return i18n::t("Receiving needs the internet.");
}

// The row counts in the order of lines_, the same as in lineRows(). The editor becomes a child of
// this screen and is released in lineEditorClosed().
LineEditor* ReceiveScreen::edit(int row) {
  if (row < 0 || row >= lines_.size())
    return nullptr;
  auto* editor = new LineEditor(lines_.at(row), this);
  Q_EMIT lineEditorOpened(editor);
  return editor;
}

void ReceiveScreen::lineEditorClosed(LineEditor* editor) {
  // Closed whichever way: lines with nothing received leave the receipt.
  lines_.removeIf([](const Line& l) { return !(l->qty > 0); });
  // Only an editor made by this screen is deleted. deleteLater() waits for the event loop, since
  // the editor may still be running the code that led here.
  Q_EMIT changed();
  if (editor && editor->parent() == this)
    editor->deleteLater();
}

QCoro::Task<> ReceiveScreen::supplier() {
  QPointer<ReceiveScreen> self(this);
  auto asked = supplierPick_.ask();
  Q_EMIT pickSupplier();
  const std::optional<QVariant> answer = co_await std::move(asked);
  // Cancel leaves the supplier chosen before as it was.
  if (!self || !answer || !answer->isValid() || answer->isNull())
    co_return;
  const QJsonObject chosen = objectOf(*answer);
  if (chosen.isEmpty())
    co_return;
  // The id goes into later lookups as well as the receipt; lines already listed keep the prices
  // they came with.
  self->supplierId_ = Product::asWhole(chosen.value(QLatin1String("id")));
  self->supplierName_ = Product::asText(chosen.value(QLatin1String("name")));
  Q_EMIT self->changed();
}

// Invalid and null both become the empty answer, which supplier() takes as Cancel.
void ReceiveScreen::supplierPicked(const QVariant& supplier) {
  supplierPick_.answer(supplier.isValid() && !supplier.isNull() ? std::optional(supplier) : std::nullopt);
}

ReceiveScreen::Request ReceiveScreen::request() const {
  // What goes out, oldest line first, with the quantities each line had then.
  Request r;
  OrderedJsonArray lines;
  for (auto it = lines_.crbegin(); it != lines_.crend(); ++it) {
    // Pairs the live line with a copy of its values now. keepUnsent() needs both: the copy tells
    // what was sent, the pointer which line to reduce.
    r.sent.append(qMakePair(*it, **it));
    lines.append((*it)->toJson());
  }
  // Kept untrimmed, because save() compares it with the field's text to see whether it was changed
  // meanwhile.
  r.invoice = invoice_;
  r.body.add("client_uid", QJsonValue(clientUid_));
  r.body.add("supplier_id", idOrNull(supplierId_));
  r.body.add("invoice_no", QJsonValue(invoice_.trimmed()));
  r.body.add("lines", lines);
  return r;
}

QCoro::Task<> ReceiveScreen::save() {
  // busy_ allows one save at a time; a second press during the request or the dialog does nothing.
  if (lines_.isEmpty() || busy_)
    co_return;
  QPointer<ReceiveScreen> self(this);
  busy_ = true;
  Q_EMIT changed();

  // A request whose answer was lost may have been kept by the backend: it goes out
  // again exactly as it was, and what was scanned since follows in a receipt of its own.
  bool more = true;
  while (more) {
    const bool again = self->unanswered_.has_value();
    const Request r = again ? *self->unanswered_ : self->request();
    // Cleared before the request, so a refusal leaves nothing to repeat: the next save builds a
    // new body from the lines as they are then, under the same client uid. The copy in r outlives
    // the reset.
    self->unanswered_.reset();
    const stock_api::Result result = co_await stock_api::post(self->api_, receivePath(), r.body);
    if (!self)
      co_return;
    more = false;
    if (result.ok()) {
      auto asked = self->saved_.ask();
      Q_EMIT self->showSaved(i18n::t("Draft receipt saved") + QString::fromUtf8(" #") +
                                 textOf(result.answer, "purchase_id"),
                             i18n::t("The office checks the invoice and finalizes it on the website — the stock is "
                                     "added then."));
      // busy_ stays set and the lines stay listed until the dialog is closed.
      co_await std::move(asked);
      if (!self)
        co_return;
      // Has to run before the check for remaining lines below, which would otherwise count what
      // was just saved.
      self->keepUnsent(r.sent);
      if (self->invoice_ == r.invoice)  // an invoice typed since belongs to the next receipt
        self->setInvoice(QString());
      // Changed before the loop can turn again, so that the remaining lines go out as a new
      // receipt and not as a repeat of the saved one.
      self->clientUid_ = bill_queue::newBillUid();
      self->loadRecent();
      // Only a repeated request is followed by another. Say 5 went out unanswered and 2 more were
      // scanned: the repeat saves the 5, keepUnsent() leaves 2, and the next turn sends those.
      // After a first-time save the rest waits for the user.
      more = again && !self->lines_.isEmpty();
    } else if (result.refused()) {
      self->snack(i18n::t(result.message), stock_api::kRed);
    } else {
      // Keeps body, line copies and invoice together, so the next save repeats exactly this
      // request.
      self->unanswered_ = r;
      self->snack(i18n::t("Not saved — no internet. Your items are still here; try again."), stock_api::kRed);
    }
  }
  self->busy_ = false;
  Q_EMIT self->changed();
}

void ReceiveScreen::keepUnsent(const QList<QPair<Line, ReceiveLine>>& sent) {
  // The saved receipt holds what each line had when it went out: a line keeps only
  // what was added to it meanwhile (a scan during the save), so nothing is received
  // twice; a line with nothing left, or one that was made smaller, leaves the screen.
  for (const auto& [line, then] : sent) {
    // Sent 5 and now 7 leaves 2; sent 5 and now 3 would be -2 and becomes 0. A line that has left
    // lines_ meanwhile is still alive through the shared pointer in the pair.
    line->qty = std::max(line->qty - then.qty, 0.0);
    line->freeQty = std::max(line->freeQty - then.freeQty, 0.0);
  }
  lines_.removeIf([](const Line& l) { return !(l->qty > 0) && !(l->freeQty > 0); });
}

QCoro::Task<> ReceiveScreen::loadRecent() {
  QPointer<ReceiveScreen> self(this);
  // Each call takes a new number, and only the latest may fill the list, so a slow earlier answer
  // cannot replace a newer one. A failed load is silent and keeps the old rows.
  const quint64 seq = ++recentSeq_;
  const stock_api::Result result = co_await stock_api::get(api_, recentPath());
  if (!self || seq != self->recentSeq_ || !result.ok())
    co_return;
  if (auto receipts = stock_api::objects(result.answer.value(QLatin1String("receipts")))) {
    self->recent_ = std::move(*receipts);
    Q_EMIT self->changed();
  }
}

// Without a colour the signal carries an invalid QColor, and the false flag tells the view to use
// its standard one.
void ReceiveScreen::snack(const QString& text, std::optional<quint32> colour) {
  Q_EMIT snackShown(text, colour ? QColor::fromRgba(*colour) : QColor(), colour.has_value());
}

QString ReceiveScreen::supplierText() const {
  return supplierName_.isEmpty() && !supplierId_ ? i18n::t("Choose the supplier") : supplierName_;
}

// An unchanged text sends no signal, so a field bound both ways does not set off another round.
void ReceiveScreen::setInvoice(const QString& text) {
  if (text == invoice_)
    return;
  invoice_ = text;
  Q_EMIT invoiceChanged();
}

void ReceiveScreen::setQuery(const QString& text) {
  if (text == query_)
    return;
  query_ = text;
  Q_EMIT queryChanged();
}

// Builds subtitles such as "cost ₹10.00 · MRP ₹12.00 · +2 free · exp 5-3-2026"; the free part
// appears only above zero.
QVariantList ReceiveScreen::lineRows() const {
  QVariantList rows;
  for (const Line& l : lines_) {
    QString subtitle = i18n::t("cost") + QLatin1Char(' ') + money::money(l->unitPrice) + QStringLiteral(" · MRP ") +
                       money::money(l->mrp);
    if (l->freeQty > 0)
      subtitle += QStringLiteral(" · +") + money::qtyText(l->freeQty) + QLatin1Char(' ') + i18n::t("free");
    if (l->expiry)
      subtitle += QStringLiteral(" · ") + i18n::t("exp") + QLatin1Char(' ') + receive_line::shortDate(*l->expiry);
    else
      subtitle += QStringLiteral(" · ") + i18n::t("no expiry");
    QVariantMap row;
    row.insert(QStringLiteral("productId"), l->productId);
    // Unique as long as each product has a single line, which add() sees to.
    row.insert(QStringLiteral("key"), QStringLiteral("recv-line-") + QString::number(l->productId));
    row.insert(QStringLiteral("name"), l->name);
    row.insert(QStringLiteral("subtitle"), subtitle);
    row.insert(QStringLiteral("qtyText"), QStringLiteral("× ") + money::qtyText(l->qty));
    rows.append(row);
  }
  return rows;
}

// Counts lines, not units: two lines of 5 each read "2 items".
QString ReceiveScreen::barText() const {
  return QString::number(lines_.size()) + QLatin1Char(' ') + i18n::t("items") + QStringLiteral(" · ") +
         money::money(total());
}

QVariantList ReceiveScreen::recentRows() const {
  QVariantList rows;
  for (const QJsonObject& r : recent_) {
    // Any other status is shown as finalized.
    const bool draft = textOf(r, "status") == QLatin1String("draft");
    QVariantMap row;
    row.insert(QStringLiteral("draft"), draft);
    row.insert(QStringLiteral("first"), QLatin1Char('#') + textOf(r, "id") + QStringLiteral(" · ") +
                                            textOf(r, "supplier") + QLatin1Char(' ') + textOf(r, "invoice_no"));
    row.insert(QStringLiteral("second"), textOf(r, "date") + QStringLiteral(" · ") + textOf(r, "items") +
                                             QLatin1Char(' ') + i18n::t("items") + QStringLiteral(" · ") +
                                             (draft ? i18n::t("waiting for the office") : i18n::t("finalized")));
    rows.append(row);
  }
  return rows;
}
