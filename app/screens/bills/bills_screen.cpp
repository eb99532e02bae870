/*
 * Runs the bills tab from two independent sources: the backend's list for one India-time day, and
 * the local queue of bills not yet sent. load() fills data_ or error_ and emits changed(), while
 * the queue and the session emit queueChanged(); each signal refreshes its own list model.
 * Sending, printing and removing look the queued bill up by uid in the signed-in scope and work on
 * a copy, because the queue can change while a coroutine waits. After a wait, the coroutines check
 * that the screen still exists before using it.
 */
#include "screens/bills/bills_screen.h"

#include "api/api.h"
#include "api/api_call.h"
#include "base/json_text.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/india_time.h"
#include "data/money.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "screens/printing/print_bill.h"
#include "ui/snack_bar.h"
#include "utils/receipt.h"

#include <QJsonArray>
#include <QVariantMap>

namespace {

const char* const kOffline = QT_TR_NOOP("Offline — the store's bills show when the phone is online.");

QString salesPath() { return QStringLiteral("/api/v1/store/sales"); }

Query dayQuery(const QDateTime& day) { return Query{{QStringLiteral("day"), bills_screen::dayText(day)}}; }

QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

// The clock time of a backend time stamp; a value that is not a text counts as none.
QString hmOf(const QJsonValue& v) {
  return bills_screen::hm(v.isString() ? std::optional<QString>(v.toString()) : std::nullopt);
}

}  // namespace

namespace bills_screen {

QString dayLabel(const QDateTime& moment, const Clock* clock) {
  if (!moment.isValid())
    return QString();
  // Calendar dates are compared, not elapsed hours: a bill made at 23:50 reads "Yesterday" twenty
  // minutes later. Both dates are taken in India time, so the device's own zone has no say. A date
  // after today falls through to the numeric form.
  const QDate d = india_time::ist(moment).date();
  const QDate n = india_time::istNow(clock ? clock : BusinessApp::runningClock()).date();
  if (d == n)
    return i18n::t("Today");
  if (d == n.addDays(-1))
    return i18n::t("Yesterday");
  return twoDigits(d.day()) + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') + QString::number(d.year());
}

QString hm(const std::optional<QString>& text) {
  const auto moment = india_time::momentOf(text.value_or(QString()));
  return moment ? hm(*moment) : QString();
}

QString hm(const QDateTime& moment) {
  if (!moment.isValid())
    return QString();
  // India time is UTC+5:30, so 08:35 UTC gives "14:05", and 20:00 UTC gives "01:30" of the next
  // day.
  const QTime t = india_time::ist(moment).time();
  return twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute());
}

QString dayText(const QDateTime& moment) {
  const QDate d = india_time::ist(moment).date();
  return QString::number(d.year()) + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day());
}

QJsonObject lineNames(const QJsonObject& payload, const Catalog* catalog) {
  QJsonObject names;
  for (const QJsonValue& v : payload.value(QLatin1String("items")).toArray()) {
    const QJsonValue id = v.toObject().value(QLatin1String("id"));
    const QString key = json_text::of(id);
    const auto whole = json_text::whole(id);
    // Without a catalogue, or with an id that is no whole number, the lookup is skipped and the
    // line gets the "#" name. A product on several lines gives one entry, since the key is its id.
    const auto product = catalog && whole ? catalog->byId(*whole) : std::nullopt;
    QJsonObject entry;
    entry.insert(QStringLiteral("name"), product ? product->name() : QStringLiteral("#") + key);
    names.insert(key, entry);
  }
  return names;
}

QJsonObject pendingReceipt(const PendingBill& bill, const Catalog* catalog) {
  // Names are looked up when the receipt is made, so they follow the current catalogue rather than
  // the one at the time of sale.
  return receipt::provisionalBill(bill.payload, lineNames(bill.payload, catalog), bill.madeAt, std::nullopt, bill.total,
                                  0, 0);
}

QMap<qint64, double> restockOf(const QJsonObject& payload) {
  QMap<qint64, double> out;
  for (const QJsonValue& v : payload.value(QLatin1String("items")).toArray()) {
    const QJsonObject item = v.toObject();
    if (const auto id = json_text::whole(item.value(QLatin1String("id"))))
      out[*id] -= money::toD(item.value(QLatin1String("quantity")));
  }
  return out;
}

QString sendText(const SendResult& result) {
  switch (result.outcome) {
  case SendOutcome::sent:
    return i18n::t("Sent") + QStringLiteral(" · ") +
           (result.bill ? json_text::of(result.bill->value(QLatin1String("bill_no"))) : QString());
  case SendOutcome::refused:
    return i18n::t(result.message.value_or(QString()));
  case SendOutcome::signIn:
    return i18n::t("Sign in again to send it — it is safe on this phone until then.");
  case SendOutcome::offline:
  case SendOutcome::busy:
    // Busy shares the offline text below: in both cases the bill is still waiting on this phone.
    break;
  }
  return i18n::t("Still offline — the bills are safe on this phone.");
}

}  // namespace bills_screen

QString PendingTile::line() const {
  return i18n::t("Ref.") + QLatin1Char(' ') + bill.shortRef() + QStringLiteral(" · ") +
         bills_screen::hm(bill.madeAt.toUTC().toString(Qt::ISODateWithMs)) + QStringLiteral(" · ") +
         bills_screen::dayLabel(bill.madeAt);
}

QString PendingTile::totalText() const { return money::money(bill.total); }

QString PendingTile::errorLine() const { return refused() ? i18n::t(bill.errorText()) : QString(); }

BillsScreen::BillsScreen(QObject* parent) : BillsScreen(BusinessApp::instance(), parent) {}

// Without an app the shared objects stay null: no load starts and both lists are empty.
BillsScreen::BillsScreen(BusinessApp* app, QObject* parent) : QObject(parent), app_(app) {
  if (app) {
    session_ = app->session();
    queue_ = app->queue();
    catalog_ = app->catalog();
    api_ = app->api();
    clock_ = app->platform().clock;
    connect(app->session(), &Session::changed, this, &BillsScreen::changed);
    // The session feeds both parts: its scope picks the pending bills, and its owner flag decides
    // whether the rows name the cashier.
    connect(app->session(), &Session::changed, this, &BillsScreen::queueChanged);
    connect(app->queue(), &BillQueue::changed, this, &BillsScreen::queueChanged);
  }
  i18n::retranslates(this, &BillsScreen::changed);
  i18n::retranslates(this, &BillsScreen::queueChanged);
  // Must come after clock_ is set and before load(), which asks for the day held in day_.
  day_ = now();
  if (api_)
    auto first = load();  // runs on by itself
  billsModel_.follow(this, &BillsScreen::changed, [this] { return billRows(); });
  pendingModel_.follow(this, &BillsScreen::queueChanged, [this] { return pendingTiles(); });
}

QDateTime BillsScreen::now() const { return clock_ ? clock_->now() : QDateTime::currentDateTimeUtc(); }

QString BillsScreen::dayLabel() const { return bills_screen::dayLabel(day_, clock_); }

QString BillsScreen::summary() const {
  if (!data_)
    return QString();
  return json_text::of(data_->value(QLatin1String("count"))) + QLatin1Char(' ') + i18n::t("bills") +
         QStringLiteral(" · ") + money::money(money::toD(data_->value(QLatin1String("total"))));
}

QVariantList BillsScreen::billRows() const {
  QVariantList rows;
  if (!data_)
    return rows;
  const bool owner = session_ && session_->isOwner();
  for (const QJsonValue& v : data_->value(QLatin1String("bills")).toArray()) {
    const QJsonObject b = v.toObject();
    const QJsonValue id = b.value(QLatin1String("id"));
    const QString status = b.value(QLatin1String("status")).toString();
    const bool paid = status == QLatin1String("paid");
    // Reads like "14:05 · 3 items". The owner also sees the cashier, and a bill not fully paid
    // ends in its payment state. Any status other than "paid" and "partial", a missing one
    // included, shows as unpaid.
    QString subtitle = hmOf(b.value(QLatin1String("at"))) + QStringLiteral(" · ") +
                       json_text::of(b.value(QLatin1String("items"))) + QLatin1Char(' ') + i18n::t("items");
    if (owner)
      subtitle += QStringLiteral(" · ") + json_text::of(b.value(QLatin1String("cashier")));
    if (!paid)
      subtitle += QStringLiteral(" · ") +
                  (status == QLatin1String("partial") ? i18n::t("part paid") : i18n::t("unpaid"));
    QVariantMap row;
    row.insert(QStringLiteral("key"), QStringLiteral("bill-") + json_text::of(id));
    // Opened as a whole number; a text id that reads as one counts too.
    row.insert(QStringLiteral("id"), QString::number(money::whole(id).value_or(0)));  // as text: QML numbers round
    row.insert(QStringLiteral("title"), json_text::of(b.value(QLatin1String("bill_no"))));
    row.insert(QStringLiteral("subtitle"), subtitle);
    row.insert(QStringLiteral("totalText"), money::money(money::toD(b.value(QLatin1String("total")))));
    row.insert(QStringLiteral("isReturn"), b.value(QLatin1String("is_return")) == QJsonValue(true));
    row.insert(QStringLiteral("paid"), paid);
    rows.append(row);
  }
  return rows;
}

bool BillsScreen::noBills() const {
  // Needs an answer and no running load, so the empty notice does not show while a day is still
  // being fetched.
  return data_ && !loading_ && data_->value(QLatin1String("bills")).toArray().isEmpty();
}

QList<PendingBill> BillsScreen::pendingBills() const {
  if (!queue_ || !session_)
    return {};
  return queue_->forScope(session_->scope());
}

QString BillsScreen::pendingHeading() const {
  const auto bills = pendingBills();
  if (bills.isEmpty())
    return QString();
  return i18n::t("Waiting on this phone") + QStringLiteral(" (") + QString::number(bills.size()) + QLatin1Char(')');
}

QVariantList BillsScreen::pendingTiles() const {
  QVariantList tiles;
  for (const PendingBill& b : pendingBills())
    tiles.append(QVariant::fromValue(PendingTile{b}));
  return tiles;
}

// Searches only the signed-in scope, so a uid queued under another one is not found. The result is
// a copy that callers can keep across a co_await.
std::optional<PendingBill> BillsScreen::queued(const QString& uid) const {
  for (const PendingBill& b : pendingBills())
    if (b.uid == uid)
      return b;
  return std::nullopt;
}

QCoro::Task<> BillsScreen::load() {
  // Each load takes the next number. When the day is stepped twice quickly, load 2's answer finds
  // loadSeq_ at 3 and is dropped, and loading_ stays true until load 3 ends.
  const quint64 seq = ++loadSeq_;
  loading_ = true;
  error_.reset();
  Q_EMIT changed();
  QPointer<BillsScreen> self(this);
  const ApiResult got = co_await api_call::get(api_, salesPath(), dayQuery(day_));
  // Only the newest load of a screen still shown applies its outcome.
  if (!self || seq != self->loadSeq_)
    co_return;
  if (got.ok())
    data_ = got.answer;
  else
    error_ = got.failureText(i18n::t(kOffline));
  loading_ = false;
  Q_EMIT changed();
}

bool BillsScreen::move(int days) {
  // A fixed 86,400 seconds is one calendar day here because India time has no daylight saving; the
  // time of day in day_ stays the same.
  const QDateTime candidate = day_.addSecs(qint64(days) * 86400);
  if (candidate > now())
    return false;
  day_ = candidate;
  Q_EMIT changed();
  auto run = load();  // runs on by itself
  return true;
}

QCoro::Task<> BillsScreen::refresh() {
  QPointer<BillsScreen> self(this);
  if (queue_ && session_ && api_) {
    try {
      // Sending goes first so that bills the backend accepts now can already be in the list loaded
      // next.
      co_await queue_->sendAll(api_, session_->scope());
    } catch (...) {
      // The bills stay queued; the list loads all the same.
    }
    if (!self)
      co_return;
  }
  co_await load();
}

QCoro::Task<QString> BillsScreen::sendNow(QString uid) {
  const auto bill = queued(uid);
  if (!bill || !queue_ || !api_)
    co_return QString();
  QPointer<BillsScreen> self(this);
  SendResult result;
  try {
    result = co_await queue_->retry(api_, *bill);
  } catch (...) {
    // An exception counts as offline, so the user still gets a text.
    result.outcome = SendOutcome::offline;
  }
  if (!self)
    co_return QString();
  const QString text = bills_screen::sendText(result);
  snack::show(text);
  co_return text;
}

QCoro::Task<> BillsScreen::printPending(QString uid) {
  const auto bill = queued(uid);
  if (!bill)
    co_return;
  const QJsonObject receiptBill = bills_screen::pendingReceipt(*bill, catalog_);
  const QJsonObject shop = session_ ? session_->business() : QJsonObject();
  // Bill, shop and reference are gathered before the wait, and nothing of the screen is read after
  // it, so no lifetime check is needed.
  co_await print_bill::printBill(print_bill::Snack(), receiptBill, shop, std::optional<QString>(bill->shortRef()));
}

QCoro::Task<bool> BillsScreen::removePending(QString uid) {
  const auto bill = queued(uid);
  if (!bill || !bill->refused())
    co_return false;  // only a bill the store refused was never made
  QPointer<BillsScreen> self(this);
  // The question is opened before the signal goes out, so a view that answers straight from its
  // handler has something to answer.
  auto question = removeQuestion_.ask();
  Q_EMIT askRemove();
  const std::optional<QVariant> answer = co_await question;
  // A question that ends without an answer counts as "no".
  if (!self || !answer || !answer->toBool())
    co_return false;
  // It may have been sent or removed while the question was open.
  const auto current = self->queued(uid);
  if (!current || !current->refused() || !self->queue_)
    co_return false;
  if (self->catalog_)
    self->catalog_->applySold(bills_screen::restockOf(current->payload));
  co_await self->queue_->drop(*current);
  co_return true;
}

void BillsScreen::pullToRefresh() { auto run = refresh(); }

// The coroutine takes the uid by value, so the caller's string need not outlive this call.
void BillsScreen::sendBill(const QString& uid) { auto run = sendNow(uid); }

void BillsScreen::printBill(const QString& uid) { auto run = printPending(uid); }

void BillsScreen::removeBill(const QString& uid) { auto run = removePending(uid); }

void BillsScreen::returnScreenClosed() { auto run = load(); }
