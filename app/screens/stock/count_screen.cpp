/*
 * Runs the screen of one stock count: it loads the count, takes the quantities typed in, sends
 * them and applies the count. A typed quantity goes into pending_ and from there to a draft in the
 * preferences, so it outlives a failed request or a closed page. load() lays the draft over
 * pending_, asks the backend for the count and then deals with old or closed drafts. save() sends
 * pending_, clears what was accepted and loads again; apply() and leave() both go through save().
 */
#include "count_screen.h"

#include "api/api.h"
#include "business_app.h"
#include "data/money.h"
#include "data/product.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "platform/preferences.h"
#include "stock_api.h"
#include "ui/ask_dialogs.h"
#include "ui/snack_bar.h"

#include <QJsonArray>
#include <QSet>
#include <QVariantMap>

#include <cmath>

namespace count_screen {

QString countStatus(const QString& status) {
  if (status == QLatin1String("counting") || status == QLatin1String("draft"))
    return i18n::t("counting");
  if (status == QLatin1String("pending_approval"))
    return i18n::t("waiting for approval");
  if (status == QLatin1String("review"))
    return i18n::t("approved — ready to apply");
  if (status == QLatin1String("applied"))
    return i18n::t("applied");
  return status;
}

}  // namespace count_screen

namespace {

QString countPath(qint64 id) { return QStringLiteral("/api/v1/store/stock/counts/") + QString::number(id); }

qint64 productIdOf(const QJsonObject& item) {
  return Product::asWhole(item.value(QLatin1String("product_id"))).value_or(0);
}

QString textOf(const QJsonObject& o, const char* key) { return Product::asText(o.value(QLatin1String(key))); }

QString systemText(const QJsonObject& item) {
  return i18n::t("system") + QLatin1Char(' ') + money::qtyText(money::toD(item.value(QLatin1String("system"))));
}

// The dialog's starting text: the counted quantity, empty while not counted.
QString startText(const std::optional<double>& counted) { return counted ? money::qtyText(*counted) : QString(); }

QString saveFailure(const stock_api::Result& result) {
  if (result.refused())
    return i18n::t(result.message);
  return i18n::t("Not saved — no internet. The counts stay on this phone.");
}

// {"counts": {product id: counted quantity, …}} in the pending order, quantities as decimals.
OrderedJsonObject saveBody(const PendingCounts& pending) {
  OrderedJsonObject counts;
  for (const auto& e : pending.entries()) {
    const QByteArray id = QByteArray::number(e.first);  // digits only
    counts.add(QLatin1String(id), json_writer::decimal(e.second));
  }
  OrderedJsonObject body;
  body.add("counts", counts);
  return body;
}

}  // namespace

CountScreen::CountScreen(QObject* parent)
    : CountScreen(0, BusinessApp::instance() ? BusinessApp::instance()->api() : nullptr,
                  BusinessApp::instance() ? BusinessApp::instance()->platform().prefs : nullptr,
                  BusinessApp::instance() ? BusinessApp::instance()->session() : nullptr, parent) {}

CountScreen::CountScreen(qint64 id, Api* api, Preferences* prefs, Session* session, QObject* parent)
    : QObject(parent), id_(id), api_(api), prefs_(prefs), session_(session) {
  i18n::retranslates(this, &CountScreen::changed);
  // showApply() depends on what the session may do, so a session change has to reach the view too.
  if (session)
    connect(session, &Session::changed, this, &CountScreen::changed);
}

// Does not load by itself. The request path and the draft key are both made from id_, so the id
// has to be set before load().
void CountScreen::setId(qint64 id) {
  if (id == id_)
    return;
  id_ = id;
  Q_EMIT changed();
}

// An entry not yet sent wins over the backend's "actual". A null or missing "actual" means not
// counted, while 0 is a real count: a product counted as 0 is done, not to do.
std::optional<double> CountScreen::counted(const QJsonObject& item) const {
  if (const auto entered = pending_.value(productIdOf(item)))
    return entered;
  const QJsonValue actual = item.value(QLatin1String("actual"));
  if (actual.isUndefined() || actual.isNull())
    return std::nullopt;
  return money::toD(actual);
}

bool CountScreen::isOpen() const {
  if (!count_)
    return false;
  const QString status = textOf(*count_, "status");
  return status == QLatin1String("counting") || status == QLatin1String("draft");
}

QList<QJsonObject> CountScreen::items() const {
  QList<QJsonObject> out;
  if (!count_)
    return out;
  for (const QJsonValue& v : count_->value(QLatin1String("items")).toArray())
    if (v.isObject())
      out.append(v.toObject());
  return out;
}

// The draft is read before the request, so that unsent entries are there even when the backend
// cannot be reached. On a failure count_ is left alone, and a count shown earlier stays.
QCoro::Task<> CountScreen::load() {
  QPointer<CountScreen> self(this);
  if (prefs_) {
    if (const auto text = prefs_->getString(key())) {
      // A draft that cannot be read stays where it is and is ignored.
      if (const auto entries = count_draft::read(text->toUtf8()))
        for (const auto& e : *entries)
          pending_.set(e.first, e.second);
    }
  }
  Q_EMIT changed();
  // Each load takes a new number, so when a second load starts before the first is answered, the
  // first one's answer is dropped, whichever arrives last.
  const quint64 seq = ++loadSeq_;
  const stock_api::Result result = co_await stock_api::get(api_, countPath(id_));
  if (!self || seq != self->loadSeq_)
    co_return;
  const QJsonValue count = result.answer.value(QLatin1String("count"));
  if (!result.ok() || !count.isObject()) {
    self->error_ = stock_api::failureText(result);
    Q_EMIT self->changed();
    co_return;
  }
  self->count_ = count.toObject();
  Q_EMIT self->changed();
  // The old draft is taken over first, so that its entries are cleared as well when the count
  // turns out to be closed.
  co_await self->takeOverLegacyDraft();
  if (self)
    co_await self->dropClosedDraft();
}

QString CountScreen::key() const { return count_draft::key(session_ ? session_->scope() : QString(), id_); }

// Needs count_ loaded, because the old key names no scope: the draft is taken only when every
// product in it is also in this count. With products 4 and 9 in the count, a draft of 4 and 12 is
// left untouched as a whole.
QCoro::Task<> CountScreen::takeOverLegacyDraft() {
  const QString legacy = count_draft::legacyKey(id_);
  Preferences* prefs = prefs_;
  const std::optional<QString> text = prefs ? prefs->getString(legacy) : std::nullopt;
  if (!text)
    co_return;
  const auto entries = count_draft::read(text->toUtf8());
  if (!entries)
    co_return;  // cannot be read: left in place and ignored
  QSet<qint64> products;
  for (const QJsonObject& item : items())
    products.insert(productIdOf(item));
  for (const auto& e : *entries)
    if (!products.contains(e.first))
      co_return;  // a count of another user or store with the same id
  QPointer<CountScreen> self(this);
  // Entries of this scope's own draft are newer than the old key's.
  for (const auto& e : *entries)
    if (!pending_.contains(e.first))
      pending_.set(e.first, e.second);
  Q_EMIT changed();
  // The new draft is written before the old key is removed, so an interruption between the two
  // still leaves a copy.
  co_await keepLocal();
  if (!self || !self->prefs_)
    co_return;
  co_await self->prefs_->remove(legacy);
}

// Has to run after the count has loaded: isOpen() is also false while there is no count, and the
// entries would then be thrown away.
QCoro::Task<> CountScreen::dropClosedDraft() {
  if (isOpen())
    co_return;
  const bool hadEntries = !pending_.isEmpty() || (prefs_ && prefs_->contains(key()));
  if (!hadEntries)
    co_return;
  pending_ = PendingCounts();
  Q_EMIT changed();
  snack::show(i18n::t("This count was closed; your unsaved entries were removed."));
  if (prefs_)
    co_await prefs_->remove(key());
}

// Takes the item by value: the list in tap() is gone while the dialog is still open, and the
// coroutine goes on with its own copy.
QCoro::Task<> CountScreen::type(QJsonObject item) {
  if (!isOpen())
    co_return;
  QPointer<CountScreen> self(this);
  const QString start = startText(counted(item));
  const QString title = textOf(item, "product");
  ask::NumberOptions options;
  options.label = i18n::t("Counted quantity");
  options.helper = systemText(item);
  const std::optional<double> number = co_await ask::askNumber(this, start, title, options);
  if (!self || !number)
    co_return;
  self->set(productIdOf(item), *number);
}

// Infinite and NaN quantities are ignored, and a negative one such as -3 is kept as 0. The draft
// write is started here but not waited for.
void CountScreen::set(qint64 productId, double quantity) {
  if (!std::isfinite(quantity))
    return;
  pending_.set(productId, quantity < 0 ? 0.0 : quantity);
  Q_EMIT changed();
  keepLocal();
}

QCoro::Task<> CountScreen::keepLocal() {
  if (!prefs_)
    co_return;
  co_await prefs_->set(key(), QString::fromUtf8(count_draft::write(pending_)));
}

// Gives true without a request when nothing is pending, which lets apply() go on. `quiet` drops
// only the success message.
QCoro::Task<bool> CountScreen::save(bool quiet) {
  if (pending_.isEmpty())
    co_return true;
  QPointer<CountScreen> self(this);
  busy_ = true;
  Q_EMIT changed();
  // A copy, since pending_ can change while the request is running.
  const QList<PendingCounts::Entry> sent = pending_.entries();
  const stock_api::Result result =
      co_await stock_api::post(api_, countPath(id_) + QString::fromUtf8("/save"), saveBody(pending_));
  if (!self)
    co_return result.ok();
  if (!result.ok()) {
    // The entries stay pending and in the draft; quiet or not, the user is told.
    snack::show(saveFailure(result));
    self->busy_ = false;
    Q_EMIT self->changed();
    co_return false;
  }
  // An entry made or changed while the request ran stays pending.
  for (const auto& e : sent)
    if (self->pending_.value(e.first) == e.second)
      self->pending_.remove(e.first);
  Q_EMIT self->changed();
  // The draft has to be brought up to date before load(), which reads it again and would put the
  // accepted entries back into pending_.
  Preferences* prefs = self->prefs_;
  if (prefs) {
    if (self->pending_.isEmpty())
      co_await prefs->remove(self->key());
    else
      co_await self->keepLocal();
  }
  if (!self)
    co_return true;
  if (!quiet)
    snack::show(i18n::t("Counts saved."));
  // busy_ stays on until the reload ends, because until then count_ still holds the values from
  // before the save.
  co_await self->load();
  if (!self)
    co_return true;
  self->busy_ = false;
  Q_EMIT self->changed();
  co_return true;
}

// Saves first, because the apply request has an empty body and carries no counts itself. A failed
// save ends it here, before the question is asked.
QCoro::Task<> CountScreen::apply() {
  QPointer<CountScreen> self(this);
  const bool saved = co_await save(true);
  if (!self || !saved)
    co_return;
  // The question is set up before the signal goes out, so a view that answers straight away finds
  // it waiting.
  auto asked = self->confirm_.ask();
  Q_EMIT self->askConfirm(i18n::t("Apply this count?"),
                          i18n::t("Stock is changed to the counted quantities. A large difference goes for approval "
                                  "first."),
                          i18n::t("Apply"));
  const std::optional<QVariant> answer = co_await std::move(asked);
  if (!self || !answer || !answer->toBool())
    co_return;
  const stock_api::Result result =
      co_await stock_api::post(self->api_, countPath(self->id_) + QString::fromUtf8("/apply"), QJsonObject());
  if (!result.ok()) {
    snack::show(stock_api::failureText(result));
    co_return;
  }
  if (textOf(result.answer, "status") == QLatin1String("applied"))
    snack::show(i18n::t("Applied") + QString::fromUtf8(" · ") + textOf(result.answer, "adjusted") +
                QLatin1Char(' ') + i18n::t("products adjusted"));
  else
    snack::show(i18n::t("The difference is large — it waits for approval on the website."));
  if (self)
    co_await self->load();
}

// The page closes even when the save fails, as the entries stay in the draft. leaving_ stops a
// second call from sending and closing again while the first is still saving.
QCoro::Task<> CountScreen::leave() {
  if (leaving_)
    co_return;
  QPointer<CountScreen> self(this);
  if (!pending_.isEmpty()) {
    leaving_ = true;
    co_await save(true);
    if (!self)
      co_return;
    self->leaving_ = false;
  }
  Q_EMIT self->closeRequested();
}

QString CountScreen::title() const {
  return count_ ? textOf(*count_, "no") : i18n::t("Count stock");
}

// Counts over all items, whatever the filter or search shows: 3 of 10 gives "3 / 10 counted · "
// and the status.
QString CountScreen::progressText() const {
  if (!count_)
    return QString();
  const QList<QJsonObject> all = items();
  int done = 0;
  for (const QJsonObject& item : all)
    if (counted(item))
      ++done;
  return QString::number(done) + QStringLiteral(" / ") + QString::number(all.size()) + QLatin1Char(' ') +
         i18n::t("counted") + QStringLiteral(" · ") + count_screen::countStatus(textOf(*count_, "status"));
}

// Only "applied" and "pending_approval" hide the button from an owner, so a count in "review" can
// still be applied although it takes no more entries.
bool CountScreen::showApply() const {
  if (!count_ || !session_ || !session_->can(QStringLiteral("owner")))
    return false;
  const QString status = textOf(*count_, "status");
  return status != QLatin1String("applied") && status != QLatin1String("pending_approval");
}

QString CountScreen::saveLabel() const {
  if (pending_.isEmpty())
    return i18n::t("Saved");
  return i18n::t("Save") + QStringLiteral(" (") + QString::number(pending_.size()) + QLatin1Char(')');
}

// An unknown key is ignored, so the filter cannot be set to a choice that visibleItems() does not
// handle.
void CountScreen::setFilter(const QString& filter) {
  if (filter == filter_ ||
      (filter != QLatin1String("all") && filter != QLatin1String("todo") && filter != QLatin1String("done")))
    return;
  filter_ = filter;
  Q_EMIT changed();
}

QVariantList CountScreen::filters() const {
  return {QVariantMap{{QStringLiteral("key"), QStringLiteral("all")}, {QStringLiteral("label"), i18n::t("All")}},
          QVariantMap{{QStringLiteral("key"), QStringLiteral("todo")}, {QStringLiteral("label"), i18n::t("Not counted")}},
          QVariantMap{{QStringLiteral("key"), QStringLiteral("done")}, {QStringLiteral("label"), i18n::t("Counted")}}};
}

void CountScreen::setQuery(const QString& query) {
  if (query == query_)
    return;
  query_ = query;
  Q_EMIT changed();
}

// The search runs over the name and barcode joined by a blank, ignoring case. tap() finds its item
// by position in this list, so itemRows() has to keep the order and leave nothing out.
QList<QJsonObject> CountScreen::visibleItems() const {
  const QString q = query_.trimmed().toLower();
  QList<QJsonObject> out;
  for (const QJsonObject& item : items()) {
    const bool isCounted = counted(item).has_value();
    if ((filter_ == QLatin1String("todo") && isCounted) || (filter_ == QLatin1String("done") && !isCounted))
      continue;
    if (!q.isEmpty() && !(textOf(item, "product") + QLatin1Char(' ') + textOf(item, "barcode")).toLower().contains(q))
      continue;
    out.append(item);
  }
  return out;
}

QVariantList CountScreen::itemRows() const {
  QVariantList rows;
  const bool open = isOpen();
  for (const QJsonObject& item : visibleItems()) {
    const qint64 pid = productIdOf(item);
    const std::optional<double> c = counted(item);
    QString subtitle = systemText(item);
    QString tone;
    if (c) {
      // Rounded as quantities are shown, so a float remainder shows no difference.
      const double diff = std::round((*c - money::toD(item.value(QLatin1String("system")))) * 1000) / 1000;
      // Counted 12.5 against a system quantity of 10 adds +2.5 in amber; counted 9 gives -1 in
      // red. An exact match adds nothing and leaves the tone empty.
      if (diff != 0) {
        subtitle += QStringLiteral(" · ") + (diff > 0 ? QStringLiteral("+") : QString()) + money::qtyText(diff);
        tone = diff > 0 ? QStringLiteral("amber") : QStringLiteral("red");
      }
    }
    QVariantMap row;
    row.insert(QStringLiteral("productId"), pid);
    row.insert(QStringLiteral("key"), QStringLiteral("count-") + QString::number(pid));
    row.insert(QStringLiteral("name"), textOf(item, "product"));
    row.insert(QStringLiteral("subtitle"), subtitle);
    row.insert(QStringLiteral("tone"), tone);
    row.insert(QStringLiteral("trailing"), c ? money::qtyText(*c) : QStringLiteral("—"));
    row.insert(QStringLiteral("pending"), pending_.contains(pid));
    row.insert(QStringLiteral("tappable"), open);
    rows.append(row);
  }
  return rows;
}

void CountScreen::tap(int row) {
  const QList<QJsonObject> shown = visibleItems();
  if (row < 0 || row >= shown.size() || !isOpen())
    return;
  type(shown.at(row));
}
