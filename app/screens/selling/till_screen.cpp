/*
 * Runs the selling screen: finds products by code or name, puts them in the cart, edits lines and
 * takes the bill through payment. Steps that need the cashier are coroutines that open a question,
 * emit a signal for the view and wait for its answer. The screen can be destroyed or the cart
 * locked during such a wait, so they test a guarded pointer, and where needed the lock, again
 * before going on. The cart holds the bill itself; this class keeps only the search, the open
 * questions and the checkout flag.
 */
#include "till_screen.h"

#include "api/api_call.h"
#include "bill_done_screen.h"
#include "business_app.h"
#include "checkout.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/money.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "line_sheet.h"
#include "till_hits.h"
#include "till_lines.h"
#include "utils/printer_settings.h"

namespace {

Query lookupQuery(const QString& code) {
  return Query{{QStringLiteral("code"), code}};
}

QString lookupPath() {
  return QStringLiteral("/api/v1/store/lookup");
}

QString nearExpiryText(const Product& p) {
  const auto days = p.expiryDays();
  return p.name() + QStringLiteral(" — ") + i18n::t("expires in") + QLatin1Char(' ') +
         (days ? QString::number(*days) : QStringLiteral("?")) + QLatin1Char(' ') + i18n::t("days") +
         QStringLiteral(". ") + i18n::t("Sell it anyway?");
}

}  // namespace

// Without a running app each dependency is null, which is why the methods test theirs before use.
TillScreen::TillScreen(QObject* parent)
    : TillScreen(BusinessApp::instance() ? BusinessApp::instance()->cart() : nullptr,
                 BusinessApp::instance() ? BusinessApp::instance()->catalog() : nullptr,
                 BusinessApp::instance() ? BusinessApp::instance()->queue() : nullptr,
                 BusinessApp::instance() ? BusinessApp::instance()->session() : nullptr,
                 BusinessApp::instance() ? BusinessApp::instance()->api() : nullptr, parent) {}

TillScreen::TillScreen(Cart* cart, Catalog* catalog, BillQueue* queue, Session* session, Api* api, QObject* parent)
    : QObject(parent), cart_(cart), catalog_(catalog), queue_(queue), session_(session), api_(api),
      lines_(new TillLines(cart, this)), hits_(new TillHits(this)) {
  if (cart)
    connect(cart, &Cart::changed, this, &TillScreen::changed);
  if (catalog)
    connect(catalog, &Catalog::changed, this, &TillScreen::changed);
  i18n::retranslates(this, &TillScreen::changed);
}

TillScreen::~TillScreen() = default;

// The search runs again even when the text is unchanged, so the hits can follow a changed
// catalogue; only the signal depends on a new text. Fewer than two characters after trimming empty
// the list.
void TillScreen::setSearch(const QString& text) {
  if (text != search_) {
    search_ = text;
    Q_EMIT searchChanged();
  }
  setHits(text.trimmed().size() < 2 || !catalog_ ? QList<Product>() : catalog_->search(text));
}

void TillScreen::setHits(QList<Product> hits) {
  hits_->setHits(std::move(hits));
}

const QList<Product>& TillScreen::hits() const {
  return hits_->hits();
}

void TillScreen::clearField() {
  if (!search_.isEmpty()) {
    search_.clear();
    Q_EMIT searchChanged();
  }
  setHits({});
}

void TillScreen::clearUnlessLocked() {
  // A code refused while a bill is being sent stays in the field.
  if (!cart_ || !cart_->locked())
    clearField();
}

void TillScreen::clearSearch() {
  clearField();
}

QString TillScreen::catalogHint() const {
  if (!catalog_ || catalog_->count() > 0)
    return QString();
  return catalog_->loading() ? i18n::t("Reading your products…")
                             : i18n::t("No products on this phone yet — connect to the internet once.");
}

bool TillScreen::hasCustomer() const {
  return cart_ && cart_->customer().has_value();
}

QString TillScreen::customerName() const {
  return hasCustomer() ? cart_->customer()->name : i18n::t("Walk-in customer");
}

bool TillScreen::hasLines() const {
  return cart_ && !cart_->isEmpty();
}

QString TillScreen::countLine() const {
  if (!cart_)
    return QString();
  QString line = QString::number(cart_->count()) + QLatin1Char(' ') + i18n::t("items");
  if (cart_->billDiscount() > 0)
    line += QStringLiteral(" · ") + i18n::t("discount") + QLatin1Char(' ') + money::money(cart_->billDiscount());
  return line;
}

QString TillScreen::totalText() const {
  return money::money(cart_ ? cart_->grandTotal() : 0);
}

// Gives the message for a refused add. Success and near expiry fall to the default and give none,
// because near expiry is a question that add() asks.
std::optional<QString> TillScreen::why(const Product& p, AddResult result) {
  switch (result) {
  case AddResult::outOfStock: return p.name() + QStringLiteral(": ") + i18n::t("out of stock");
  case AddResult::onlyInBackstock:
    return p.name() + QStringLiteral(": ") + i18n::t("no stock on the shelf") + QStringLiteral(" — ") +
           money::qtyText(p.backstock()) + QLatin1Char(' ') + i18n::t("in back stock. Move it to the shelf first.");
  case AddResult::expired: return p.name() + QStringLiteral(": ") + i18n::t("expired — cannot be sold");
  case AddResult::tooLarge: return p.name() + QStringLiteral(": ") + i18n::t(Cart::tooLargeText());
  case AddResult::locked: return i18n::t(Cart::lockedText());
  default: return std::nullopt;
  }
}

// Looks in the local catalogue first, so a known code needs no network, and asks the server only
// for the rest. After the wait it uses only local variables, so it needs no check that the screen
// still exists.
QCoro::Task<std::optional<Product>> TillScreen::find(QString code) {
  if (catalog_) {
    if (auto known = catalog_->byCode(code))
      co_return known;
  }
  if (!api_)
    co_return std::nullopt;
  QPointer<Catalog> catalog(catalog_);
  // Remembered before the request. If the catalogue has moved to another scope when the answer
  // arrives, the product is still returned but not stored there.
  const QString scope = catalog ? catalog->scope() : QString();
  const ApiResult got = co_await api_call::get(api_, lookupPath(), lookupQuery(code));
  const QJsonValue json = got.answer.value(QLatin1String("product"));
  if (!got.ok() || !json.isObject())
    co_return std::nullopt;
  Product product(json.toObject());
  // A product of the store the catalogue still belongs to.
  if (catalog && catalog->scope() == scope)
    catalog->upsert(product);
  co_return product;
}

// Adds one product, asking first when it is near expiry, and gives true only when it went into the
// cart. Low stock and selling below cost are warnings shown after the add; they do not undo it.
QCoro::Task<bool> TillScreen::add(Product product) {
  QPointer<TillScreen> self(this);
  Cart* cart = cart_;
  if (!cart)
    co_return false;
  AddResult result = cart->add(product);
  if (result == AddResult::nearExpiry) {
    auto asked = nearExpiry_.ask();
    Q_EMIT askNearExpiry(i18n::t("Near expiry"), nearExpiryText(product));
    const std::optional<QVariant> answer = co_await std::move(asked);
    if (!self || !answer || !answer->toBool())
      co_return false;
    // The second call carries the consent. Its result is checked like the first, since the cart
    // may have been locked while the question was open.
    result = cart->add(product, true);
  }
  if (const auto text = why(product, result)) {
    if (self)
      self->showSnack(*text, kRed);
  }
  if (result != AddResult::added)
    co_return false;
  if (self && product.lowStock())
    self->showSnack(product.name() + QString::fromUtf8(": ") + i18n::t("low stock") + QString::fromUtf8(" (") +
                        money::qtyText(product.stock()) + QLatin1Char(')'),
                    kAmber);
  // Below cost is read from the cart line and not from the product, because the line carries the
  // price being charged.
  const int at = cart->indexOfProduct(product.id());
  if (self && at >= 0 && cart->lines().at(at)->belowCost())
    self->showSnack(product.name() + QString::fromUtf8(": ") + i18n::t("selling below cost"), kAmber);
  co_return true;
}

QCoro::Task<> TillScreen::submitCode(QString text) {
  const QString code = text.trimmed();
  if (code.isEmpty())
    co_return;
  // The code stays in the field, to be entered again once the bill is sent.
  if (refuseWhileLocked())
    co_return;
  QPointer<TillScreen> self(this);
  // Not found, offline, a server error or a malformed answer: the name search still runs.
  const std::optional<Product> found = co_await find(code);
  if (!self)
    co_return;
  if (found) {
    // The result is not used: the field is cleared even when the product was refused or declined,
    // unless the cart is locked. addHit() differs and clears only after a successful add.
    co_await add(*found);
    if (!self)
      co_return;
    self->clearUnlessLocked();
  } else {
    QList<Product> hits = self->catalog_ ? self->catalog_->search(code) : QList<Product>();
    // A single name match is added straight away. Two or more are listed to choose from, and none
    // empties the list and shows a message.
    if (hits.size() == 1) {
      co_await add(hits.first());
      if (!self)
        co_return;
      self->clearUnlessLocked();
    } else {
      // Read before the list is moved away on the next line.
      const bool none = hits.isEmpty();
      self->setHits(std::move(hits));
      if (none)
        self->showSnack(i18n::t("No product with this barcode or name."), kRed);
    }
  }
  // Reached after each finished lookup, whether or not something was added, so the next code can
  // be entered at once.
  Q_EMIT self->focusField();
}

void TillScreen::addHit(int row) {
  if (row < 0 || row >= hits().size())
    return;
  // The screen and product are parameters and not captures, because a coroutine keeps its
  // parameters while captures would be gone with the temporary lambda. The product is a copy,
  // since the hits may be replaced while a question is open.
  [](QPointer<TillScreen> self, Product product) -> QCoro::Task<> {
    const bool added = co_await self->add(product);
    if (self && added)
      self->clearField();
  }(this, hits().at(row));
}

// Tells the user and gives true when the cart is locked. Callers test it last, so the message
// appears only for an action that would otherwise have gone ahead.
bool TillScreen::refuseWhileLocked() {
  if (!cart_ || !cart_->locked())
    return false;
  showSnack(i18n::t(Cart::lockedText()), kRed);
  return true;
}

void TillScreen::setLineQty(int row, double step) {
  const Cart::Line line = lines_->lineAt(row);
  if (!line || line->isFree || !cart_ || refuseWhileLocked())
    return;
  // Tested before the change so that a quantity that does not fit gets a message and leaves the
  // line as it was.
  if (!cart_->qtyFits(line.get(), line->qty + step)) {
    showSnack(i18n::t(Cart::tooLargeText()), kRed);
    return;
  }
  cart_->setQty(line.get(), line->qty + step);
}

void TillScreen::minus(int row) {
  setLineQty(row, -1);
}

void TillScreen::plus(int row) {
  setLineQty(row, 1);
}

void TillScreen::removeLine(int row) {
  const Cart::Line line = lines_->lineAt(row);
  if (line && cart_ && !refuseWhileLocked())
    cart_->remove(line.get());
}

void TillScreen::openLine(int row) {
  const Cart::Line line = lines_->lineAt(row);
  if (!line || line->isFree || !cart_ || refuseWhileLocked())
    return;
  // The screen is the sheet's parent, so a sheet that is never reported closed is still freed with
  // the screen.
  Q_EMIT lineSheetOpened(new LineSheet(cart_, catalog_, line, this));
}

void TillScreen::lineSheetClosed(LineSheet* sheet) {
  // The parent test ignores sheets this screen does not own. Deletion is deferred because the call
  // may come from a handler of the sheet itself.
  if (sheet && sheet->parent() == this)
    sheet->deleteLater();
}

void TillScreen::clearBill() {
  if (cart_ && !refuseWhileLocked())
    cart_->clear();
}

QCoro::Task<> TillScreen::customer() {
  if (refuseWhileLocked())
    co_return;
  QPointer<TillScreen> self(this);
  auto asked = customerPick_.ask();
  Q_EMIT pickCustomer();
  const std::optional<QVariant> answer = co_await std::move(asked);
  // The lock is tested a second time because a checkout can start while the customer pick is open.
  if (!self || !answer || self->refuseWhileLocked())
    co_return;
  pay_sheet::applyPick(self->cart_, *answer);
}

void TillScreen::setCheckingOut(bool on) {
  if (on == checkingOut_)
    return;
  checkingOut_ = on;
  Q_EMIT changed();
}

// Opens the pay step and starts the checkout with its answer. An answer that holds no PayChoice
// ends it like a cancel, and the conditions tested at the start are tested again after the wait.
QCoro::Task<> TillScreen::pay() {
  // One cart, one sale: no second pay step while one is open or a checkout runs.
  if (!hasLines() || checkingOut_ || paySheet_.open() || refuseWhileLocked())
    co_return;
  QPointer<TillScreen> self(this);
  auto asked = paySheet_.ask();
  Q_EMIT openPaySheet();
  const std::optional<QVariant> answer = co_await std::move(asked);
  if (!self || !answer || !answer->canConvert<PayChoice>() || self->checkingOut_)
    co_return;
  // The cart may have been sold or emptied meanwhile (another checkout of the same cart).
  if (self->refuseWhileLocked() || !self->hasLines())
    co_return;
  co_await self->checkout(answer->value<PayChoice>());
}

QCoro::Task<> TillScreen::checkout(PayChoice choice) {
  // The api is not required here and is handed on even when null.
  if (checkingOut_ || !cart_ || !queue_ || !session_ || !catalog_)
    co_return;
  QPointer<TillScreen> self(this);
  // Set before the first wait, so a second pay() or checkout() turns back until the run has ended.
  setCheckingOut(true);
  checkout::Deps deps;
  deps.cart = cart_;
  deps.queue = queue_;
  deps.session = session_;
  deps.catalog = catalog_;
  deps.api = api_;
  deps.printer = &printer::settings();
  co_await checkout::run(deps, choice, self);
  if (self)
    self->setCheckingOut(false);
}

// Opens the question before showing it and returns the awaiter, leaving the wait to the caller.
ViewQuestion::Awaiter TillScreen::askRefusal(const QString& title, const QString& message) {
  auto asked = refusal_.ask();
  Q_EMIT showRefusal(title, message);
  return asked;
}

BillDoneScreen* TillScreen::openBillDone(BillDoneScreen* screen) {
  // Takes ownership, which is also what billDoneClosed() checks before it deletes the screen.
  screen->setParent(this);
  Q_EMIT showBillDone(screen);
  return screen;
}

void TillScreen::billDoneClosed(BillDoneScreen* screen) {
  if (screen && screen->parent() == this) {
    // next() runs while the screen is still whole; the deletion follows later from the event loop.
    screen->next();
    screen->deleteLater();
  }
}
