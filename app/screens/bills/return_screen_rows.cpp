// The customer return's texts and rows, as its view shows them.
#include "screens/bills/return_screen.h"

#include "data/money.h"
#include "data/product.h"
#include "i18n/i18n.h"
#include "screens/bills/bills_screen.h"
#include "screens/bills/customer_return_fields.h"
#include "screens/bills/refund_view.h"

#include <QDateTime>

using customer_return::field;
using customer_return::kGood;
using customer_return::kOther;

// The hint belongs to the idle state alone: a loaded bill, a running load or an error each takes
// it away.
bool ReturnScreen::showHint() const { return !hasBill() && !loading_ && !error_; }

// Empty without a bill, so the view can bind to it before anything is loaded.
QString ReturnScreen::billTitle() const {
  const auto b = bill();
  if (!b)
    return QString();
  return Product::asText(b->value(QLatin1String("bill_no"))) + QStringLiteral(" · ") +
         money::money(money::toD(b->value(QLatin1String("total"))));
}

// Collects the parts first and joins them at the end, so an unreadable date, a bill without a
// customer or an empty cashier leaves no stray separator behind.
QString ReturnScreen::billSubtitle() const {
  const auto b = bill();
  if (!b)
    return QString();
  QStringList parts;
  const QDateTime at = refund_view::momentOf(b->value(QLatin1String("at")));
  if (at.isValid())
    parts << bills_screen::dayLabel(at);
  const QJsonValue customer = b->value(QLatin1String("customer"));
  if (customer.isObject())
    parts << Product::asText(customer.toObject().value(QLatin1String("name")));
  const QJsonValue cashier = b->value(QLatin1String("cashier"));
  if (cashier.isString() && !cashier.toString().isEmpty())
    parts << cashier.toString();
  return parts.join(QStringLiteral(" · "));
}

// One card for each request in the preview's "waiting" list, to tell the user that a return of
// this bill is already pending. Without a bill the list is empty, whatever preview_ holds.
QVariantList ReturnScreen::waitingCards() const {
  QVariantList out;
  if (!hasBill())
    return out;
  for (const QJsonValue& v : field(preview_, "waiting").toArray()) {
    const QJsonObject w = v.toObject();
    QStringList items;
    // Items become "name × quantity" and are joined with commas: a pen twice and a book once read
    // "Pen × 2, Book × 1".
    for (const QJsonValue& i : w.value(QLatin1String("items")).toArray())
      items << Product::asText(i.toObject().value(QLatin1String("name"))) + QStringLiteral(" × ") +
                   money::qtyText(money::toD(i.toObject().value(QLatin1String("qty"))));
    QString subtitle = Product::asText(w.value(QLatin1String("requested_by")));
    // The separator is added only together with items, so a request without any shows just who
    // asked for it.
    if (!items.isEmpty())
      subtitle += QStringLiteral(" · ") + items.join(QStringLiteral(", "));
    QVariantMap card;
    card.insert(QStringLiteral("title"), i18n::t("Already waiting for the owner") + QStringLiteral(": ") +
                                             money::money(money::toD(w.value(QLatin1String("total")))));
    card.insert(QStringLiteral("subtitle"), subtitle);
    out.append(card);
  }
  return out;
}

// Comparing with a JSON true is strict: a missing field, null, 1 or the text "true" all count as
// false. The other flags read in this way follow the same rule.
bool ReturnScreen::fullyReturned() const { return field(preview_, "fully_returned") == QJsonValue(true); }
bool ReturnScreen::late() const { return field(preview_, "late") == QJsonValue(true); }

QString ReturnScreen::lateSubtitle() const {
  return i18n::t("Days since the bill") + QStringLiteral(": ") + Product::asText(field(preview_, "days")) +
         QStringLiteral(" · ") + i18n::t("Return window (days)") + QStringLiteral(": ") +
         Product::asText(field(preview_, "window"));
}

// The preview's "owner" flag picks the wording, so a user who is not the owner learns beforehand
// that a late return needs approval.
QString ReturnScreen::lateLabel() const {
  return field(preview_, "owner") == QJsonValue(true) ? i18n::t("Accept a late return")
                                                       : i18n::t("Accept a late return (the owner approves it)");
}

// Joins two sources by the line's key: what was sold, returned and left comes from the bill's
// lines, while the chosen quantity and condition come from qtys_ and conditions_.
QVariantList ReturnScreen::lineRows() const {
  QVariantList out;
  if (!hasBill())
    return out;
  for (const QJsonValue& v : lines()) {
    const QJsonObject line = v.toObject();
    const QString key = Product::asText(line.value(QLatin1String("key")));
    const bool free = line.value(QLatin1String("free")) == QJsonValue(true);
    const QString name = Product::asText(line.value(QLatin1String("name")));
    const double left = money::toD(line.value(QLatin1String("left")));
    const double returned = money::toD(line.value(QLatin1String("returned")));
    // A key without an entry gives zero, so an untouched line shows as not chosen.
    const double q = qtys_.value(key);
    QString subtitle = i18n::t("Bought") + QLatin1Char(' ') + money::qtyText(money::toD(line.value(QLatin1String("sold"))));
    if (returned > 0)
      subtitle += QStringLiteral(" · ") + i18n::t("returned") + QLatin1Char(' ') + money::qtyText(returned);
    // A free line shows the word in place of a unit refund, and its title gets the gift sign
    // below.
    subtitle += free ? QStringLiteral(" · ") + i18n::t("Free")
                     : QStringLiteral(" · ") + money::money(money::toD(line.value(QLatin1String("unit_refund")))) +
                           QLatin1Char(' ') + i18n::t("each");
    QVariantMap row;
    row.insert(QStringLiteral("key"), key);
    row.insert(QStringLiteral("title"), free ? QStringLiteral("🎁 ") + name : name);
    row.insert(QStringLiteral("subtitle"), subtitle);
    row.insert(QStringLiteral("returnable"), left > 0);
    row.insert(QStringLiteral("qtyText"), money::qtyText(q));
    row.insert(QStringLiteral("canMinus"), q > 0);
    // With 2 left and 2 chosen, minus is on and plus is off; with nothing left and nothing chosen
    // both are off. It tells only that something remains: at 2.5 left and 2 chosen plus is still
    // on.
    row.insert(QStringLiteral("canPlus"), q < left);
    row.insert(QStringLiteral("chosen"), q > 0);
    // A line whose condition was not set counts as good.
    row.insert(QStringLiteral("condition"), conditions_.value(key, kGood));
    out.append(row);
  }
  return out;
}

// The backend's reasons in their order, then the fixed "other" entry last, so there is a choice
// even when the backend sends none.
QVariantList ReturnScreen::reasonOptions() const {
  QVariantList out;
  for (const QJsonValue& v : reasons()) {
    const QJsonObject r = v.toObject();
    QVariantMap option;
    option.insert(QStringLiteral("value"), Product::asText(r.value(QLatin1String("key"))));
    // Only the label is translated; the value stays the plain key, so a pick survives a change of
    // language.
    option.insert(QStringLiteral("text"), i18n::t(Product::asText(r.value(QLatin1String("label")))));
    out.append(option);
  }
  QVariantMap other;
  other.insert(QStringLiteral("value"), kOther);
  other.insert(QStringLiteral("text"), i18n::t("Other (write it below)"));
  out.append(other);
  return out;
}

// Looks the pick up by value in the current options rather than keeping a position. With two
// backend reasons, picking kOther gives 2; no pick, or one that is no longer offered, gives -1.
int ReturnScreen::reasonIndex() const {
  if (!reasonPick_)
    return -1;
  const QVariantList options = reasonOptions();
  for (int i = 0; i < options.size(); ++i)
    if (options[i].toMap().value(QStringLiteral("value")).toString() == *reasonPick_)
      return i;
  return -1;
}

// An unset pick is unequal to kOther, so the note reads as optional until "other" is picked.
QString ReturnScreen::noteLabel() const {
  return reasonPick_ == kOther ? i18n::t("Write the reason") : i18n::t("Note (optional)");
}

QVariantList ReturnScreen::modeRows() const {
  QVariantList out;
  const bool customer = !noCustomer();
  for (const QJsonValue& v : field(preview_, "modes").toArray()) {
    const QString key = Product::asText(v);
    // Store credit needs a customer to hold it, so it is left out for a bill without one even when
    // the preview offers it.
    if (key == QLatin1String("store_credit") && !customer)
      continue;
    QVariantMap row;
    row.insert(QStringLiteral("key"), key);
    row.insert(QStringLiteral("label"), mode(key));
    out.append(row);
  }
  return out;
}

// False while there is no bill: it means "a bill is here and names no customer", not merely "no
// customer known".
bool ReturnScreen::noCustomer() const {
  const auto b = bill();
  return b && !b->value(QLatin1String("customer")).isObject();
}

QVariantMap ReturnScreen::summary(const QJsonObject& quote, bool needsOwner) const {
  return refund_view::summary(quote, needsOwner, limit());
}

// An empty map stands for "no quote yet"; the check also guards the dereference.
QVariantMap ReturnScreen::summaryMap() const { return quote_ ? summary(*quote_, needsOwner()) : QVariantMap(); }

QString ReturnScreen::sendLabel() const { return refund_view::sendLabel(needsOwner()); }

// Follows the same needsOwner() as the label, so icon and text change together between sending a
// request and making the return.
QString ReturnScreen::sendIcon() const {
  return needsOwner() ? QStringLiteral("send") : QStringLiteral("assignment_return");
}

QVariantMap ReturnScreen::done() const { return request_ ? refund_view::result(*request_) : QVariantMap(); }
