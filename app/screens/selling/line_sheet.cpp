/*
 * Backs the sheet that edits one cart line: quantity, price, MRP, discount, cold charge, gifts and
 * money off. An edit first makes sure the line is still in the cart, lets refused() stop it when
 * the cart is locked or the value too large, and only then changes the cart. The field edits end
 * in sync(), which reloads the texts from the line, so the cart's values win over what was typed.
 * Gifts and money off start from one of the product's schemes, chosen by index.
 */
#include "line_sheet.h"

#include "base/json_text.h"
#include "data/catalog.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "ui/ask_dialogs.h"

#include <QVariantMap>

namespace {

// With no number read, the submit methods return and leave the line, the note and the fields as
// they are.
std::optional<double> readNumber(const QString& text) {
  return money::parseDecimal(text.trimmed());
}

QString allGiven() {
  return i18n::t("All the gifts for this quantity are given — add more to give more.");
}

// The gift product: the catalogue's, else one made from the scheme alone.
Product giftProduct(const Catalog* catalog, const QJsonObject& scheme) {
  const QJsonValue id = scheme.value(QLatin1String("free_product_id"));
  if (catalog) {
    if (const auto known = json_text::whole(id)) {
      if (auto product = catalog->byId(*known))
        return *product;
    }
  }
  // The scheme's free_product_ values are stored under plain product keys, its cost as the
  // purchase price. The id is copied unchanged, even if it is not a whole number.
  QJsonObject json;
  json.insert(QStringLiteral("id"), id);
  json.insert(QStringLiteral("name"), scheme.value(QLatin1String("free_product_name")));
  json.insert(QStringLiteral("mrp"), scheme.value(QLatin1String("free_product_mrp")));
  json.insert(QStringLiteral("purchase_price"), scheme.value(QLatin1String("free_product_cost")));
  return Product(json);
}

QString buyBackTitle(const QJsonObject& scheme) {
  return i18n::t("Money off instead of") + QLatin1Char(' ') +
         json_text::of(scheme.value(QLatin1String("free_product_name")));
}

QString buyBackMessage(const QJsonObject& scheme) {
  return QStringLiteral("MRP ") + money::money(money::toD(scheme.value(QLatin1String("free_product_mrp")))) +
         QStringLiteral(" — ") + i18n::t("give less than the MRP; you keep the item to sell.");
}

QString buyBackStart(const QJsonObject& scheme) {
  const double cost = money::toD(scheme.value(QLatin1String("free_product_cost")));
  // A cost of 45 starts the field at 45.00; without a cost it starts empty rather than at 0.00.
  return cost > 0 ? QString::number(cost, 'f', 2) : QString();
}

}  // namespace

LineSheet::LineSheet(Cart* cart, Catalog* catalog, Cart::Line line, QObject* parent)
    : QObject(parent), cart_(cart), catalog_(catalog), line_(std::move(line)) {
  if (cart)
    connect(cart, &Cart::changed, this, &LineSheet::changed);
  i18n::retranslates(this, &LineSheet::changed);
  // The cart's changed signal is only passed on and does not reload the field texts, so they are
  // filled here and again after edits.
  sync();
  schemesModel_.follow(this, &LineSheet::changed, [this] { return schemeRows(); });
}

// The sheet can still hold line_ after the cart has dropped it, so a set pointer is not enough:
// the line is looked up among the cart's lines on each call.
bool LineSheet::alive() const {
  if (!cart_ || !line_)
    return false;
  for (const Cart::Line& l : cart_->lines())
    if (l == line_)
      return true;
  return false;
}

void LineSheet::sync() {
  if (line_) {
    qty_ = money::qtyText(line_->qty);
    price_ = QString::number(line_->price, 'f', 2);
    mrp_ = QString::number(line_->mrp, 'f', 2);
  }
  Q_EMIT fieldsChanged();
}

void LineSheet::setNote(const QString& note) {
  note_ = note;
  Q_EMIT changed();
}

QString LineSheet::name() const {
  return line_ ? line_->product.name() : QString();
}

QString LineSheet::infoLine() const {
  if (!line_)
    return QString();
  const Product& p = line_->product;
  QString text = i18n::t("stock") + QLatin1Char(' ') + money::qtyText(p.stock()) + QStringLiteral(" · GST ") +
                 money::qtyText(p.taxRate()) + QLatin1Char('%');
  if (p.purchasePrice() > 0)
    text += QStringLiteral(" · ") + i18n::t("cost") + QLatin1Char(' ') + money::money(p.purchasePrice());
  return text;
}

QString LineSheet::belowCostText() const {
  if (!line_ || !line_->belowCost())
    return QString();
  return i18n::t("Selling below cost") + QStringLiteral(": ") + money::money(line_->price) + QStringLiteral(" < ") +
         money::money(line_->product.purchasePrice());
}

bool LineSheet::showCold() const {
  return line_ && line_->product.isFreezeItem();
}

bool LineSheet::cold() const {
  return line_ && line_->isCold;
}

QString LineSheet::coldLine() const {
  if (!line_ || !(line_->product.coolingPct() > 0))
    return QString();
  return QLatin1Char('+') + money::qtyText(line_->product.coolingPct()) + QStringLiteral("% ") +
         i18n::t("cooling charge");
}

// Two gifts used on a quantity of five end the title in 2/5.
QString LineSheet::giftsTitle() const {
  if (!line_ || !cart_)
    return QString();
  return QStringLiteral("🎁 ") + i18n::t("Free gifts") + QLatin1Char(' ') +
         money::qtyText(cart_->giftsUsed(line_.get())) + QLatin1Char('/') + money::qtyText(line_->qty);
}

// The rows keep the order of the product's schemes, because give() and moneyOff() take an index
// into that same list.
QVariantList LineSheet::schemeRows() const {
  QVariantList rows;
  if (!line_)
    return rows;
  for (const QJsonObject& s : line_->product.schemes())
    rows.append(QVariantMap{{QStringLiteral("name"), json_text::of(s.value(QLatin1String("free_product_name")))}});
  return rows;
}

std::optional<QJsonObject> LineSheet::scheme(int index) const {
  if (!line_)
    return std::nullopt;
  const QList<QJsonObject> schemes = line_->product.schemes();
  if (index < 0 || index >= schemes.size())
    return std::nullopt;
  return schemes.at(index);
}

// The shared gate of the edits: true means stop, with the note set and the fields already back to
// the stored values. The lock is tested first, so a locked cart is reported as locked even when
// the value would not fit. Callers with no size to check pass true and test the lock alone.
bool LineSheet::refused(bool fits) {
  if (cart_ && cart_->locked()) {
    setNote(i18n::t(Cart::lockedText()));
    sync();
    return true;
  }
  if (!fits) {
    setNote(i18n::t(Cart::tooLargeText()));
    sync();
    return true;
  }
  return false;
}

void LineSheet::submitQty(const QString& text) {
  const auto value = readNumber(text);
  // The order matters: the fit check needs a cart and a live line, and refused() changes the note
  // and the fields, so it runs last.
  if (!value || !cart_ || !alive() || refused(cart_->qtyFits(line_.get(), *value)))
    return;
  cart_->setQty(line_.get(), *value);
  if (*value <= 0)
    Q_EMIT closeRequested();
  sync();
}

void LineSheet::submitPrice(const QString& text) {
  const auto value = readNumber(text);
  // A negative price is not reported as too large but goes on to setPrice().
  if (!value || !cart_ || !alive() || refused(*value < 0 || cart_->priceFits(line_.get(), *value)))
    return;
  const bool capped = cart_->setPrice(line_.get(), *value);
  // An uncapped price also clears the note left by an earlier try.
  setNote(capped ? i18n::t("Sales price cannot be more than the MRP.") : QString());
  sync();
}

void LineSheet::submitMrp(const QString& text) {
  const auto value = readNumber(text);
  if (!value || !cart_ || !alive() || refused(Cart::mrpFits(*value)))
    return;
  cart_->setMrp(line_.get(), *value);
  sync();
}

void LineSheet::submitDiscount(const QString& text) {
  if (!cart_ || !alive() || refused(true))
    return;
  if (!cart_->setDiscountText(line_.get(), text)) {
    // Refused: the field keeps what was typed.
    discount_ = text;
    return;
  }
  discount_.clear();
  Q_EMIT discountChanged();
  sync();
}

void LineSheet::setCold(bool on) {
  if (!cart_ || !alive() || refused(true))
    return;
  // The outcome is read by comparing the flag before and after the call. The test of on against
  // before avoids a false note when the switch already stood that way.
  const bool before = line_->isCold;
  cart_->setCold(line_.get(), on);
  if (line_->isCold == before && on != before)
    setNote(i18n::t(Cart::tooLargeText()));  // the surcharge would take the bill past its bound
  sync();
}

void LineSheet::give(int index) {
  const auto s = scheme(index);
  if (!s || !cart_ || !alive() || refused(true))
    return;
  if (!cart_->addGift(line_.get(), *s, giftProduct(catalog_, *s)))
    setNote(allGiven());
}

void LineSheet::moneyOff(int index) {
  if (const auto s = scheme(index))
    runMoneyOff(*s);
}

// The scheme is taken by value because the caller's copy is gone by the time the dialog is
// answered.
QCoro::Task<> LineSheet::runMoneyOff(QJsonObject scheme) {
  QPointer<LineSheet> self(this);
  const std::optional<double> amount = co_await askBuyBack(scheme);
  // The sheet, the cart or the line may have gone, or the cart been locked, while the dialog was
  // open, so everything is checked again. The bound applies to the whole bill discount: 50 already
  // given and 20 more are tested as 70.
  if (!self || !amount || !self->cart_ || !self->alive() ||
      self->refused(self->cart_->discountFits(self->cart_->billDiscount() + *amount)))
    co_return;
  if (!self->cart_->declineGift(self->line_.get(), *amount))
    self->setNote(allGiven());
}

QCoro::Task<std::optional<double>> LineSheet::askBuyBack(QJsonObject scheme) {
  ask::NumberOptions options;
  options.message = buyBackMessage(scheme);
  const std::optional<double> value = co_await ask::askNumber(this, buyBackStart(scheme), buyBackTitle(scheme), options);
  // Zero and negative amounts count as no answer, so runMoneyOff() ends without a note.
  if (!value || !(*value > 0))
    co_return std::nullopt;
  co_return value;
}

void LineSheet::remove() {
  // Only a refusal keeps the sheet open; a line that has already left the cart skips the removal
  // and the sheet just closes.
  if (cart_ && alive() && refused(true))
    return;  // the sheet stays open with the note
  if (cart_ && alive())
    cart_->remove(line_.get());
  Q_EMIT closeRequested();
}
