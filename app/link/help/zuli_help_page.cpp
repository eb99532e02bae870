/*
 * Runs the help page: start() launches load(), which shows the saved topics and then the fetched
 * ones, and a change of topics, search text or focus goes through refilter() to pick the rows and
 * their order. Questions and tickets are sent with zuli_help::post(), and static functions turn
 * the replies into the text to show. Coroutines that go on after a wait check a QPointer first,
 * because the page may have been destroyed meanwhile.
 */
#include "link/help/zuli_help_page.h"

#include "i18n/i18n.h"
#include "link/apps/zuli_apps.h"
#include "link/help/zuli_help.h"
#include "link/zuli_http.h"
#include "link/zuli_link_text.h"
#include "platform/url_opener.h"
#include "ui/snack_bar.h"

#include <QPointer>
#include <QRegularExpression>

using zuli_link_text::rt;

namespace {

// Built outside the coroutines: GCC 12 miscompiles literals in braced lists there.
QJsonObject askBody(const QString& question) {
  return QJsonObject{{QStringLiteral("app"), QStringLiteral("business")},
                     {QStringLiteral("question"), question},
                     {QStringLiteral("lang"), i18n::appLang().code()}};
}

QJsonObject ticketBody(const QString& name, const QString& contact, const QString& message) {
  return QJsonObject{{QStringLiteral("app"), QStringLiteral("business")},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("contact"), contact},
                     {QStringLiteral("message"), message}};
}

}  // namespace

// The lists are members and also children of the page. Members are destroyed before the QObject
// base deletes its children, and each list leaves the child list as it goes, so none is deleted
// twice.
ZuliHelpPageState::ZuliHelpPageState(QObject* parent)
    : QObject(parent), topicList_(this), chatList_(this) {}

void ZuliHelpPageState::setQuery(const QString& query) {
  if (query == query_)
    return;
  query_ = query;
  refilter();
  Q_EMIT queryChanged();
}

void ZuliHelpPageState::setQuestion(const QString& text) {
  if (text == question_)
    return;
  question_ = text;
  Q_EMIT questionChanged();
}

// Both copies must be the same array, since shown() returns positions that the list looks up in
// its own copy. The list shows no rows after its setTopics(), so refilter() has to follow.
void ZuliHelpPageState::setTopics(const QJsonArray& topics) {
  topics_ = topics;
  topicList_.setTopics(topics);
  refilter();
}

void ZuliHelpPageState::refilter() { topicList_.show(shown(topics_, query_, focus_), focus_); }

QString ZuliHelpPageState::text(const QJsonObject& topic) {
  QStringList parts{ZuliHelpTopicList::field(topic, "title"), ZuliHelpTopicList::field(topic, "summary"),
                    ZuliHelpTopicList::field(topic, "purpose")};
  for (const char* list : {"tags", "steps"})
    for (const QJsonValue& item : topic.value(QLatin1String(list)).toArray())
      parts << zuli_apps::text(item);
  // Query words hold no white space, so the joining space keeps a word from matching across two
  // fields.
  return parts.join(QLatin1Char(' ')).toLower();
}

QList<int> ZuliHelpPageState::shown(const QJsonArray& topics, const QString& query, const QString& focus) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  // " Add  User" gives "add" and "user". An empty query gives no words, and all_of() on none is
  // true, so the whole list passes.
  const QStringList words = query.toLower().split(space, Qt::SkipEmptyParts);
  QList<int> first;
  QList<int> rest;
  for (int i = 0; i < topics.size(); ++i) {
    const QJsonObject topic = topics.at(i).toObject();
    const QString hay = text(topic);
    if (!std::all_of(words.cbegin(), words.cend(), [&hay](const QString& w) { return hay.contains(w); }))
      continue;
    (!focus.isEmpty() && ZuliHelpTopicList::field(topic, "id") == focus ? first : rest).append(i);
  }
  // With three matching topics and the focus on the last, the result is 2, 0, 1. A focused topic
  // that fails the search is still left out.
  return first + rest;
}

QCoro::Task<> ZuliHelpPageState::load() {
  QPointer<ZuliHelpPageState> self(this);
  const QJsonArray saved = co_await zuli_help::zuliHelpSaved();
  if (!self)
    co_return;
  setTopics(saved);
  loaded_ = true;
  Q_EMIT loadedChanged();
  const auto fetched = co_await zuli_help::zuliHelpRefresh();
  if (!self)
    co_return;
  // Without fetched topics the saved ones stay on the page.
  if (fetched)
    setTopics(*fetched);
  if (offline_ != !fetched) {
    offline_ = !fetched;
    Q_EMIT offlineChanged();
  }
}

QString ZuliHelpPageState::answerText(const std::optional<QJsonObject>& reply) {
  if (!reply)
    return rt("No internet — showing the help saved on this device.");
  if (reply->value(QLatin1String("_status")).toInt() == 429)
    return rt("Too many requests — please try again later.");
  const QJsonValue answer = reply->value(QLatin1String("answer"));
  // A missing or null answer becomes empty text. The bold marks are cut out, so "Tap **Save**" is
  // shown as "Tap Save".
  QString text = answer.isNull() || answer.isUndefined() ? QString() : zuli_apps::text(answer);
  return text.remove(QStringLiteral("**"));
}

QJsonArray ZuliHelpPageState::sourcesOf(const std::optional<QJsonObject>& reply) {
  QJsonArray sources;
  if (!reply || reply->value(QLatin1String("_status")).toInt() == 429)
    return sources;
  for (const QJsonValue& s : reply->value(QLatin1String("sources")).toArray())
    if (s.isObject())
      sources.append(s);
  return sources;
}

QCoro::Task<> ZuliHelpPageState::sendQuestion() {
  const QString question = question_.trimmed();
  // asking_ is set before the wait below, so a second tap during the request ends here.
  if (question.isEmpty() || asking_)
    co_return;
  const int chat = chatList_.ask(question);
  asking_ = true;
  Q_EMIT askingChanged();
  // The field is cleared before the wait, not after it, so text typed while the answer is on its
  // way is kept.
  setQuestion(QString());
  QPointer<ZuliHelpPageState> self(this);
  const auto reply = co_await zuli_help::post(QStringLiteral("ask"), askBody(question));
  if (!self)
    co_return;
  asking_ = false;
  Q_EMIT askingChanged();
  chatList_.answer(chat, answerText(reply), sourcesOf(reply));
}

QString ZuliHelpPageState::ticketText(const std::optional<QJsonObject>& reply) {
  // Only a JSON true counts as sent; 1 or the text "true" falls through to the messages below.
  if (reply && reply->value(QLatin1String("ok")) == QJsonValue(true))
    return rt("Thank you — we will reply on your phone or email. Ticket no.") + QStringLiteral(" ") +
           zuli_apps::text(reply->value(QLatin1String("ticket_id")));
  if (reply && reply->value(QLatin1String("_status")).toInt() == 429)
    return rt("Too many requests — please try again later.");
  return rt("Could not send — please try again.");
}

// The texts are taken by value: the coroutine keeps its own copies, while the strings of the
// caller may be gone before the reply comes.
QCoro::Task<QString> ZuliHelpPageState::contact(QString name, QString contact, QString message) {
  contact = contact.trimmed();
  message = message.trimmed();
  if (contact.isEmpty() || message.isEmpty()) {
    const QString text = rt("Please write your message and a phone number or email.");
    snack::show(text);
    co_return text;
  }
  QPointer<ZuliHelpPageState> self(this);
  const auto reply = co_await zuli_help::post(QStringLiteral("ticket"), ticketBody(name.trimmed(), contact, message));
  // The ticket may have been sent by now, but a page that is gone shows no snack bar.
  if (!self)
    co_return QString();
  const QString text = ticketText(reply);
  snack::show(text);
  co_return text;
}

QCoro::Task<bool> ZuliHelpPageState::openHelpCenter() {
  ZuliHttp* http = zuli_http::current();
  UrlOpener* opener = url_opener::current();
  if (!http || !opener)
    co_return false;
  // An exception while opening counts as not opened.
  try {
    co_return co_await opener->openExternal(http->url(QStringLiteral("/help/")));
  } catch (...) {
    co_return false;
  }
}

void ZuliHelpPageState::start() {
  // started_ is not reset, so further calls on the same page do not load again.
  if (started_)
    return;
  started_ = true;
  auto run = load();  // runs on by itself
}

void ZuliHelpPageState::ask() { auto run = sendQuestion(); }

void ZuliHelpPageState::openContact() { contactOpen_ = true; }

void ZuliHelpPageState::closeContact() { contactOpen_ = false; }

void ZuliHelpPageState::sendTicket(const QString& name, const QString& contactText, const QString& message) {
  // The closing dialog still takes taps for a moment: one ticket per opened dialog.
  if (!contactOpen_)
    return;
  // Cleared before the fields are checked, so a Send refused for an empty message also uses up the
  // permission; openContact() must be called before the next one.
  contactOpen_ = false;
  auto run = contact(name, contactText, message);
}

void ZuliHelpPageState::openCenter() { auto run = openHelpCenter(); }

void ZuliHelpPageState::focusSource(int chatRow, int source) { focusOn(chatList_.sourceId(chatRow, source)); }

void ZuliHelpPageState::focusOn(const QString& topicId) {
  // The query is cleared directly and not through setQuery(), so the rows are rebuilt once, with
  // the new focus and the empty query together. queryChanged also notifies the focus property. An
  // empty id removes the focus.
  focus_ = topicId;
  query_.clear();
  refilter();
  Q_EMIT queryChanged();
}
