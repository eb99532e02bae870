/*
 * Shows who checked in on one day and who did not, with the day chosen by stepping or from a date
 * picker. The functions in team_screen turn the backend's JSON into maps of finished texts;
 * TeamScreen holds the day, fetches its answer and passes those maps on. A change of day sets day_
 * first and then reloads, because load() builds its query from day_. Each changed signal also runs
 * syncRows(), which rebuilds both row models from data_, so the models are not updated anywhere
 * else.
 */
#include "screens/owner/team_screen.h"

#include "api/api.h"
#include "api/api_exception.h"
#include "api/fetched.h"
#include "business_app.h"
#include "data/product.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "platform/url_opener.h"
#include "screens/staff/web_link.h"
#include "ui/ask_dialogs.h"
#include "ui/rows_model.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QUrl>

namespace {

const char* const kOffline = QT_TR_NOOP("Could not reach TALVEX — check your internet connection.");

QString text(const QJsonObject& o, const char* key) { return Product::asText(o.value(QLatin1String(key))); }

bool present(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

// A missing, null or empty "out" means the person is still in; the card, its icon and the times
// line all depend on this one test.
bool checkedOut(const QJsonObject& person) {
  const QJsonValue out = person.value(QLatin1String("out"));
  return present(out) && !Product::asText(out).isEmpty();
}

Query dayQuery(const QDate& day) {
  Query q;
  q.append({QStringLiteral("day"), team_screen::ymd(day)});
  return q;
}

}  // namespace

namespace team_screen {

// Adds 19800 seconds, or 5 hours 30 minutes, to UTC, so the day does not depend on the phone's
// time zone: 18:45 UTC is already 00:15 on the next day. Without a clock the system time is used.
QDate istToday(const Clock* clock) {
  const QDateTime utc = clock ? clock->now().toUTC() : QDateTime::currentDateTimeUtc();
  return utc.addSecs(19800).date();
}

// Month and day are padded to two digits, as in 2024-03-07. The backend query and the day label
// share this form.
QString ymd(const QDate& date) {
  return QString::number(date.year()) + QLatin1Char('-') + QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')) +
         QLatin1Char('-') + QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
}

QVariantMap todayCard(const QJsonObject& data) {
  QVariantMap card;
  card.insert(QStringLiteral("title"), i18n::t("Team today"));
  card.insert(QStringLiteral("summary"), i18n::t("Checked in") + QStringLiteral(": ") + text(data, "checked_in") +
                                             QStringLiteral(" · ") + i18n::t("Still in") + QStringLiteral(": ") +
                                             text(data, "in_now"));
  const QJsonArray people = data.value(QLatin1String("people")).toArray();
  QStringList lines;
  // The card is a short preview, so at most four people are listed; the summary above still
  // carries the backend's own totals.
  for (qsizetype i = 0; i < people.size() && i < 4; ++i) {
    const QJsonObject p = people.at(i).toObject();
    QString line = text(p, "name") + QStringLiteral(" · ") + text(p, "in");
    if (checkedOut(p))
      line += QStringLiteral("–") + text(p, "out");
    lines << line;
  }
  card.insert(QStringLiteral("lines"), lines);
  card.insert(QStringLiteral("empty"), people.isEmpty() ? i18n::t("Nobody has checked in on this day.") : QString());
  card.insert(QStringLiteral("seeAll"), i18n::t("See all") + QStringLiteral(" ›"));
  return card;
}

// An empty result tells personCard() that there is no usable link. With an accuracy of 12 the
// label "In" becomes "In ±12 m"; without one it stays "In".
QString mapLabel(const QString& label, const QJsonValue& url, const QJsonValue& accuracy) {
  // Only a web page goes to the URL opener; any other link counts as none.
  if (!web_link::mapPage(url))
    return QString();
  QString out = i18n::t(label);
  if (present(accuracy))
    out += QStringLiteral(" ±") + Product::asText(accuracy) + QStringLiteral(" m");
  return out;
}

QVariantMap personCard(const QJsonObject& person) {
  QVariantMap card;
  const bool out = checkedOut(person);
  card.insert(QStringLiteral("name"), text(person, "name"));
  card.insert(QStringLiteral("checkedOut"), out);
  card.insert(QStringLiteral("icon"), out ? QStringLiteral("logout") : QStringLiteral("login"));
  card.insert(QStringLiteral("tone"), out ? QStringLiteral("blue") : QStringLiteral("green"));
  card.insert(QStringLiteral("daysText"), i18n::t("Days this month") + QStringLiteral(": ") + text(person, "month_days"));
  QString times = i18n::t("In") + QLatin1Char(' ') + text(person, "in");
  if (out)
    times += QStringLiteral(" · ") + i18n::t("Out") + QLatin1Char(' ') + text(person, "out");
  else
    times += QStringLiteral(" · ") + i18n::t("Still in");
  if (present(person.value(QLatin1String("hours"))))
    times += QStringLiteral(" · ") + text(person, "hours") + QLatin1Char(' ') + i18n::t("Hours").toLower();
  card.insert(QStringLiteral("timesLine"), times);
  QVariantList maps;
  // One pass per side fills inLabel and inUrl, then outLabel and outUrl. The labels are only
  // marked for translation here, since mapLabel() translates them.
  const struct {
    const char* label;
    const char* url;
    const char* acc;
    const char* side;
  } sides[] = {{QT_TR_NOOP("In"), "in_map", "in_acc", "in"}, {QT_TR_NOOP("Out"), "out_map", "out_acc", "out"}};
  for (const auto& side : sides) {
    const QString label = mapLabel(QString::fromUtf8(side.label), person.value(QLatin1String(side.url)),
                                   person.value(QLatin1String(side.acc)));
    // The link is dropped together with its label, so the view does not receive an address that
    // mapLabel() turned down.
    const QString url = label.isEmpty() ? QString() : text(person, side.url);
    card.insert(QLatin1String(side.side) + QStringLiteral("Label"), label);
    card.insert(QLatin1String(side.side) + QStringLiteral("Url"), url);
    if (!label.isEmpty())
      maps.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("url"), url}});
  }
  card.insert(QStringLiteral("maps"), maps);
  // A place whose link is not a web page counts as not recorded.
  card.insert(QStringLiteral("noLocation"), maps.isEmpty() ? i18n::t("No location") : QString());
  return card;
}

}  // namespace team_screen

TeamScreen::TeamScreen(QObject* parent) : TeamScreen(BusinessApp::instance(), parent) {}

TeamScreen::TeamScreen(BusinessApp* app, QObject* parent) : QObject(parent) {
  if (app) {
    api_ = app->api();
    clock_ = app->platform().clock;
  }
  // Has to follow the clock assignment, because today() reads clock_.
  day_ = today();
  // These names match keys that personCard() fills, so a key renamed there must be renamed here
  // too. Both models must exist before changed is connected, as syncRows() uses them without a
  // check.
  peopleRows_ = new RowsModel({"name", "checkedOut", "icon", "tone", "daysText", "timesLine", "inLabel", "inUrl",
                               "outLabel", "outUrl", "noLocation"},
                              this);
  notInRows_ = new RowsModel({"label"}, this);
  connect(this, &TeamScreen::changed, this, &TeamScreen::syncRows);
  i18n::retranslates(this, &TeamScreen::changed);
}

void TeamScreen::syncRows() {
  // People have no id of their own: a row is its place in the day's answer.
  QList<QVariantMap> cards;
  for (const QVariant& card : people()) {
    QVariantMap row = card.toMap();
    // The size before appending is the row's index, so the first card gets "0" and the second "1".
    row.insert(QStringLiteral("key"), QString::number(cards.size()));
    cards << row;
  }
  peopleRows_->setRows(cards);
  QList<QVariantMap> chips;
  for (const QString& chip : notIn())
    chips << QVariantMap{{QStringLiteral("key"), QString::number(chips.size())}, {QStringLiteral("label"), chip}};
  notInRows_->setRows(chips);
}

QDate TeamScreen::today() const { return team_screen::istToday(clock_); }

// A day after today also reads "Today", which can occur if the clock is set back while the screen
// is open.
QString TeamScreen::dayLabel() const { return day_ >= today() ? i18n::t("Today") : team_screen::ymd(day_); }

bool TeamScreen::canNext() const { return day_ < today(); }

QString TeamScreen::checkedInChip() const {
  return data_ ? i18n::t("Checked in") + QStringLiteral(": ") + text(*data_, "checked_in") : QString();
}

QString TeamScreen::stillInChip() const {
  return data_ ? i18n::t("Still in") + QStringLiteral(": ") + text(*data_, "in_now") : QString();
}

QVariantList TeamScreen::people() const {
  QVariantList out;
  if (data_)
    for (const QJsonValue& v : data_->value(QLatin1String("people")).toArray())
      out.append(team_screen::personCard(v.toObject()));
  return out;
}

// Each entry joins the name and the days attended this month, such as "name · 12", ready to show
// as a chip.
QStringList TeamScreen::notIn() const {
  QStringList out;
  if (data_)
    for (const QJsonValue& v : data_->value(QLatin1String("not_in")).toArray())
      out << text(v.toObject(), "name") + QStringLiteral(" · ") + text(v.toObject(), "month_days");
  return out;
}

QCoro::Task<> TeamScreen::load() {
  QPointer<TeamScreen> self(this);
  const quint64 seq = ++seq_;
  // Old data and error are cleared and announced before the request, so people from the previous
  // day are not shown under the new date.
  data_.reset();
  error_.reset();
  Q_EMIT changed();
  Fetched got = co_await fetched::get(api_, QString::fromUtf8("/api/v1/store/staff/checkins"),
                                       dayQuery(day_), i18n::t(kOffline));
  // Quick steps through the days can leave several requests open. Only the newest may store its
  // answer, or a slow reply could put another day's people under day_. The self test comes first
  // because seq_ belongs to the screen.
  if (!self || seq != seq_)
    co_return;
  if (got.answer)
    data_ = std::move(got.answer);
  else
    error_ = got.failure;
  Q_EMIT changed();
}

// Negative steps go back and have no lower limit here. A step that would pass today is ignored as
// a whole, not shortened: from yesterday, shift(2) leaves the day unchanged.
void TeamScreen::shift(int n) {
  const QDate next = day_.addDays(n);
  if (next > today())
    return;
  day_ = next;
  reload();
}

QCoro::Task<> TeamScreen::pickDay() {
  QPointer<TeamScreen> self(this);
  const QDate first(2024, 1, 1);
  const QDate last = today();
  // A day before the picker's range opens it on its first day.
  const QDate initial = day_ < first ? first : day_;
  std::optional<QDate> picked = co_await ask::askDate(this, initial, first, last);
  // The dialog may outlast the screen, so self is tested first. Cancelling gives no date and
  // leaves the day and its data as they were.
  if (!self || !picked || !picked->isValid())
    co_return;
  day_ = *picked;
  reload();
}

void TeamScreen::openMap(const QString& url) {
  UrlOpener* opener = url_opener::current();
  // The text comes back from the view, so it is checked again here and the parsed result, not the
  // raw text, is what gets opened.
  const std::optional<QUrl> link = web_link::mapPage(QJsonValue(url));
  if (!opener || !link)
    return;
  // A failure to open it is not reported.
  [](UrlOpener* o, QUrl link) -> QCoro::Task<> {
    // The opener and link are parameters, not captures: the coroutine keeps its own copies of
    // parameters, while captures would vanish with the temporary lambda at the end of the
    // statement. Catching everything keeps a failed launch inside this detached task.
    try {
      co_await o->openExternal(link);
    } catch (...) {
    }
  }(opener, *link);
}
