/*
 * Loads one task from the backend and derives from its JSON what the task screen shows. start() or
 * refresh() runs load(), which stores the task in task_ or a message in error_ and emits updated;
 * the getters then compute their texts, colours and lists from task_ on each call. The free
 * functions of task_screen hold the rules for reading a task, tolerating missing fields, and the
 * action code shares them. Once closeWith() has set closed_, later answers no longer change the
 * task.
 */
#include "task_screen.h"

#include "api/api.h"
#include "business_app.h"
#include "data/india_time.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "theme/theme.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace task_screen {

// Only marked for translation here; the text stays English until i18n::t() is applied where it is
// shown or stored.
const char kOffline[] = QT_TR_NOOP("Could not reach TALVEX — check your internet connection.");
// Stands for "no colour of its own" in the info rows and bar actions below.
const QColor kNone = QColor(Qt::transparent);

QString taskPath(qint64 id) { return QString::fromLatin1(kListPath) + QLatin1Char('/') + QString::number(id); }

// Strict on purpose of type: a number or null gives no text, unlike assignedTo(), which converts
// numbers.
std::optional<QString> textOf(const QJsonValue& value) {
  if (!value.isString())
    return std::nullopt;
  return value.toString();
}

// True only for a string with something besides whitespace. Callers rely on this when they read
// the same key with toString() afterwards.
bool filled(const QJsonObject& task, const char* key) {
  return !textOf(task.value(QLatin1String(key))).value_or(QString()).trimmed().isEmpty();
}

double priorityOf(const QJsonObject& task) {
  const QJsonValue p = task.value(QLatin1String("priority"));
  // A missing priority counts as 3, which stays below the limit of 4 for the red flag and the
  // priority chips.
  return p.isUndefined() || p.isNull() ? 3 : money::toD(p);
}

// The first match wins, from the latest stage back: 4 no longer open, 3 reported, 2 worked on, 1
// assigned, 0 new. A reported task with updates in its history is therefore 3, not 2. A missing
// status counts as open.
int taskStage(const QJsonObject& task) {
  const QJsonValue status = task.value(QLatin1String("status"));
  const QString s = status.isUndefined() || status.isNull() ? QStringLiteral("open") : status.toVariant().toString();
  if (s != QLatin1String("open"))
    return 4;
  if (task.value(QLatin1String("reported")).toBool())
    return 3;
  for (const QJsonValue& h : task.value(QLatin1String("history")).toArray()) {
    const QString kind = h.toObject().value(QLatin1String("kind")).toString();
    // A task that was sent back returns to this stage once its reported flag is off, even if
    // nobody has written an update.
    if (kind == QLatin1String("update") || kind == QLatin1String("sent_back"))
      return 2;
  }
  return assignedTo(task).isEmpty() ? 0 : 1;
}

QString assignedTo(const QJsonObject& task) {
  const QJsonValue v = task.value(QLatin1String("assigned_to"));
  if (v.isString())
    return v.toString();
  return v.isUndefined() || v.isNull() ? QString() : v.toVariant().toString();
}

namespace {

struct Kind {
  const char* kind;
  const char* label;
  QColor color;
  const char* icon;
};

// Built once and never changed, so the pointers that kindOf() hands out stay valid. The labels are
// kept in English and translated at each kindLabel() call, which lets them follow a change of
// language.
const QList<Kind>& kinds() {
  static const QList<Kind> table{
      {"assigned", QT_TR_NOOP("Allocated"), theme::kBlue, "person_add"},
      {"unassigned", QT_TR_NOOP("Taken back"), theme::kBlue, "person_add"},
      {"update", QT_TR_NOOP("Update"), theme::kBlue, "edit_note"},
      {"reported", QT_TR_NOOP("Reported done"), theme::kGreen, "outlined_flag"},
      {"sent_back", QT_TR_NOOP("Sent back"), theme::kRed, "undo"},
      {"closed", QT_TR_NOOP("Closed"), theme::kGreen, "task_alt"},
      {"resolved", QT_TR_NOOP("Cleared by itself"), theme::kGreen, "task_alt"},
      {"snoozed", QT_TR_NOOP("Snoozed"), theme::kAmber, "snooze"},
      {"dismissed", QT_TR_NOOP("Dismissed"), theme::kRed, "block"},
  };
  return table;
}

// Gives nullptr for an unknown kind. The three lookups below then fall back to the raw kind as
// label, blue as colour and "block" as icon, so such a history entry still shows.
const Kind* kindOf(const QString& kind) {
  for (const Kind& k : kinds())
    if (kind == QLatin1String(k.kind))
      return &k;
  return nullptr;
}

// Pads with a zero to two digits: 7 gives "07", 12 stays "12".
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QString kindLabel(const QString& kind) {
  const Kind* k = kindOf(kind);
  return k ? i18n::t(k->label) : kind;
}

QColor kindColor(const QString& kind) {
  const Kind* k = kindOf(kind);
  return k ? k->color : theme::kBlue;
}

QString kindIcon(const QString& kind) {
  const Kind* k = kindOf(kind);
  return QString::fromLatin1(k ? k->icon : "block");
}

// istOf() only decides whether the text is valid; the day comes from the text itself, without any
// shift of time zone. A text starting "2025-03-07T20:00" gives 7 March whatever offset follows.
std::optional<QDate> dateOf(const std::optional<QString>& text) {
  if (!text || !india_time::istOf(*text))
    return std::nullopt;
  // The whole text is a valid date or date-time: its leading date is the one written.
  static const QRegularExpression lead(QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"));
  // The compact form works by backtracking: in "20250307" the year group first takes six digits,
  // finds too few left for month and day, and gives back until it holds 2025, leaving 03 and 07.
  const auto m = lead.match(*text);
  // Without a match the captures are empty and become 0, which makes an invalid day; reading them
  // before the check below does no harm.
  const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!m.hasMatch() || !day.isValid())
    return std::nullopt;
  return day;
}

// "2025-03-07" becomes "07-03-2025". A missing or unreadable date gives an empty string, which
// infoRows() uses to drop the row.
QString dmy(const std::optional<QString>& text) {
  const std::optional<QDate> day = dateOf(text);
  if (!day)
    return QString();
  return two(day->day()) + QLatin1Char('-') + two(day->month()) + QLatin1Char('-') + QString::number(day->year());
}

// Day, month and time without the year, such as "08-03 14:05". Unlike dmy(), it prints the date
// and time that istOf() returns, not the digits as written.
QString whenIst(const std::optional<QString>& text) {
  const std::optional<QDateTime> at = text ? india_time::istOf(*text) : std::nullopt;
  if (!at)
    return QString();
  return two(at->date().day()) + QLatin1Char('-') + two(at->date().month()) + QLatin1Char(' ') + two(at->time().hour()) +
         QLatin1Char(':') + two(at->time().minute());
}

// The backend's list of permitted actions. The bar, the menu and act() all go through it, so an
// action missing here is neither offered nor run.
QStringList canOf(const QJsonObject& task) {
  QStringList out;
  for (const QJsonValue& v : task.value(QLatin1String("can")).toArray())
    out << (v.isString() ? v.toString() : v.toVariant().toString());
  return out;
}

// The order of the checks fixes the order of the buttons, whatever order "can" has: ["done",
// "assign"] still gives assign first. The action names must match those that act() compares with.
QList<BarAction> barActions(const QJsonObject& task) {
  const QStringList can = canOf(task);
  const bool assigned = !assignedTo(task).isEmpty();
  const bool reported = task.value(QLatin1String("reported")).toBool();
  QList<BarAction> out;
  if (can.contains(QLatin1String("assign")))
    out << BarAction{QStringLiteral("assign"), QStringLiteral("task-assign"),
                     assigned ? i18n::t("Re-allocate") : i18n::t("Allocate"), QStringLiteral("person_add"), false,
                     kNone, kNone};
  if (can.contains(QLatin1String("update")))
    out << BarAction{QStringLiteral("update"), QStringLiteral("task-update"), i18n::t("Update"),
                     QStringLiteral("edit_note"), false, kNone, kNone};
  if (can.contains(QLatin1String("sendback")))
    out << BarAction{QStringLiteral("sendback"), QStringLiteral("task-sendback"), i18n::t("Send back"),
                     QStringLiteral("undo"), false, kNone, theme::kRed};
  if (can.contains(QLatin1String("report")))
    out << BarAction{QStringLiteral("report"), QStringLiteral("task-report"), i18n::t("Report done"),
                     QStringLiteral("outlined_flag"), true, kNone, kNone};
  if (can.contains(QLatin1String("done")))
    out << BarAction{QStringLiteral("done"), QStringLiteral("task-done"),
                     reported ? i18n::t("Close — satisfied") : i18n::t("Close — done"), QStringLiteral("task_alt"), true,
                     theme::kGreen, QColor(Qt::black)};
  return out;
}

QStringList menuActions(const QJsonObject& task) {
  const QStringList can = canOf(task);
  QStringList out;
  if (can.contains(QLatin1String("snooze")))
    out << QStringLiteral("snooze");
  if (can.contains(QLatin1String("dismiss")))
    out << QStringLiteral("dismiss");
  return out;
}

// Covers just the actions that menuActions() can return; a new menu entry needs its label here
// too, or it shows an empty one.
QString menuLabel(const QString& action) {
  if (action == QLatin1String("snooze"))
    return i18n::t("Snooze 3 days");
  if (action == QLatin1String("dismiss"))
    return i18n::t("Dismiss");
  return QString();
}

}  // namespace task_screen

using namespace task_screen;

namespace {

QVariantMap chip(const QString& text, const QColor& color) {
  return {{QStringLiteral("text"), text}, {QStringLiteral("color"), color}};
}

QVariantMap row(const char* key, const char* icon, const QString& label, const QString& value, const QColor& color) {
  return {{QStringLiteral("key"), QString::fromLatin1(key)},
          {QStringLiteral("icon"), QString::fromLatin1(icon)},
          {QStringLiteral("label"), label},
          {QStringLiteral("value"), value},
          {QStringLiteral("color"), color}};
}

}  // namespace

// Starts with id 0, so the real id has to arrive through setId() before start() loads.
TaskScreen::TaskScreen(QObject* parent) : TaskScreen(nullptr, 0, parent) {
  if (auto* app = BusinessApp::instance())
    api_ = app->api();
}

TaskScreen::TaskScreen(Api* api, qint64 id, QObject* parent) : QObject(parent), api_(api), id_(id) {
  i18n::retranslates(this, &TaskScreen::updated);
}

TaskScreen::~TaskScreen() = default;

// Changes the id without loading. Since start() works only once, an id set after it takes effect
// on the backend's side with the next refresh() or other load.
void TaskScreen::setId(qint64 id) {
  if (id == id_)
    return;
  id_ = id;
  Q_EMIT updated();
}

// A clock set on the screen goes before the app's. Without either the result is null, and
// allocate() passes it on to the sheet as it is.
const Clock* TaskScreen::clock() const {
  if (clock_)
    return clock_;
  auto* app = BusinessApp::instance();
  return app ? app->platform().clock : nullptr;
}

QString TaskScreen::title() const {
  if (!task_)
    return QString();
  const QString t = textOf(task_->value(QLatin1String("title"))).value_or(QString()).trimmed();
  // A blank title falls back to the id, as in "Task #42".
  return t.isEmpty() ? i18n::t("Task") + QStringLiteral(" #") + QString::number(id_) : t;
}

QColor TaskScreen::flagColor() const {
  return task_ && priorityOf(*task_) >= 4 ? theme::kRed : theme::kAmber;
}

QVariantList TaskScreen::chips() const {
  QVariantList out;
  if (!task_)
    return out;
  const QJsonObject& t = *task_;
  out << chip(i18n::t(textOf(t.value(QLatin1String("department_label"))).value_or(QString())), theme::kBlue);
  const double priority = priorityOf(t);
  // Only the higher chip is shown: 5 gives "Urgent" alone, 4 gives "High priority", and the
  // default 3 gives neither.
  if (priority >= 5)
    out << chip(i18n::t("Urgent"), theme::kRed);
  else if (priority >= 4)
    out << chip(i18n::t("High priority"), theme::kRed);
  if (t.value(QLatin1String("tier")).toString() == QLatin1String("owner_approve"))
    out << chip(i18n::t("owner sign-off"), theme::kRed);
  if (t.value(QLatin1String("mine")).toBool())
    out << chip(i18n::t("For you"), theme::kAccent);
  if (t.value(QLatin1String("overdue")).toBool())
    out << chip(i18n::t("Overdue"), theme::kRed);
  return out;
}

QString TaskScreen::detail() const {
  return task_ && filled(*task_, "detail") ? task_->value(QLatin1String("detail")).toString() : QString();
}

bool TaskScreen::hasUrl() const { return task_ && filled(*task_, "url"); }

// A report goes before older feedback, so a task that was sent back and then reported again shows
// only the report. An empty text means there is nothing to announce.
QString TaskScreen::bannerText() const {
  if (!task_)
    return QString();
  const QJsonObject& t = *task_;
  if (t.value(QLatin1String("reported")).toBool()) {
    QString text = i18n::t("Reported done — waiting for sign-off");
    if (filled(t, "reported_by_name"))
      text += QStringLiteral(" · ") + t.value(QLatin1String("reported_by_name")).toString();
    return text;
  }
  if (filled(t, "feedback"))
    return i18n::t("Sent back") + QStringLiteral(": ") + t.value(QLatin1String("feedback")).toString();
  return QString();
}

// Colour and icon test the same "reported" flag as bannerText(), which keeps the three in step.
// With no banner text they still return the sent-back look, so they cannot tell whether there is a
// banner.
QColor TaskScreen::bannerColor() const {
  return task_ && task_->value(QLatin1String("reported")).toBool() ? theme::kGreen : theme::kAmber;
}

QString TaskScreen::bannerIcon() const {
  return task_ && task_->value(QLatin1String("reported")).toBool() ? QStringLiteral("hourglass_top")
                                                                   : QStringLiteral("undo");
}

int TaskScreen::stage() const { return task_ ? taskStage(*task_) : 0; }

QVariantList TaskScreen::infoRows() const {
  QVariantList out;
  if (!task_)
    return out;
  const QJsonObject& t = *task_;
  const QString at = whenIst(textOf(t.value(QLatin1String("at"))));
  QList<QVariantMap> rows;
  if (filled(t, "source"))
    rows << row("task-raised-by", "smart_toy", i18n::t("Raised by"),
                i18n::t(t.value(QLatin1String("source")).toString()) + QStringLiteral(" · ") + at, kNone);
  else
    rows << row("task-raised", "schedule", i18n::t("Raised"), at, kNone);
  QString allocated = i18n::t("Nobody yet");
  // The name decides here, not "assigned_to": without a filled "assigned_name" the row says
  // nobody. With both fields it reads like "Asha (by Ravi)".
  if (filled(t, "assigned_name")) {
    allocated = t.value(QLatin1String("assigned_name")).toString();
    if (filled(t, "assigned_by"))
      allocated += QStringLiteral(" (") + i18n::t("by") + QLatin1Char(' ') + t.value(QLatin1String("assigned_by")).toString() +
                   QLatin1Char(')');
  }
  rows << row("task-allocated", "person", i18n::t("Allocated to"), allocated, kNone);
  const QJsonValue due = t.value(QLatin1String("due"));
  rows << row("task-due", "event", i18n::t("Due"),
              due.isUndefined() || due.isNull() ? i18n::t("No due date") : dmy(textOf(due)),
              t.value(QLatin1String("overdue")).toBool() ? theme::kRed : kNone);
  // Rows without a value are left out at the end, for example "Raised" when the task has no
  // readable time.
  for (const QVariantMap& r : rows)
    if (!r.value(QStringLiteral("value")).toString().trimmed().isEmpty())
      out << r;
  return out;
}

QVariantList TaskScreen::history() const {
  QVariantList out;
  if (!task_)
    return out;
  for (const QJsonValue& v : task_->value(QLatin1String("history")).toArray()) {
    const QJsonObject h = v.toObject();
    const QString kind = h.value(QLatin1String("kind")).toVariant().toString();
    QString by = textOf(h.value(QLatin1String("by_name"))).value_or(QString());
    // "by" is used only when the key "by_name" is absent. A "by_name" that is present but null or
    // empty leaves the entry without a name.
    if (!h.contains(QLatin1String("by_name")))
      by = textOf(h.value(QLatin1String("by"))).value_or(QString());
    QString head = kindLabel(kind);
    if (!by.isEmpty())
      head += QStringLiteral(" · ") + by;
    QString sub = whenIst(textOf(h.value(QLatin1String("at"))));
    // The note goes on its own line under the time, so "sub" can hold several lines.
    if (filled(h, "text"))
      sub += QLatin1Char('\n') + h.value(QLatin1String("text")).toString();
    out << QVariantMap{{QStringLiteral("icon"), kindIcon(kind)},
                       {QStringLiteral("color"), kindColor(kind)},
                       {QStringLiteral("head"), head},
                       {QStringLiteral("sub"), sub}};
  }
  return out;
}

QVariantList TaskScreen::actions() const {
  QVariantList out;
  if (!task_)
    return out;
  for (const BarAction& a : barActions(*task_))
    out << QVariantMap{{QStringLiteral("action"), a.action}, {QStringLiteral("key"), a.key},
                       {QStringLiteral("label"), a.label},   {QStringLiteral("icon"), a.icon},
                       {QStringLiteral("filled"), a.filled}, {QStringLiteral("color"), a.color},
                       {QStringLiteral("textColor"), a.textColor}};
  return out;
}

QVariantList TaskScreen::menu() const {
  QVariantList out;
  if (!task_)
    return out;
  for (const QString& a : menuActions(*task_))
    out << QVariantMap{{QStringLiteral("action"), a}, {QStringLiteral("label"), menuLabel(a)}};
  return out;
}

// Repeated calls do nothing, so the view may call it more than once; refresh() is the way to load
// again.
void TaskScreen::start() {
  if (started_)
    return;
  started_ = true;
  // The returned task can be dropped: a QCoro coroutine starts at once and runs on to its end
  // without an owner.
  load();
}

void TaskScreen::refresh() { load(); }

void TaskScreen::openWeb() {
  // hasUrl() is also false while no task is loaded, which guards the access to task_.
  if (hasUrl())
    open(task_->value(QLatin1String("url")).toString());
}

// Passes on whether a post of send() has succeeded, so the receiver of closeRequested can tell if
// the task changed.
void TaskScreen::back() { closeWith(changed_); }

void TaskScreen::closeWith(bool result) {
  if (closed_)
    return;
  // Set before the signal, so a handler that calls back() again cannot emit it twice; running
  // dialogs and posts also check it when they resume.
  closed_ = true;
  Q_EMIT closeRequested(result);
}

// Loads may overlap, since refresh() and send() do not wait for a running one. If loads 1 and 2
// run and 2 answers first, appliedSeq_ becomes 2 and the late answer 1 is dropped; in the other
// order both are applied and 2 wins.
QCoro::Task<> TaskScreen::load() {
  QPointer<TaskScreen> self(this);
  const quint64 seq = ++loadSeq_;
  // A count and not a flag, because one load can end while another is still running.
  ++loads_;
  Q_EMIT updated();
  const QString path = taskPath(id_);
  Api* api = api_;
  std::optional<QJsonObject> found;
  std::optional<QString> failure;  // English or the backend's message; translated below
  try {
    if (!api)
      throw NoAnswer(QString::fromLatin1("no backend"));
    const QJsonObject answer = co_await api->get(path);
    const QJsonValue task = answer.value(QLatin1String("task"));
    // An answer without a task object is treated as a failure. Each path thus sets either found or
    // failure, which the dereference of failure further down relies on.
    if (task.isObject())
      found = task.toObject();
    else
      failure = QString::fromUtf8(kOffline);
  } catch (const ApiException& e) {
    failure = e.message;
  } catch (...) {
    failure = QStringLiteral("Could not reach TALVEX — check your internet connection.");
  }
  // The screen can be destroyed during the wait; until this check the code after it uses only
  // locals.
  if (!self)
    co_return;
  // Comes before the check for dropped answers, so that the count also falls for a load whose
  // answer is not used.
  --loads_;
  // Dropped once the screen has closed, or when a newer load has already answered.
  if (closed_ || seq < appliedSeq_) {
    Q_EMIT updated();
    co_return;
  }
  // Recorded for failures too: an older answer cannot replace the error of a newer load.
  appliedSeq_ = seq;
  if (found) {
    task_ = *found;
    error_.reset();
  } else {
    // task_ is left alone, so after a failed refresh the last loaded task stays available beside
    // the error.
    error_ = i18n::t(*failure);
  }
  Q_EMIT updated();
}
