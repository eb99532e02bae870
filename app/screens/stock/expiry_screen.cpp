/*
 * Shows stock lots by their days to expiry for a window of 30 or 90 days. Choosing a window goes
 * through setDays(), which calls load(); that clears the old result, asks the backend and stores
 * either lots_ or error_. Each step emits changed, which makes the row model rebuild from
 * lotRows(). The counter seq_ ties an answer to the latest request.
 */
#include "expiry_screen.h"

#include "api/api.h"
#include "api/api_call.h"
#include "base/json_text.h"
#include "business_app.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "stock_api.h"

#include <QColor>
#include <QPointer>
#include <QVariantMap>

#include <cmath>

namespace {

Query daysQuery(int days) { return Query{{QStringLiteral("days"), QString::number(days)}}; }

QString expiryPath() { return QStringLiteral("/api/v1/store/stock/expiry"); }

QString textOf(const QJsonObject& o, const char* key) { return json_text::of(o.value(QLatin1String(key))); }

// Days to expiry, a fraction cut toward zero; an unreadable value counts as 0.
qint64 daysOf(const QJsonObject& lot) { return money::whole(lot.value(QLatin1String("days"))).value_or(0); }

}  // namespace

ExpiryScreen::ExpiryScreen(QObject* parent)
    : ExpiryScreen(BusinessApp::instance() ? BusinessApp::instance()->api() : nullptr, parent) {}

ExpiryScreen::ExpiryScreen(Api* api, QObject* parent) : QObject(parent), api_(api) {
  i18n::retranslates(this, &ExpiryScreen::changed);
  lotsModel_.follow(this, &ExpiryScreen::changed, [this] { return lotRows(); });
}

void ExpiryScreen::setDays(int days) {
  // Also stops a key that is no number: choose() turns it into 0, which is neither window.
  if ((days != 30 && days != 90) || days == days_)
    return;
  // Must be set before load(), which reads days_ for its query.
  days_ = days;
  load();
}

QString ExpiryScreen::where(const QString& key) {
  if (key == QLatin1String("shelf"))
    return i18n::t("Shelf");
  if (key == QLatin1String("backstock"))
    return i18n::t("Back stock");
  if (key == QLatin1String("freeze"))
    return i18n::t("Cold stock");
  if (key == QLatin1String("expiry"))
    return i18n::t("Expiry area");
  return key;
}

QVariantList ExpiryScreen::windows() const {
  return {QVariantMap{{QStringLiteral("key"), QStringLiteral("30")}, {QStringLiteral("label"), i18n::t("30 days")}},
          QVariantMap{{QStringLiteral("key"), QStringLiteral("90")}, {QStringLiteral("label"), i18n::t("90 days")}}};
}

QVariantList ExpiryScreen::lotRows() const {
  QVariantList rows;
  if (!lots_)
    return rows;
  for (const QJsonObject& lot : *lots_) {
    const qint64 days = daysOf(lot);
    const bool expired = days < 0;
    // Below 0 is red, 0 to 7 amber, 8 and more blue. So -1 gives a red "!" and "expired", 7 an
    // amber "7", and 8 a blue "8". A lot whose days can't be read counts as 0 and turns up amber,
    // not expired.
    const quint32 colour = expired ? stock_api::kRed : days <= 7 ? stock_api::kAmber : stock_api::kBlue;
    QVariantMap row;
    row.insert(QStringLiteral("circle"), expired ? QStringLiteral("!") : QString::number(days));
    row.insert(QStringLiteral("colour"), QColor::fromRgba(colour));
    row.insert(QStringLiteral("title"), textOf(lot, "product"));
    row.insert(QStringLiteral("subtitle"), money::qtyText(money::toD(lot.value(QLatin1String("qty")))) +
                                               QLatin1Char(' ') + textOf(lot, "unit") + QStringLiteral(" · ") +
                                               where(textOf(lot, "location")) + QStringLiteral(" · ") +
                                               textOf(lot, "expiry"));
    row.insert(QStringLiteral("trailing"),
               expired ? i18n::t("expired") : QString::number(days) + QLatin1Char(' ') + i18n::t("days"));
    rows.append(row);
  }
  return rows;
}

QCoro::Task<> ExpiryScreen::load() {
  QPointer<ExpiryScreen> self(this);
  // Switching from 30 to 90 before the first answer arrives makes seq_ go from 1 to 2; the answer
  // for 30 still holds 1 and is dropped.
  const quint64 seq = ++seq_;
  // Cleared and announced before the request, so rows of the previous window never stand under the
  // newly chosen one, and an old error goes away while the new load runs.
  lots_.reset();
  error_.reset();
  Q_EMIT changed();
  const ApiResult result = co_await api_call::get(api_, expiryPath(), daysQuery(days_));
  // Only the answer for the window chosen last, and only while the screen is shown.
  if (!self || seq != self->seq_)
    co_return;
  std::optional<QList<QJsonObject>> lots;
  if (result.ok())
    lots = json_text::objectList(result.answer.value(QLatin1String("lots")));
  // An answer that is ok but yields no list of lots also ends in the error branch, so after a
  // finished load exactly one of lots_ and error_ is set.
  if (lots)
    self->lots_ = std::move(lots);
  else
    self->error_ = result.failureText();
  Q_EMIT self->changed();
}
