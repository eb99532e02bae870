/*
 * Turns the backend's quote and request JSON into display texts, with amounts formatted and labels
 * translated in the current language. summary() and result() each build one map for the view, and
 * result() takes the refund mode's label from ReturnScreen::mode(). Nothing is kept between calls,
 * so the caller has to ask again when its JSON, the limit or the language changes.
 */
#include "screens/bills/refund_view.h"

#include "base/json_text.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "screens/bills/return_screen.h"

#include <QJsonArray>
#include <QVariantList>

namespace refund_view {

QVariantMap summary(const QJsonObject& quote, bool needsOwner, double limit) {
  QVariantMap out;
  out.insert(QStringLiteral("totalText"), money::money(money::toD(quote.value(QLatin1String("total")))));
  const double tax = money::toD(quote.value(QLatin1String("tax")));
  out.insert(QStringLiteral("taxLine"), tax > 0 ? i18n::t("incl. GST") + QLatin1Char(' ') + money::money(tax) : QString());
  QVariantList free;
  // A missing free_due reads as an empty array, which leaves freeLines an empty list. The minus
  // sign before the gift's value is part of the text, not of the number.
  for (const QJsonValue& v : quote.value(QLatin1String("free_due")).toArray()) {
    const QJsonObject gift = v.toObject();
    free.append(i18n::t("Free gift not brought back") + QStringLiteral(": ") + json_text::of(gift.value(QLatin1String("name"))) +
                QStringLiteral(" × ") + money::qtyText(money::toD(gift.value(QLatin1String("qty")))) + QStringLiteral(" · -") +
                money::money(money::toD(gift.value(QLatin1String("value")))));
  }
  out.insert(QStringLiteral("freeLines"), free);
  out.insert(QStringLiteral("needsOwner"), needsOwner);
  QString ownerLine;
  if (needsOwner) {
    // The first reason that fits wins: a late bill with a limit of 500 gets the late text, not the
    // limit text. Comparing with QJsonValue(true) accepts JSON true alone, so a 1 or the text
    // "true" does not count as late.
    if (quote.value(QLatin1String("late")) == QJsonValue(true))
      ownerLine = i18n::t("A late return waits for the owner's approval.");
    else if (limit > 0)
      ownerLine = i18n::t("Above the limit — waits for the owner's approval.") + QStringLiteral(" (") + i18n::t("Limit") +
                  QStringLiteral(": ") + money::money(limit) + QLatin1Char(')');
    else
      ownerLine = i18n::t("Every cashier return waits for the owner's approval.");
  }
  out.insert(QStringLiteral("ownerLine"), ownerLine);
  out.insert(QStringLiteral("ownerHint"), needsOwner ? i18n::t("Give the money back only after the owner approves.") : QString());
  return out;
}

QVariantMap result(const QJsonObject& request) {
  const QString status = json_text::of(request.value(QLatin1String("status")));
  const auto returnId = json_text::whole(request.value(QLatin1String("return_id")));
  QVariantMap out;
  out.insert(QStringLiteral("status"), status);
  out.insert(QStringLiteral("totalText"), money::money(money::toD(request.value(QLatin1String("total")))));
  QString line;
  if (status == QLatin1String("done")) {
    out.insert(QStringLiteral("tone"), QStringLiteral("green"));
    out.insert(QStringLiteral("icon"), QStringLiteral("check_circle"));
    out.insert(QStringLiteral("title"),
               i18n::t("Credit note") + QLatin1Char(' ') + json_text::of(request.value(QLatin1String("return_no"))));
    line = i18n::t("Give back") + QStringLiteral(": ") +
           ReturnScreen::mode(json_text::of(request.value(QLatin1String("refund_mode"))));
  } else if (status == QLatin1String("rejected")) {
    out.insert(QStringLiteral("tone"), QStringLiteral("red"));
    out.insert(QStringLiteral("icon"), QStringLiteral("cancel"));
    out.insert(QStringLiteral("title"), i18n::t("The owner did not approve this return"));
  } else {
    // Any status other than "done" and "rejected" lands here, so an unknown one also looks
    // pending.
    out.insert(QStringLiteral("tone"), QStringLiteral("amber"));
    out.insert(QStringLiteral("icon"), QStringLiteral("hourglass_top"));
    out.insert(QStringLiteral("title"), i18n::t("Sent to the owner for approval"));
  }
  if (status == QLatin1String("waiting")) {
    line = i18n::t("Give the money back only after the owner approves. This phone is told when they decide.");
  } else if (status != QLatin1String("done")) {
    // Reached for "rejected" and for unknown statuses. A note that is missing or not a text leaves
    // the line empty.
    const QJsonValue note = request.value(QLatin1String("note"));
    if (note.isString())
      line = note.toString();
  }
  out.insert(QStringLiteral("line"), line);
  // Both conditions are needed: returnId falls back to "0" when the request has no whole
  // return_id, and canOpenNote is what tells the view not to use that 0.
  out.insert(QStringLiteral("canOpenNote"), status == QLatin1String("done") && returnId.has_value());
  out.insert(QStringLiteral("returnId"), QString::number(returnId.value_or(0)));  // as text: QML numbers round
  out.insert(QStringLiteral("canCheckAgain"), status == QLatin1String("waiting"));
  return out;
}

QString sendLabel(bool needsOwner) {
  return needsOwner ? i18n::t("Send to the owner for approval") : i18n::t("Make the return");
}

QDateTime momentOf(const QJsonValue& at) {
  if (!at.isString())
    return QDateTime();
  QDateTime t = QDateTime::fromString(at.toString(), Qt::ISODateWithMs);
  // The second format is tried only when the first fails; a text that neither reads comes back as
  // an invalid QDateTime.
  if (!t.isValid())
    t = QDateTime::fromString(at.toString(), Qt::ISODate);
  return t;
}

}  // namespace refund_view
