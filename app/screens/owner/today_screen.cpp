/*
 * Turns the owner dashboard's JSON into ready texts and row lists, worked out again from the last
 * stored answers on each getter call. load() starts loadTeam() and then waits for the dashboard;
 * the two requests finish in either order, and each emits changed() once it has applied its
 * outcome. A separate counter for each request lets a newer one cancel an older one still under
 * way. Until data arrives the getters work on empty objects, so they can be called at once. Taps
 * on alerts and on the team card go through open(), which signals only pages built into the app.
 */
#include "screens/owner/today_screen.h"

#include "api/api.h"
#include "api/api_exception.h"
#include "api/fetched.h"
#include "business_app.h"
#include "data/money.h"
#include "data/product.h"
#include "i18n/i18n.h"
#include "screens/owner/team_screen.h"

#include <QFile>
#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// Only marked for translation here; load() translates it when the request starts.
const char* const kOffline = QT_TR_NOOP("Offline — today's figures show when the phone is online.");
const QString kTeamFile = QStringLiteral("TeamScreen.qml");

// One payment row: key is looked up in the answer's "pay" object, and label goes through i18n::t
// only when translate is set.
struct PayMode {
  const char* key;
  const char* label;
  bool translate;
};
// The order here is the order of the rows on screen. A mode missing from this table gets no row,
// though its money still counts in the sum payRows() divides by.
const PayMode kModes[] = {{"cash", QT_TR_NOOP("Cash"), true},
                          {"upi", "UPI", false},
                          {"card", QT_TR_NOOP("Card"), true},
                          {"credit", QT_TR_NOOP("Credit (udhaar)"), true}};

// One "needs attention" row: key names its count in the answer's "alerts" object, and opens is a
// QML file name that open() checks before use.
struct Alert {
  const char* key;
  const char* label;
  const char* icon;
  const char* tone;
  const char* opens;  // "" when the row opens nothing
};
// Rows appear in this order, and openAlert() finds them again by key, so each key must be unique.
const Alert kAlerts[] = {
    {"held_messages", QT_TR_NOOP("Messages waiting for approval"), "mark_email_unread", "amber", "HeldScreen.qml"},
    {"returns_waiting", QT_TR_NOOP("Returns waiting for approval"), "assignment_return", "amber", "ReturnsScreen.qml"},
    {"low_stock", QT_TR_NOOP("Low stock"), "inventory_2", "red", ""},
    {"expired", QT_TR_NOOP("Expired stock still on hand"), "dangerous", "red", ""},
    {"expiring_30d", QT_TR_NOOP("Expiring in 30 days"), "event_busy", "amber", ""},
    {"refill_tasks", QT_TR_NOOP("Shelf refill tasks"), "shelves", "blue", ""},
    {"online_orders", QT_TR_NOOP("Online orders to pack"), "local_shipping", "blue", ""},
};

double amount(const QJsonObject& o, const char* key) { return money::toD(o.value(QLatin1String(key))); }

// Looks in the resources compiled into the program, so a page left out of the build counts as
// missing and its tap does nothing.
bool moduleHas(const QString& file) { return QFile::exists(QStringLiteral(":/qt/qml/Tillora/screens/") + file); }

}  // namespace

TodayScreen::TodayScreen(QObject* parent) : TodayScreen(BusinessApp::instance(), parent) {}

// app may be null; api_ then stays null and loadTeam() sends nothing.
TodayScreen::TodayScreen(BusinessApp* app, QObject* parent) : QObject(parent) {
  if (app)
    api_ = app->api();
  // The getters translate at read time, so emitting changed() is enough to have the texts read
  // again in the new language.
  i18n::retranslates(this, &TodayScreen::changed);
}

// Gives an empty object before the first load and also when the key is missing or holds something
// other than an object, so callers need no checks of their own.
QJsonObject TodayScreen::part(const char* key) const {
  return data_ ? data_->value(QLatin1String(key)).toObject() : QJsonObject();
}

QString TodayScreen::totalText() const { return money::money(amount(part("today"), "total")); }

QString TodayScreen::billsLine() const {
  const QJsonObject today = part("today");
  return Product::asText(today.value(QLatin1String("bills"))) + QLatin1Char(' ') + i18n::t("bills") +
         QStringLiteral(" · ") + i18n::t("average") + QLatin1Char(' ') + money::money(amount(today, "avg"));
}

// yesterday must be above zero because it is the divisor; yesterdayLine() checks this first.
QString TodayScreen::percentText(double today, double yesterday) {
  const double pct = (today - yesterday) / yesterday * 100.0;
  // Rounding works on the size without its sign, so rises and falls round alike: 225 against 200
  // is 12.5 and gives "+13", 175 against 200 gives "-13".
  const double whole = std::floor(std::abs(pct) + 0.5);
  // The sign comes from the unrounded figures: 999 against 1000 is a fall of 0.1, which rounds to
  // 0 but still reads "-0".
  return (today >= yesterday ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(whole, 'f', 0);
}

// Equal totals count as up, in step with the "+" that percentText() gives them.
bool TodayScreen::upOnYesterday() const {
  return amount(part("today"), "total") >= amount(part("yesterday"), "total");
}

QString TodayScreen::yesterdayLine() const {
  const double today = amount(part("today"), "total");
  const double yesterday = amount(part("yesterday"), "total");
  QString line = i18n::t("Yesterday") + QStringLiteral(": ") + money::money(yesterday);
  // With no sales yesterday, or a negative total, there is no meaningful base for a percentage, so
  // only the amount is shown.
  if (yesterday > 0)
    line += QStringLiteral("  (") + percentText(today, yesterday) + QStringLiteral("%)");
  return line;
}

QString TodayScreen::refundsLine() const {
  const QJsonObject today = part("today");
  const QJsonValue returns = today.value(QLatin1String("returns"));
  if (!(returns.toDouble() > 0))
    return QString();
  return i18n::t("Returns") + QStringLiteral(": ") + Product::asText(returns) + QStringLiteral(" · ") + i18n::t("refunded") +
         QLatin1Char(' ') + money::money(amount(today, "refunded"));
}

QVariantList TodayScreen::payRows() const {
  const QJsonObject pay = part("pay");
  // Sums every entry of "pay", not just the modes in kModes. With cash 600, upi 300 and an
  // unlisted mode at 100, the shares are 0.6 and 0.3 and do not add up to 1.
  double sum = 0;
  for (auto it = pay.begin(); it != pay.end(); ++it)
    sum += money::toD(it.value());
  QVariantList rows;
  for (const PayMode& mode : kModes) {
    const double value = amount(pay, mode.key);
    QVariantMap row;
    row.insert(QStringLiteral("key"), QString::fromLatin1(mode.key));
    row.insert(QStringLiteral("label"), mode.translate ? i18n::t(mode.label) : QString::fromLatin1(mode.label));
    // A day without payments has a zero sum; the check keeps the division from giving NaN.
    row.insert(QStringLiteral("share"), sum > 0 ? value / sum : 0.0);
    row.insert(QStringLiteral("amountText"), money::money(value, money::kRupee, true));
    rows.append(row);
  }
  return rows;
}

QVariantList TodayScreen::alerts() const {
  const QJsonObject counts = part("alerts");
  QVariantList rows;
  for (const Alert& a : kAlerts) {
    // A count that is missing or cannot be read as a whole number becomes 0. The row is still
    // listed, but inactive.
    const qint64 count = money::whole(counts.value(QLatin1String(a.key))).value_or(0);
    QVariantMap row;
    row.insert(QStringLiteral("key"), QString::fromLatin1(a.key));
    row.insert(QStringLiteral("icon"), QString::fromLatin1(a.icon));
    row.insert(QStringLiteral("label"), i18n::t(a.label));
    row.insert(QStringLiteral("count"), count);
    row.insert(QStringLiteral("active"), count >= 1);
    row.insert(QStringLiteral("tone"), QString::fromLatin1(a.tone));
    row.insert(QStringLiteral("opens"), QString::fromLatin1(a.opens));
    rows.append(row);
  }
  return rows;
}

QVariantMap TodayScreen::teamCard() const { return team_ ? team_screen::todayCard(*team_) : QVariantMap(); }

QVariantList TodayScreen::weekBars() const {
  const QJsonArray week = data_ ? data_->value(QLatin1String("week")).toArray() : QJsonArray();
  // Starting at 0 means a week with no positive day leaves top at 0, and the bars then take the
  // fixed height of 2.
  double top = 0;
  for (const QJsonValue& v : week)
    top = std::max(top, amount(v.toObject(), "total"));
  // The best day is 92 high and the others scale to it, with 2 added so an empty day stays
  // visible: totals of 500 and 1000 give 47 and 92.
  QVariantList bars;
  for (const QJsonValue& v : week) {
    const QJsonObject entry = v.toObject();
    const double total = amount(entry, "total");
    QVariantMap bar;
    // A day of net refunds stands as a day without sales; its amount still reads true.
    bar.insert(QStringLiteral("height"), top > 0 ? std::max(0.0, total) * 90.0 / top + 2.0 : 2.0);
    // Drops the first eight characters, which leaves the DD of a YYYY-MM-DD text; a shorter text
    // gives an empty label.
    bar.insert(QStringLiteral("label"), Product::asText(entry.value(QLatin1String("day"))).mid(8));
    bar.insert(QStringLiteral("valueText"), money::money(total, money::kRupee, true));
    bars.append(bar);
  }
  return bars;
}

QVariantList TodayScreen::top() const {
  QVariantList rows;
  if (!data_)
    return rows;
  for (const QJsonValue& v : data_->value(QLatin1String("top")).toArray()) {
    const QJsonObject e = v.toObject();
    rows.append(QVariantMap{
        {QStringLiteral("name"), Product::asText(e.value(QLatin1String("name")))},
        {QStringLiteral("detail"), money::qtyText(amount(e, "qty")) + QLatin1Char(' ') + i18n::t("sold")},
        {QStringLiteral("amountText"), money::money(amount(e, "total"), money::kRupee, true)}});
  }
  return rows;
}

QVariantList TodayScreen::low() const {
  QVariantList rows;
  if (!data_)
    return rows;
  for (const QJsonValue& v : data_->value(QLatin1String("low_items")).toArray()) {
    const QJsonObject e = v.toObject();
    QString stock = money::qtyText(amount(e, "stock"));
    // Backstock is shown only when there is some: 3 in stock with 12 behind reads "3 (+12 back)".
    if (amount(e, "backstock") > 0)
      stock += QStringLiteral(" (+") + money::qtyText(amount(e, "backstock")) + QLatin1Char(' ') + i18n::t("back") +
               QLatin1Char(')');
    rows.append(QVariantMap{{QStringLiteral("name"), Product::asText(e.value(QLatin1String("name")))},
                            {QStringLiteral("stockText"), stock}});
  }
  return rows;
}

QCoro::Task<> TodayScreen::loadTeam() {
  // The screen can be destroyed while the request is under way, so self must be checked before any
  // member is touched after the wait.
  QPointer<TodayScreen> self(this);
  // Counted up before sending, so an older request is dropped from this moment on, even if this
  // one later fails.
  const quint64 seq = ++teamSeq_;
  Api* api = api_;
  std::optional<QJsonObject> answer;
  try {
    if (api)
      answer = co_await api->get(QString::fromUtf8("/api/v1/store/staff/checkins"));
  } catch (...) {
    // The team card keeps its last answer.
  }
  // Only the newest request's answer is applied.
  if (!self || !answer || seq != teamSeq_)
    co_return;
  team_ = std::move(answer);
  Q_EMIT changed();
}

QCoro::Task<> TodayScreen::load() {
  QPointer<TodayScreen> self(this);
  const quint64 seq = ++seq_;
  auto team = loadTeam();  // not awaited: lands on its own
  Fetched got =
      co_await fetched::get(api_, QString::fromUtf8("/api/v1/store/dashboard"), {}, i18n::t(kOffline));
  // Only the newest load's outcome is applied.
  if (!self || seq != seq_)
    co_return;
  // A failure leaves data_ alone, so earlier figures stay available beside the error; a success
  // clears the old error.
  if (got.answer) {
    data_ = std::move(got.answer);
    error_.reset();
  } else {
    error_ = got.failure;
  }
  Q_EMIT changed();
}

void TodayScreen::open(const QString& file) {
  if (moduleHas(file))
    Q_EMIT openScreen(file);
}

// Rebuilds the rows from the current data, so the tap is judged by the latest count. An unknown
// key matches no row and does nothing.
void TodayScreen::openAlert(const QString& key) {
  for (const QVariant& v : alerts()) {
    const QVariantMap row = v.toMap();
    if (row.value(QStringLiteral("key")).toString() != key)
      continue;
    const QString file = row.value(QStringLiteral("opens")).toString();
    if (row.value(QStringLiteral("active")).toBool() && !file.isEmpty())
      open(file);
  }
}

void TodayScreen::openTeam() { open(kTeamFile); }

void TodayScreen::openTill() {
  const QString till = QStringLiteral("till");
  // Calling an empty std::function throws, hence the check. The signal below is sent whether or
  // not a callback is set.
  if (onTab)
    onTab(till);
  Q_EMIT tabRequested(till);
}
