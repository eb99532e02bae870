/*
 * Fetches one JSON report for a number of days, optionally with a question, and turns it into maps
 * and lists for the view. Choosing a period, asking, refreshing and closing an answer all end in
 * load(), which stores data_ or error_ and raises changed; the getters then build their output
 * afresh from data_. Acting on a finding posts it to the backend and takes the new state from a
 * reload instead of editing data_. Loads may overlap, so each takes a number from seq_ and only
 * the newest may store its result.
 */
#include "screens/owner/insights_screen.h"

#include "api/api.h"
#include "api/api_exception.h"
#include "api/path_segment.h"
#include "business_app.h"
#include "i18n/i18n.h"
#include "screens/staff/me_screen.h"
#include "screens/staff/web_link.h"
#include "ui/snack_bar.h"
#include "base/json_writer.h"

#include <QJsonArray>
#include <QLocale>

#include <cmath>

namespace {

// Held untranslated: QT_TR_NOOP just marks the text for the translation tools, and i18n::t has to
// be applied where it is shown.
const QString kOffline = QString::fromUtf8(QT_TR_NOOP("Could not reach TALVEX — check your internet connection."));
const QString kLoadOffline = QString::fromUtf8(QT_TR_NOOP("Offline — Insights show when the phone is online."));
constexpr int kPeriods[] = {7, 30, 90};

QString str(const QJsonObject& o, const char* key) { return me_screen::valueText(o.value(QLatin1String(key))); }

// Entries that are not objects are skipped, and a value that is missing or not an array gives an
// empty list, so callers need no check of their own.
QList<QJsonObject> objects(const QJsonValue& list) {
  QList<QJsonObject> out;
  for (const QJsonValue& v : list.toArray())
    if (v.isObject())
      out << v.toObject();
  return out;
}

QVariantList tiles(const QJsonValue& cards, bool showBench) {
  QVariantList out;
  for (const QJsonObject& c : objects(cards))
    out << InsightsScreen::tile(c, showBench);
  return out;
}

QVariantList findingList(const QJsonValue& list) {
  QVariantList out;
  for (const QJsonObject& f : objects(list))
    out << InsightsScreen::finding(f);
  return out;
}

// A question of blanks counts as none and sends no "q"; otherwise it goes trimmed, so " sales " is
// sent as "sales".
Query queryOf(int days, const std::optional<QString>& ask) {
  Query q{{QStringLiteral("days"), QString::number(days)}, {QStringLiteral("lang"), i18n::appLang().code()}};
  if (ask && !ask->trimmed().isEmpty())
    q.append({QStringLiteral("q"), ask->trimmed()});
  return q;
}

// {"key", "action", "days"} in that order; the period is a whole number of days.
OrderedJsonObject actBody(const QJsonObject& finding, const QString& action, int days) {
  // The key is copied as the JSON value that was received, not as text, so it goes back with its
  // type unchanged.
  OrderedJsonObject body;
  body.add("key", finding.value(QLatin1String("key")));
  body.add("action", action);
  body.add("days", days);
  return body;
}

// The first finding with this key: the business's own, an answer's, an enhancer's.
std::optional<QJsonObject> findingByKey(const QJsonObject& data, const QString& key) {
  // The view hands back just a key while act() needs the whole object. A list left out of this
  // search would show findings whose buttons do nothing.
  QList<QJsonObject> all = objects(data.value(QLatin1String("findings")));
  all << objects(data.value(QLatin1String("answer")).toObject().value(QLatin1String("findings")));
  for (const QJsonObject& e : objects(data.value(QLatin1String("enhancers"))))
    all << objects(e.value(QLatin1String("findings")));
  for (const QJsonObject& f : all)
    if (str(f, "key") == key)
      return f;
  return std::nullopt;
}

}  // namespace

InsightsScreen::InsightsScreen(QObject* parent) : InsightsScreen(BusinessApp::instance(), parent) {}

InsightsScreen::InsightsScreen(BusinessApp* app, QObject* parent) : QObject(parent), app_(app) {
  // Nothing is requested here; the first load waits for start(). Fixed texts are translated each
  // time they are read, so raising changed again is enough to renew them.
  i18n::retranslates(this, &InsightsScreen::changed);
}

QVariantList InsightsScreen::periods() const {
  QVariantList out;
  for (int d : kPeriods)
    out << QVariantMap{{QStringLiteral("days"), d},
                       {QStringLiteral("label"), QString::number(d) + QLatin1Char(' ') + i18n::t(QStringLiteral("days"))},
                       {QStringLiteral("key"), QStringLiteral("ins-days-") + QString::number(d)},
                       {QStringLiteral("selected"), d == days_}};
  return out;
}

QString InsightsScreen::error() const { return error_ ? i18n::t(*error_) : QString(); }

void InsightsScreen::setQuestion(const QString& v) {
  // An unchanged text raises no signal, which stops a two-way binding with the question box from
  // going round again.
  if (v == question_)
    return;
  question_ = v;
  Q_EMIT questionChanged();
}

QStringList InsightsScreen::examples() const {
  QStringList out;
  if (data_)
    for (const QJsonValue& v : data_->value(QLatin1String("examples")).toArray())
      out << me_screen::valueText(v);
  return out;
}

QString InsightsScreen::hint() const {
  const QStringList all = examples();
  return all.isEmpty() ? QString() : all.first();
}

bool InsightsScreen::hasAnswer() const { return data_ && data_->value(QLatin1String("answer")).isObject(); }

QVariantMap InsightsScreen::answer() const {
  if (!hasAnswer())
    return {};
  const QJsonObject a = data_->value(QLatin1String("answer")).toObject();
  QVariantMap out;
  out.insert(QStringLiteral("question"), str(a, "question"));
  out.insert(QStringLiteral("matched"), a.value(QLatin1String("matched")).toBool(false));
  out.insert(QStringLiteral("cards"), tiles(a.value(QLatin1String("cards")), false));
  const QJsonValue list = a.value(QLatin1String("list"));
  // A missing table becomes a null value, not an empty map, so the view can tell the two apart.
  out.insert(QStringLiteral("list"), list.isObject() ? QVariant(table(list.toObject())) : QVariant());
  out.insert(QStringLiteral("findings"), findingList(a.value(QLatin1String("findings"))));
  return out;
}

QVariantList InsightsScreen::findings() const {
  return data_ ? findingList(data_->value(QLatin1String("findings"))) : QVariantList();
}

QVariantList InsightsScreen::enhancers() const {
  QVariantList out;
  if (data_)
    for (const QJsonObject& e : objects(data_->value(QLatin1String("enhancers"))))
      out << enhancer(e);
  return out;
}

// Text that is typed while no answer is on screen gives none, so refresh() and the reload after
// act() do not ask it unprompted.
std::optional<QString> InsightsScreen::currentQuestion() const {
  if (hasAnswer())
    return question_;
  return std::nullopt;
}

QColor InsightsScreen::levelColor(const QString& level) {
  if (level == QLatin1String("alert"))
    return QColor::fromRgba(0xFFFF4D6D);
  if (level == QLatin1String("watch"))
    return QColor::fromRgba(0xFFFFB23F);
  return QColor::fromRgba(0xFF2BF0A0);
}

QVariantMap InsightsScreen::tile(const QJsonObject& card, bool showBench) {
  QVariantMap out;
  out.insert(QStringLiteral("label"), str(card, "label"));
  out.insert(QStringLiteral("now"), str(card, "now"));
  const QJsonValue change = card.value(QLatin1String("change"));
  QString changeText;
  // The arrow carries the sign and the number is printed without it: 4.5 gives "▲ 4.5%" and -3
  // gives "▼ 3%". Zero, a missing value or a non-number leaves the text empty.
  if (change.isDouble() && change.toDouble() != 0) {
    const double c = change.toDouble();
    changeText = QString::fromUtf8(c > 0 ? "▲" : "▼") + QLatin1Char(' ') +
                 QString::number(std::abs(c), 'g', QLocale::FloatingPointShortest) + QLatin1Char('%');
  }
  out.insert(QStringLiteral("change"), changeText);
  out.insert(QStringLiteral("good"), card.value(QLatin1String("good")).toBool(false));
  out.insert(QStringLiteral("was"), i18n::t(QStringLiteral("Before")) + QStringLiteral(": ") + str(card, "was"));
  const QString bench = showBench ? str(card, "bench") : QString();
  out.insert(QStringLiteral("bench"), bench);
  // The place only has meaning next to a benchmark, so it is blanked whenever the bench text is
  // empty or was not asked for.
  out.insert(QStringLiteral("place"), bench.isEmpty() ? QString() : str(card, "place"));
  out.insert(QStringLiteral("placeBelow"), str(card, "place_key") == QLatin1String("below"));
  return out;
}

QVariantMap InsightsScreen::finding(const QJsonObject& f) {
  QVariantMap out;
  out.insert(QStringLiteral("key"), str(f, "key"));
  out.insert(QStringLiteral("color"), levelColor(str(f, "level")));
  out.insert(QStringLiteral("levelText"), str(f, "level_text"));
  out.insert(QStringLiteral("title"), str(f, "title"));
  out.insert(QStringLiteral("step"), QString::fromUtf8("💡 ") + str(f, "step"));
  out.insert(QStringLiteral("task"), str(f, "note") == QLatin1String("task"));
  out.insert(QStringLiteral("url"), str(f, "url"));
  return out;
}

QVariantMap InsightsScreen::enhancer(const QJsonObject& e) {
  const QVariantList found = findingList(e.value(QLatin1String("findings")));
  QString about = str(e, "about");
  // Two findings add a further line, "2 to look at" in the app's language; with none the text
  // stays as it was sent.
  if (!found.isEmpty())
    about += QLatin1Char('\n') + QString::number(found.size()) + QLatin1Char(' ') + i18n::t(QStringLiteral("to look at"));
  QVariantMap out;
  out.insert(QStringLiteral("key"), str(e, "key"));
  out.insert(QStringLiteral("icon"), str(e, "icon"));
  out.insert(QStringLiteral("name"), str(e, "name"));
  out.insert(QStringLiteral("about"), about);
  out.insert(QStringLiteral("cards"), tiles(e.value(QLatin1String("cards")), true));
  out.insert(QStringLiteral("findings"), found);
  return out;
}

QVariantMap InsightsScreen::table(const QJsonObject& list) {
  QStringList heads;
  for (const QJsonValue& v : list.value(QLatin1String("heads")).toArray())
    heads << me_screen::valueText(v);
  QVariantList rows;
  // Each row is appended as a single element, which makes "rows" a list of lists. Cells are not
  // matched against the number of heads.
  for (const QJsonValue& r : list.value(QLatin1String("rows")).toArray()) {
    QStringList cells;
    for (const QJsonValue& c : r.toArray())
      cells << me_screen::valueText(c);
    rows << cells;
  }
  return {{QStringLiteral("title"), str(list, "title")}, {QStringLiteral("heads"), heads}, {QStringLiteral("rows"), rows}};
}

QCoro::Task<> InsightsScreen::load(std::optional<QString> ask) {
  if (!app_)
    co_return;
  // The screen can be destroyed while the request is out, so self is tested after the wait before
  // any member, seq_ included, is read.
  QPointer<InsightsScreen> self(this);
  // If load 4 is still waiting when load 5 starts, seq_ is 5 and the reply to 4 is dropped, even
  // when it arrives last.
  const quint64 seq = ++seq_;
  const Query query = queryOf(days_, ask);
  std::optional<QJsonObject> answer;
  std::optional<QString> failure;
  try {
    answer = co_await app_->api()->get(QString::fromLatin1(insights::kPath), query);
  } catch (const ApiException& e) {
    failure = e.message;
  } catch (...) {
    failure = kLoadOffline;
  }
  if (!self || seq != seq_)
    co_return;
  // A failure leaves data_ alone, so a report loaded earlier stays available beside the error. The
  // message is stored untranslated because error() translates it on reading.
  if (failure) {
    error_ = failure;
  } else {
    data_ = answer;
    error_.reset();
  }
  Q_EMIT changed();
}

QCoro::Task<> InsightsScreen::ask(std::optional<QString> text) {
  QPointer<InsightsScreen> self(this);
  if (text)
    setQuestion(*text);
  // A blank question ends here, before busy_ is set and before the view is told to drop the focus.
  if (question_.trimmed().isEmpty())
    co_return;
  Q_EMIT clearFocus();
  busy_ = true;
  Q_EMIT changed();
  const QString q = question_;
  co_await load(q);
  if (!self)
    co_return;
  // Reached after a failed load too, since load() keeps its errors to itself; otherwise tapAsk()
  // would stay blocked.
  busy_ = false;
  Q_EMIT changed();
}

// Both arguments are taken by value because the coroutine outlives the call that started it, and
// references could dangle across the wait.
QCoro::Task<> InsightsScreen::act(QJsonObject finding, QString action) {
  if (!app_)
    co_return;
  QPointer<InsightsScreen> self(this);
  const OrderedJsonObject body = actBody(finding, action, days_);
  bool refused = false;
  std::optional<QString> failure;
  try {
    co_await app_->api()->postJson(QString::fromLatin1(insights::kActPath), body);
    snack::show(i18n::t(action == QLatin1String("done") ? QStringLiteral("Marked done")
                                                         : QStringLiteral("Hidden for 7 days")));
  } catch (const ApiException& e) {
    // An ApiException counts as the backend's refusal and leads to a reload below; any other
    // failure just shows the offline text. The reload cannot happen here, as co_await is not
    // allowed inside a catch handler.
    refused = true;
    failure = i18n::t(e.message);
  } catch (...) {
    failure = i18n::t(kOffline);
  }
  if (!self)
    co_return;
  if (!failure) {
    // Passing the current question keeps an open answer on screen with fresh findings. The reload
    // after a refusal passes none, so it brings back the plain report.
    co_await load(currentQuestion());
  } else {
    snack::show(*failure);
    if (refused)
      co_await load();
  }
}

QCoro::Task<> InsightsScreen::open(QString path) { co_await web_link::open(path); }

void InsightsScreen::start() {
  if (started_)
    return;
  // Stays set even if this first load fails, so calling start() again does nothing; refresh() is a
  // way to try again.
  started_ = true;
  reloadWith(std::nullopt);
}

// A QCoro task starts at once and runs on after its handle is gone, so dropping it here does not
// cancel the load.
void InsightsScreen::reloadWith(std::optional<QString> ask) { auto run = load(ask); }

void InsightsScreen::chooseDays(int days) {
  days_ = days;
  // Figures of the old period must not stand under the new one, so the screen counts as not loaded
  // until the reply arrives.
  data_.reset();
  Q_EMIT changed();
  // Takes the text in the box even when no answer is shown, unlike refresh(). It cannot use
  // currentQuestion(), which gives none once data_ is cleared.
  const QString q = question_.trimmed();
  reloadWith(q.isEmpty() ? std::nullopt : std::optional<QString>(q));
}

void InsightsScreen::refresh() { reloadWith(currentQuestion()); }

void InsightsScreen::tapAsk() {
  if (busy_)
    return;
  auto run = ask();
}

void InsightsScreen::askExample(const QString& text) { auto run = ask(text); }

// The old answer stays in data_ until the reload replaces it; clearing the question first keeps a
// refresh in between from asking it again.
void InsightsScreen::closeAnswer() {
  setQuestion(QString());
  reloadWith(std::nullopt);
}

// A key that is no longer in the current data, for instance after a reload, is ignored without a
// message.
void InsightsScreen::tapAct(const QString& key, const QString& action) {
  if (!data_)
    return;
  if (const auto f = findingByKey(*data_, key))
    auto run = act(*f, action);
}

void InsightsScreen::openPath(const QString& path) { auto run = open(path); }

void InsightsScreen::openWebsite() { openPath(QStringLiteral("/insights?days=") + QString::number(days_)); }

// The chosen period travels along, so the page opens on the same number of days as the screen; the
// key is passed through path_segment::of before it joins the path.
void InsightsScreen::openEnhancer(const QString& key) {
  openPath(QStringLiteral("/insights/") + path_segment::of(key) + QStringLiteral("?days=") + QString::number(days_));
}
