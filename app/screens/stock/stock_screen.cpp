/*
 * Runs the stock tab: fixed tiles that open other pages, and the list of stock jobs. load()
 * fetches the jobs into jobs_, and jobRows() turns them into display rows for the model that
 * follows changed(). markDone() checks the row and hands its job to done(), which posts it, then
 * drops it from the list or, after a refusal, loads the list again. busy_ holds the ids of jobs
 * whose post is still running, both to mark their rows and to ignore a second press.
 */
#include "stock_screen.h"

#include "api/api.h"
#include "api/api_call.h"
#include "base/json_text.h"
#include "business_app.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "stock_api.h"
#include "ui/while_refreshing.h"
#include "ui/snack_bar.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>

namespace {

QString tasksPath() { return QStringLiteral("/api/v1/store/stock/tasks"); }

// Job 42 gives /api/v1/store/stock/tasks/42.
QString jobPath(qint64 id) { return tasksPath() + QLatin1Char('/') + QString::number(id); }

// What a successful Done tells.
QString doneText(double moved) {
  // A zero quantity gets the plain text, as nothing was moved to the shelf.
  if (moved > 0)
    return i18n::t("Moved to the shelf") + QStringLiteral(": ") + money::qtyText(moved);
  return i18n::t("Done");
}

// A job without a readable whole id counts as 0.
qint64 jobId(const QJsonObject& job) { return json_text::whole(job.value(QLatin1String("id"))).value_or(0); }

QString textOf(const QJsonObject& o, const char* key) { return json_text::of(o.value(QLatin1String(key))); }

}  // namespace

StockScreen::StockScreen(QObject* parent)
    : StockScreen(BusinessApp::instance() ? BusinessApp::instance()->api() : nullptr, parent) {}

StockScreen::StockScreen(Api* api, QObject* parent) : QObject(parent), api_(api) {
  i18n::retranslates(this, &StockScreen::changed);
  // The tiles depend on the language alone and follow this signal, so they are not rebuilt each
  // time the jobs change.
  i18n::retranslates(this, &StockScreen::textsChanged);
  tilesModel_.follow(this, &StockScreen::textsChanged, [this] { return tiles(); });
  jobsModel_.follow(this, &StockScreen::changed, [this] { return jobRows(); });
}

// Labels are translated on each call, so rows built after a language change come out in the new
// language.
StockScreen::Kind StockScreen::kind(const QString& status) {
  using namespace stock_api;
  if (status == QLatin1String("refill_shelf"))
    return {QStringLiteral("arrow_upward"), kBlue, i18n::t("Shelf empty — bring it from back stock")};
  if (status == QLatin1String("move_to_expiry"))
    return {QStringLiteral("event_busy"), kRed, i18n::t("Expired — pull it off the shelf")};
  if (status == QLatin1String("fefo_swap"))
    return {QStringLiteral("swap_vert"), kAmber, i18n::t("Swap: put the sooner-expiry lot in front")};
  if (status == QLatin1String("pending_move"))
    return {QStringLiteral("inventory_2"), kOrange, i18n::t("Place the received goods in back stock")};
  if (status == QLatin1String("to_return"))
    return {QStringLiteral("assignment_return"), kAmber, i18n::t("Set aside to return to the supplier")};
  if (status == QLatin1String("to_repack"))
    return {QStringLiteral("move_to_inbox"), kBlue, i18n::t("Send for repacking")};
  // A status not listed above still gets a usable row with a general label.
  return {QStringLiteral("check_circle"), kOrange, i18n::t("Finish this job")};
}

QString StockScreen::date(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty())
    return QString();
  // A plain date, or a date-time (QDate alone would read the date part of one).
  QDate day = t.size() == 10 ? QDate::fromString(t, Qt::ISODate) : QDate();
  // Only a text of exactly ten characters was tried as a plain date; all else, and a ten-character
  // text that failed, is tried as a date-time.
  if (!day.isValid()) {
    const QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
    // With an offset the day can shift: 2026-03-05T01:30:00+05:30 is 20:00 UTC the day before and
    // gives 04-03-2026. Without one, 2026-03-05T01:30:00 gives 05-03-2026.
    if (!at.isValid())
      return QString();
    // A moment with a zone counts in UTC; a plain one is the date written.
    day = at.timeSpec() == Qt::LocalTime ? at.date() : at.toUTC().date();
  }
  return day.toString(QStringLiteral("dd-MM-yyyy"));
}

QVariantMap StockScreen::tile(const QString& icon, const QString& title, const QString& subtitle,
                              const QString& page, const QString& key) {
  return QVariantMap{{QStringLiteral("icon"), icon},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("subtitle"), subtitle},
                     {QStringLiteral("page"), page},
                     {QStringLiteral("key"), key}};
}

QVariantList StockScreen::tiles() const {
  return {tile(QStringLiteral("local_shipping"), i18n::t("Receive goods"),
               i18n::t("Scan what arrived — the office finalizes the receipt"), QStringLiteral("receive"),
               QStringLiteral("stock-receive")),
          tile(QStringLiteral("checklist"), i18n::t("Count stock"),
               i18n::t("Scan items to count them; the owner applies the count"), QStringLiteral("count-list"),
               QStringLiteral("stock-count")),
          tile(QStringLiteral("schedule"), i18n::t("Expiring soon"),
               i18n::t("Lots expiring in the next 30 days, and expired lots"), QStringLiteral("expiry"),
               QStringLiteral("stock-expiry"))};
}

// One row per job in the order of jobs_, because markDone() uses the row number as an index into
// that list.
QVariantList StockScreen::jobRows() const {
  QVariantList rows;
  if (!jobs_)
    return rows;
  for (const QJsonObject& job : *jobs_) {
    const Kind k = kind(textOf(job, "status"));
    const qint64 id = jobId(job);
    QVariantMap row;
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("key"), QStringLiteral("job-") + QString::number(id));
    row.insert(QStringLiteral("icon"), k.icon);
    row.insert(QStringLiteral("colour"), QColor::fromRgba(k.colour));
    row.insert(QStringLiteral("product"), textOf(job, "product"));
    row.insert(QStringLiteral("line"), k.label + QStringLiteral(" · ") +
                                           money::qtyText(money::toD(job.value(QLatin1String("qty")))) +
                                           QLatin1Char(' ') + textOf(job, "unit"));
    const QJsonValue move = job.value(QLatin1String("move_exp"));
    // A missing key reads as undefined, not as null, so both are checked before the line is shown.
    const bool hasMove = !move.isUndefined() && !move.isNull();
    row.insert(QStringLiteral("moveLine"), hasMove ? i18n::t("Bring the lot expiring") + QLatin1Char(' ') +
                                                         date(json_text::of(move))
                                                   : QString());
    const double later = money::toD(job.value(QLatin1String("later_qty")));
    // Three left over give "3 stays in back stock for the next refill (05-03-2026)"; an empty text
    // means there is no such line.
    row.insert(QStringLiteral("laterLine"),
               later > 0 ? money::qtyText(later) + QLatin1Char(' ') +
                               i18n::t("stays in back stock for the next refill") + QStringLiteral(" (") +
                               date(textOf(job, "later_exp")) + QLatin1Char(')')
                         : QString());
    row.insert(QStringLiteral("busy"), busy_.contains(id));
    rows.append(row);
  }
  return rows;
}

QCoro::Task<> StockScreen::load() {
  QPointer<StockScreen> self(this);
  // Loads can overlap, from a pull, a closed screen or a refused job. Only the latest one may
  // write its result; earlier ones end without touching the page.
  const quint64 seq = ++loadSeq_;
  const ApiResult result = co_await api_call::get(api_, tasksPath());
  if (!self || seq != self->loadSeq_)
    co_return;
  std::optional<QList<QJsonObject>> tasks;
  if (result.ok())
    tasks = json_text::objectList(result.answer.value(QLatin1String("tasks")));
  // An answer whose task list cannot be read takes the error branch too. jobs_ is left alone
  // there, so jobs loaded before stay on the page beside the error.
  if (tasks) {
    self->jobs_ = std::move(tasks);
    self->error_.reset();
  } else {
    self->error_ = result.failureText();
  }
  Q_EMIT self->changed();
}

// The job is taken by value, because a load may replace jobs_ while the request runs.
QCoro::Task<> StockScreen::done(QJsonObject job) {
  QPointer<StockScreen> self(this);
  const qint64 id = jobId(job);
  // Set before the request starts, so the row shows as busy at once and markDone() turns further
  // presses away.
  busy_.insert(id);
  Q_EMIT changed();
  const ApiResult result = co_await api_call::post(api_, jobPath(id), QJsonObject());
  // The app's snack bar shows the outcome even when another tab shows meanwhile.
  if (result.ok()) {
    const double moved = money::toD(result.answer.value(QLatin1String("moved")));
    snack::show(doneText(moved));
    if (self && self->jobs_) {
      const QJsonValue same = job.value(QLatin1String("id"));
      // Removes by id and not by row, since the list may have been loaded anew or become shorter
      // meanwhile.
      self->jobs_->removeIf([&same](const QJsonObject& j) { return j.value(QLatin1String("id")) == same; });
    }
  } else {
    snack::show(result.failureText());
    // A refusal can mean the list is out of date, so it is fetched again without waiting for it.
    // With no answer the job simply stays, to be tried again.
    if (self && result.refused())
      self->load();
  }
  if (!self)
    co_return;
  // Clears the mark on success and failure alike; the one signal after it shows this together with
  // the removed row.
  self->busy_.remove(id);
  Q_EMIT self->changed();
}

void StockScreen::shown() {
  if (started_)
    return;
  // Set before the load and whatever its outcome: showing the page again does not retry a failed
  // first load, but a pull does.
  started_ = true;
  load();
}

void StockScreen::refresh() { pull(); }

QCoro::Task<> StockScreen::pull() { return whileRefreshing(this, &StockScreen::refreshing_, [this] { return load(); }); }

void StockScreen::markDone(int row) {
  // The view's row may be older than the list, so it is checked against the current size.
  if (!jobs_ || row < 0 || row >= jobs_->size())
    return;
  const QJsonObject job = jobs_->at(row);
  if (busy_.contains(jobId(job)))
    return;
  done(job);
}

// Unlike shown(), this loads every time, as work done on the closed screen may have changed the
// jobs.
void StockScreen::screenClosed() { load(); }
