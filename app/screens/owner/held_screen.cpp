/*
 * Shows the messages held for approval and sends, rejects or deletes them, singly or in bulk.
 * load() fills messages_, and changed() makes syncRows() rebuild the cards from the list, the busy
 * ids and the selection. act() and bulk() both ask through confirm() before they post; act() then
 * takes its one message off the list itself, while bulk() leaves selection mode and reloads. The
 * screen may close during a wait, so the coroutines check a QPointer before they go back to its
 * members.
 */
#include "screens/owner/held_screen.h"

#include "api/api.h"
#include "api/api_exception.h"
#include "api/fetched.h"
#include "business_app.h"
#include "data/india_time.h"
#include "data/product.h"
#include "i18n/i18n.h"
#include "screens/bills/bills_screen.h"
#include "ui/rows_model.h"
#include "ui/snack_bar.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>

namespace {

// Only marked for translation here; the places that use it pass it through i18n::t, so it follows
// the language of that moment.
const char* const kOffline = QT_TR_NOOP("Could not reach TALVEX — check your internet connection.");

QString text(const QJsonObject& o, const char* key) { return Product::asText(o.value(QLatin1String(key))); }

// The id as the backend sent it, kept whole (64-bit); none when it is not a whole number.
std::optional<qint64> idOf(const QJsonObject& message) { return Product::asWhole(message.value(QLatin1String("id"))); }

// Empty when the message has no whole id. idFromText() refuses empty text, so such a card can be
// shown but not acted on.
QString idText(const QJsonObject& message) {
  const std::optional<qint64> id = idOf(message);
  return id ? QString::number(*id) : QString();
}

// An id the view hands back: the exact digits it was given, nothing else.
std::optional<qint64> idFromText(const QString& text) {
  bool ok = false;
  const qint64 id = text.toLongLong(&ok);
  // Writing the number back catches what toLongLong() lets through: "007" and "+7" both parse as 7
  // but are refused, as the view was never given them.
  if (!ok || QString::number(id) != text)
    return std::nullopt;
  return id;
}

QJsonObject actionBody(const QString& action) {
  QJsonObject body;
  body.insert(QLatin1String("action"), action);
  return body;
}

// With "all" the ids are left out, so the backend decides what is included, which may be more than
// the list shown here.
QJsonObject bulkBody(const QString& action, bool all, const QList<qint64>& ids) {
  QJsonObject body;
  body.insert(QLatin1String("action"), action);
  if (all) {
    body.insert(QLatin1String("all"), true);
  } else {
    QJsonArray list;
    for (qint64 id : ids)
      list.append(id);
    body.insert(QLatin1String("ids"), list);
  }
  return body;
}

QString subtitle(const QJsonObject& message, const Clock* clock) {
  const QJsonValue at = message.value(QLatin1String("at"));
  // One reading of the moment gives both the time and the day.
  const QDateTime moment = at.isString() ? india_time::momentOf(at.toString()).value_or(QDateTime()) : QDateTime();
  // A missing or unreadable time hands an invalid moment to both helpers; the recipient still
  // shows.
  return text(message, "to") + QStringLiteral(" · ") + bills_screen::hm(moment) + QLatin1Char(' ') +
         bills_screen::dayLabel(moment, clock);
}

// Texts of the bulk actions (kept out of coroutine bodies).
QString bulkVerb(bool remove) { return remove ? i18n::t("Delete") : i18n::t("Reject"); }
QString bulkTitle(bool remove, qsizetype n) {
  return bulkVerb(remove) + QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ') + i18n::t("messages?");
}
QString bulkContent(bool remove) {
  return remove ? i18n::t("They are removed for good and never sent.") : i18n::t("They will never be sent.");
}
// The count comes from the answer, so it tells what the backend did, not how many were asked for.
QString bulkDone(bool remove, const QJsonObject& answer) {
  return (remove ? i18n::t("Deleted") : i18n::t("Rejected")) + QStringLiteral(": ") +
         Product::asText(answer.value(QLatin1String("count")));
}

// A message without a subject shows its purpose instead.
QString messageTitle(const QJsonObject& message) {
  const QString subject = text(message, "subject");
  return subject.isEmpty() ? text(message, "purpose") : subject;
}

}  // namespace

HeldScreen::HeldScreen(QObject* parent) : HeldScreen(BusinessApp::instance(), parent) {}

HeldScreen::HeldScreen(BusinessApp* app, QObject* parent) : QObject(parent) {
  if (app) {
    api_ = app->api();
    clock_ = app->platform().clock;
  }
  // The roles listed here have to match the keys that syncRows() puts into its rows. The model
  // exists before changed() is connected, since syncRows() uses it at once.
  cardRows_ = new RowsModel({"messageId", "title", "subtitle", "icon", "body", "busy", "picked"}, this);
  connect(this, &HeldScreen::changed, this, &HeldScreen::syncRows);
  i18n::retranslates(this, &HeldScreen::changed);
  reload();
}

QString HeldScreen::channelIcon(const QString& channel) {
  if (channel == QLatin1String("email"))
    return QStringLiteral("email");
  if (channel == QLatin1String("whatsapp"))
    return QStringLiteral("chat");
  // Any channel other than the two above, an empty one included, gets the SMS icon.
  return QStringLiteral("sms");
}

QString HeldScreen::title() const {
  if (selecting_)
    return QString::number(selected_.size()) + QLatin1Char(' ') + i18n::t("selected");
  return i18n::t("Messages waiting for approval");
}

QString HeldScreen::selectAllText() const {
  const qsizetype listed = messages_ ? messages_->size() : 0;
  // The same test as in toggleAll(), so the label names what the next tap will do.
  return selected_.size() == listed ? i18n::t("Select none") : i18n::t("Select all");
}

QString HeldScreen::bulkRejectText() const {
  return i18n::t("Reject") + QStringLiteral(" (") + QString::number(selected_.size()) + QLatin1Char(')');
}

QString HeldScreen::bulkDeleteText() const {
  return i18n::t("Delete") + QStringLiteral(" (") + QString::number(selected_.size()) + QLatin1Char(')');
}

QVariantList HeldScreen::cards() const {
  QVariantList out;
  if (!messages_)
    return out;
  for (const QJsonObject& m : *messages_) {
    const std::optional<qint64> id = idOf(m);
    QVariantMap card;
    card.insert(QStringLiteral("id"), idText(m));
    card.insert(QStringLiteral("title"), messageTitle(m));
    card.insert(QStringLiteral("subtitle"), subtitle(m, clock_));
    card.insert(QStringLiteral("icon"), channelIcon(text(m, "channel")));
    card.insert(QStringLiteral("body"), text(m, "body"));
    // Without an id there is nothing to look up, so the card is neither busy nor picked.
    card.insert(QStringLiteral("busy"), id && busy_.contains(*id));
    card.insert(QStringLiteral("picked"), id && selected_.contains(*id));
    out.append(card);
  }
  return out;
}

// Returns a copy, so the message stays usable when a later load replaces the list. A message
// without an id equals no id and is not found.
std::optional<QJsonObject> HeldScreen::byId(qint64 id) const {
  if (messages_)
    for (const QJsonObject& m : *messages_)
      if (idOf(m) == id)
        return m;
  return std::nullopt;
}

QCoro::Task<> HeldScreen::load() {
  QPointer<HeldScreen> self(this);
  // The newest number wins: when load 3 starts before load 2 has its answer, load 2 finds seq_ at
  // 3 and leaves the list alone.
  const quint64 seq = ++seq_;
  Fetched got = co_await fetched::get(api_, QString::fromUtf8("/api/v1/store/held"), {}, i18n::t(kOffline));
  // Only the newest load's outcome is applied.
  if (!self || seq != seq_)
    co_return;
  if (got.answer) {
    QList<QJsonObject> list;
    QSet<qint64> ids;
    for (const QJsonValue& v : got.answer->value(QLatin1String("messages")).toArray()) {
      list.append(v.toObject());
      if (const auto id = idOf(v.toObject()))
        ids.insert(*id);
    }
    messages_ = std::move(list);
    error_.reset();
    // Drops picks that left the list: with 4 and 7 selected and a new list of 7 and 9, only 7
    // stays. Otherwise a bulk action would send ids the user no longer sees.
    selected_.removeIf([&ids](qint64 id) { return !ids.contains(id); });
  } else {
    // messages_ is left as it was, so a failed refresh keeps the last list.
    error_ = got.failure;
  }
  Q_EMIT changed();
}

QCoro::Task<bool> HeldScreen::confirm(QString title, QString content, QString yes) {
  QPointer<HeldScreen> self(this);
  // Opened before the signal, so an answer given while the signal is still being handled is not
  // lost.
  auto wait = question_.ask();
  Q_EMIT askConfirm(title, content, yes);
  std::optional<QVariant> answer = co_await wait;
  if (!self)
    co_return false;
  // A question that ends without an answer counts as no.
  co_return answer && answer->toBool();
}

// Takes the message by value, because the list it came from can change while the question or the
// request is open.
QCoro::Task<> HeldScreen::act(QJsonObject message, QString action) {
  QPointer<HeldScreen> self(this);
  const bool approve = action == QLatin1String("approve");
  bool yes = false;
  if (approve)
    yes = co_await confirm(i18n::t("Send this message now?"), i18n::t("To") + QString::fromUtf8(": ") + text(message, "to"),
                           i18n::t("Send now"));
  else
    yes = co_await confirm(i18n::t("Reject this message?"), i18n::t("It will never be sent."), i18n::t("Reject"));
  const std::optional<qint64> whole = idOf(message);
  // A message without a whole id ends here even after a yes, as the path below needs the id.
  if (!yes || !self || !whole)
    co_return;
  const qint64 id = *whole;
  // The outcome is told even when the screen has closed meanwhile.
  SnackBar& host = SnackBar::instance();
  busy_.insert(id);
  Q_EMIT changed();
  Api* api = api_;
  std::optional<QJsonObject> answer;
  // Starts as the offline text; only an ApiException replaces it with its own message, and
  // anything else that is thrown leaves it standing.
  QString failure = i18n::t(kOffline);
  try {
    // Throwing here sends a missing backend down the same failure path as a request that fails.
    if (!api)
      throw NoAnswer(QString::fromUtf8("no backend"));
    answer = co_await api->postJson(QString::fromUtf8("/api/v1/store/held/") + QString::number(id), actionBody(action));
  } catch (const ApiException& e) {
    failure = i18n::t(e.message);
  } catch (...) {
  }
  if (answer) {
    // An answer alone is no success: any status other than these two is told as a message that
    // could not be sent.
    const QString status = text(*answer, "status");
    if (status == QLatin1String("sent"))
      host.show(i18n::t("Sent"));
    else if (status == QLatin1String("rejected"))
      host.show(i18n::t("Rejected"));
    else
      host.show(i18n::t("Could not send — check the email / WhatsApp settings on the website."));
  } else {
    host.show(failure);
  }
  if (!self)
    co_return;
  // Any answer takes the message off the list without a reload; after a failed request it stays
  // for another try. It is matched by id, as a load may have replaced the list meanwhile.
  if (answer && messages_)
    messages_->removeIf([id](const QJsonObject& m) { return idOf(m) == id; });
  busy_.remove(id);
  Q_EMIT changed();
}

QCoro::Task<> HeldScreen::bulk(QString action, bool all) {
  QPointer<HeldScreen> self(this);
  const bool remove = action == QLatin1String("delete");
  const qsizetype n = all ? (messages_ ? messages_->size() : 0) : selected_.size();
  // Nothing listed or nothing selected ends it before a question about 0 messages is put.
  if (n == 0)
    co_return;
  const bool yes = co_await confirm(bulkTitle(remove, n), bulkContent(remove), bulkVerb(remove));
  if (!yes || !self)
    co_return;
  SnackBar& host = SnackBar::instance();
  Api* api = api_;
  // The body is complete before the request goes out, so picks made during the wait do not change
  // what is sent.
  const QJsonObject body = bulkBody(action, all, selected_);
  std::optional<QJsonObject> answer;
  QString failure = i18n::t(kOffline);
  try {
    if (!api)
      throw NoAnswer(QString::fromUtf8("no backend"));
    answer = co_await api->postJson(QString::fromUtf8("/api/v1/store/held/bulk"), body);
  } catch (const ApiException& e) {
    failure = i18n::t(e.message);
  } catch (...) {
  }
  if (!answer) {
    // A failure leaves the selection and its mode as they are, so the same action can be tried
    // again.
    host.show(failure);
    co_return;
  }
  // Told before the check on the screen, since the snack bar is not part of it and the work is
  // done either way.
  host.show(bulkDone(remove, *answer));
  if (!self)
    co_return;
  // The chosen messages have been dealt with, so selecting ends at once; the reload then brings
  // the list up to date.
  selecting_ = false;
  selected_.clear();
  Q_EMIT changed();
  co_await load();
}

void HeldScreen::approve(qint64 id) {
  // A message that has left the list or is already being worked on is skipped without a word.
  if (auto m = byId(id); m && !busy_.contains(id))
    auto run = act(*m, QStringLiteral("approve"));
}

void HeldScreen::reject(qint64 id) {
  if (auto m = byId(id); m && !busy_.contains(id))
    auto run = act(*m, QStringLiteral("reject"));
}

void HeldScreen::approve(const QString& id) {
  if (const auto whole = idFromText(id))
    approve(*whole);
}

void HeldScreen::reject(const QString& id) {
  if (const auto whole = idFromText(id))
    reject(*whole);
}

void HeldScreen::pick(const QString& id, bool on) {
  if (const auto whole = idFromText(id))
    pick(*whole, on);
}

void HeldScreen::startSelecting() {
  selecting_ = true;
  Q_EMIT changed();
}

void HeldScreen::stopSelecting() {
  selecting_ = false;
  // Clearing here lets the next round of selecting start empty.
  selected_.clear();
  Q_EMIT changed();
}

// With 1 of 3 messages picked, the first tap adds the other two and the next clears all three.
// Picks already there are not added twice.
void HeldScreen::toggleAll() {
  const qsizetype listed = messages_ ? messages_->size() : 0;
  if (selected_.size() == listed) {
    selected_.clear();
  } else if (messages_) {
    for (const QJsonObject& m : *messages_)
      if (const auto id = idOf(m); id && !selected_.contains(*id))
        selected_.append(*id);
  }
  Q_EMIT changed();
}

void HeldScreen::pick(qint64 id, bool on) {
  if (on) {
    // Picking what is picked, or unpicking what is not, changes nothing and emits nothing, so the
    // rows are not rebuilt for it.
    if (selected_.contains(id))
      return;
    selected_.append(id);
  } else if (!selected_.removeOne(id)) {
    return;
  }
  Q_EMIT changed();
}

void HeldScreen::syncRows() {
  QList<QVariantMap> rows;
  for (const QVariant& card : cards()) {
    QVariantMap row = card.toMap();
    // "id" is no name for a delegate's property: the row calls it messageId.
    // The id stays text on its way to the view and back: a number there is a double.
    const QString id = row.take(QStringLiteral("id")).toString();
    // The id goes in twice: messageId is what the delegate reads, while "key" is not among the
    // roles named in the constructor.
    row.insert(QStringLiteral("key"), id);
    row.insert(QStringLiteral("messageId"), id);
    rows << row;
  }
  cardRows_->setRows(rows);
}
