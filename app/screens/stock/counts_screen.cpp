/*
 * Lists the store's stock counts and starts new ones. load() fetches the list into counts_, and
 * the row model rebuilds from countRows() whenever changed is emitted, so each change of state
 * must be followed by that signal. start() posts a new count, asks the view to open it and then
 * waits on started_ until countClosed() reports that its screen has gone. Coroutines here hold a
 * QPointer to the screen, because it can be destroyed while they wait.
 */
#include "counts_screen.h"

#include "api/api.h"
#include "api/api_call.h"
#include "base/json_text.h"
#include "business_app.h"
#include "count_screen.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "stock_api.h"
#include "ui/while_refreshing.h"
#include "ui/snack_bar.h"

#include <QPointer>
#include <QVariantMap>

namespace {

QString countsPath() { return QStringLiteral("/api/v1/store/stock/counts"); }

QString textOf(const QJsonObject& o, const char* key) { return json_text::of(o.value(QLatin1String(key))); }

}  // namespace

CountsScreen::CountsScreen(QObject* parent)
    : CountsScreen(BusinessApp::instance() ? BusinessApp::instance()->api() : nullptr, parent) {}

CountsScreen::CountsScreen(Api* api, QObject* parent) : QObject(parent), api_(api) {
  i18n::retranslates(this, &CountsScreen::changed);
  countsModel_.follow(this, &CountsScreen::changed, [this] { return countRows(); });
}

QVariantList CountsScreen::countRows() const {
  QVariantList rows;
  if (!counts_)
    return rows;
  for (const QJsonObject& c : *counts_) {
    const QString status = textOf(c, "status");
    QVariantMap row;
    // An id that can't be read becomes 0, the id with which the count screen opens nothing.
    row.insert(QStringLiteral("id"), json_text::whole(c.value(QLatin1String("id"))).value_or(0));
    row.insert(QStringLiteral("applied"), status == QLatin1String("applied"));
    row.insert(QStringLiteral("title"), textOf(c, "no") + QStringLiteral(" · ") + count_screen::countStatus(status));
    // For counted 12, total 40, short 2 and extra 1 the untranslated text starts "12 / 40 counted
    // · short 2 · extra 1", and the money value follows.
    row.insert(QStringLiteral("subtitle"),
               textOf(c, "counted") + QStringLiteral(" / ") + textOf(c, "total") + QLatin1Char(' ') +
                   i18n::t("counted") + QStringLiteral(" · ") + i18n::t("short") + QLatin1Char(' ') +
                   textOf(c, "short") + QStringLiteral(" · ") + i18n::t("extra") + QLatin1Char(' ') +
                   textOf(c, "extra") + QStringLiteral(" · ") +
                   money::money(money::toD(c.value(QLatin1String("value")))));
    rows.append(row);
  }
  return rows;
}

QCoro::Task<> CountsScreen::load() {
  QPointer<CountsScreen> self(this);
  const quint64 seq = ++seq_;
  const ApiResult result = co_await api_call::get(api_, countsPath());
  // A later load() has raised seq_, so an older answer arriving late is dropped and can't replace
  // the newer one.
  if (!self || seq != self->seq_)
    co_return;
  std::optional<QList<QJsonObject>> counts;
  if (result.ok())
    counts = json_text::objectList(result.answer.value(QLatin1String("counts")));
  // A failed reload leaves the earlier list in place, and errorText() stays empty as long as there
  // is one.
  if (counts)
    self->counts_ = std::move(counts);
  else
    self->error_ = result.failureText();
  Q_EMIT self->changed();
}

QCoro::Task<> CountsScreen::start() {
  if (busy_)
    co_return;
  QPointer<CountsScreen> self(this);
  busy_ = true;
  Q_EMIT changed();
  const ApiResult result = co_await api_call::post(api_, countsPath(), QJsonObject());
  if (!self)
    co_return;
  const QJsonValue count = result.answer.value(QLatin1String("count"));
  if (result.ok() && count.isObject()) {
    // The question is opened before the signal, so that countClosed() finds it open even if the
    // view answers at once.
    auto closed = self->started_.ask();
    Q_EMIT self->openCount(QString::number(json_text::whole(count.toObject().value(QLatin1String("id"))).value_or(0)));
    co_await std::move(closed);
    if (!self)
      co_return;
    // Not awaited: busy_ drops below while the list is still being fetched.
    self->load();
  } else {
    snack::show(result.failureText());
  }
  self->busy_ = false;
  Q_EMIT self->changed();
}

void CountsScreen::refresh() { pull(); }

QCoro::Task<> CountsScreen::pull() { return whileRefreshing(this, &CountsScreen::refreshing_, [this] { return load(); }); }

void CountsScreen::openRow(int row) {
  if (!counts_ || row < 0 || row >= counts_->size())
    return;
  // Rows are built one per count in the same order, so the row number is also the index into
  // counts_.
  Q_EMIT openCount(QString::number(json_text::whole(counts_->at(row).value(QLatin1String("id"))).value_or(0)));
}

// After a new count, the answer resumes start(), which reloads the list itself; a count opened
// from a row has nobody waiting, so the reload happens here.
void CountsScreen::countClosed() {
  if (started_.open())
    started_.answer(true);
  else
    load();
}
