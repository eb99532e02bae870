/*
 * Fetches the worklist's tasks and turns each JSON object into the plain rows that the filter
 * chips and cards show. The free functions work on one key or task at a time and keep no state of
 * their own. The screen holds the last good list, the chosen filter and the last error, and both
 * row models are rebuilt from these on changed(), so code that alters them has to emit it
 * afterwards. Loads may overlap; sequence numbers keep a slow, older answer from replacing a newer
 * one. Opening a task suspends until the view reports that screen's result, and true leads to
 * another load.
 */
#include "worklist_screen.h"

#include "api/api.h"
#include "api/api_call.h"
#include "base/json_text.h"
#include "business_app.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "screens/tasks/task_screen.h"
#include "theme/theme.h"

#include <QJsonArray>
#include <QPointer>

namespace worklist_screen {

const QStringList& filterKeys() {
  static const QStringList keys{QStringLiteral("all"), QStringLiteral("mine"), QStringLiteral("signoff"),
                                QStringLiteral("free")};
  return keys;
}

QString filterLabel(const QString& key) {
  if (key == QLatin1String("mine"))
    return i18n::t("For you");
  if (key == QLatin1String("signoff"))
    return i18n::t("Waiting for sign-off");
  if (key == QLatin1String("free"))
    return i18n::t("Not allocated");
  return i18n::t("All");
}

bool in(const QString& key, const QJsonObject& task) {
  if (key == QLatin1String("mine"))
    return task.value(QLatin1String("mine")).toBool();
  if (key == QLatin1String("signoff"))
    return task.value(QLatin1String("reported")).toBool();
  if (key == QLatin1String("free"))
    return task_screen::assignedTo(task).isEmpty();
  return true;
}

QList<Tag> tagsOf(const QJsonObject& task) {
  QList<Tag> out;
  const bool mine = task.value(QLatin1String("mine")).toBool();
  // The user's own task says "For you" in place of the assignee's name, so a card never carries
  // both.
  if (mine)
    out << Tag{i18n::t("For you"), theme::kAccent};
  else if (task_screen::filled(task, "assigned_name"))
    out << Tag{QStringLiteral("👤 ") + task.value(QLatin1String("assigned_name")).toString(), theme::kBlue};
  const QString due = task_screen::dmy(task_screen::textOf(task.value(QLatin1String("due"))));
  if (!due.isEmpty())
    out << Tag{QStringLiteral("⏱ ") + due, task.value(QLatin1String("overdue")).toBool() ? theme::kRed : theme::kBlue};
  // While a task is reported, its feedback stays hidden; "Sent back" needs feedback and no report.
  if (task.value(QLatin1String("reported")).toBool())
    out << Tag{i18n::t("Reported done"), theme::kGreen};
  else if (task_screen::filled(task, "feedback"))
    out << Tag{i18n::t("Sent back"), theme::kRed};
  return out;
}

QString departmentLine(const QJsonObject& task) {
  const QJsonValue label = task.value(QLatin1String("department_label"));
  // The fallback applies only when the label key is absent. A label that is null or not a string
  // gives an empty department, not the raw key.
  const QString department =
      task_screen::textOf(label.isUndefined() ? task.value(QLatin1String("department")) : label).value_or(QString());
  QString line = department.isEmpty() ? QString() : i18n::t(department);
  if (task.value(QLatin1String("tier")).toString() == QLatin1String("owner_approve"))
    line += (line.isEmpty() ? QString() : QStringLiteral(" · ")) + i18n::t("owner sign-off");
  return line;
}

}  // namespace worklist_screen

using namespace worklist_screen;

WorklistScreen::WorklistScreen(QObject* parent) : WorklistScreen(nullptr, parent) {
  if (auto* app = BusinessApp::instance())
    api_ = app->api();
}

WorklistScreen::WorklistScreen(Api* api, QObject* parent) : QObject(parent), api_(api) {
  // Labels are translated while the rows are built, so a language change has to reach changed()
  // too.
  i18n::retranslates(this, &WorklistScreen::changed);
  cardsModel_.follow(this, &WorklistScreen::changed, [this] { return cards(); });
  chipsModel_.follow(this, &WorklistScreen::changed, [this] { return chips(); });
}

int WorklistScreen::count(const QString& key) const {
  int n = 0;
  for (const QJsonObject& t : tasks_.value_or(QList<QJsonObject>()))
    n += in(key, t) ? 1 : 0;
  return n;
}

QVariantList WorklistScreen::chips() const {
  QVariantList out;
  if (!tasks_ || tasks_->isEmpty())
    return out;
  for (const QString& key : filterKeys()) {
    const int n = count(key);
    // Of 5 tasks with 2 mine, none reported and 3 unassigned, the chips read "All (5)", "For you
    // (2)" and "Not allocated (3)". A filter without tasks gets no chip, even when it is the
    // chosen one.
    if (key != QLatin1String("all") && n == 0)
      continue;
    out << QVariantMap{{QStringLiteral("key"), key},
                       {QStringLiteral("objectName"), QStringLiteral("wl-filter-") + key},
                       {QStringLiteral("label"), filterLabel(key) + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')')},
                       {QStringLiteral("selected"), key == filter_}};
  }
  return out;
}

QVariantList WorklistScreen::cards() const {
  QVariantList out;
  for (const QJsonObject& t : tasks_.value_or(QList<QJsonObject>())) {
    if (!in(filter_, t))
      continue;
    const qint64 id = money::whole(t.value(QLatin1String("id"))).value_or(0);
    QString title = task_screen::textOf(t.value(QLatin1String("title"))).value_or(QString()).trimmed();
    // A missing or blank title becomes, for id 42, "Task #42".
    if (title.isEmpty())
      title = i18n::t("Task") + QStringLiteral(" #") + QString::number(id);
    QVariantList tags;
    for (const Tag& tag : tagsOf(t))
      tags << QVariantMap{{QStringLiteral("text"), tag.text}, {QStringLiteral("color"), tag.color}};
    // A priority of 4 or more flags red; a missing one counts as 3 and so stays amber.
    out << QVariantMap{{QStringLiteral("id"), double(id)},
                       {QStringLiteral("key"), QStringLiteral("wl-") + QString::number(id)},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("department"), departmentLine(t)},
                       {QStringLiteral("flagColor"), task_screen::priorityOf(t) >= 4 ? theme::kRed : theme::kAmber},
                       {QStringLiteral("tags"), tags}};
  }
  return out;
}

// False until a first load has succeeded, which keeps "nothing loaded yet" apart from "nothing
// matches".
bool WorklistScreen::empty() const { return tasks_ && count(filter_) == 0; }

void WorklistScreen::start() {
  if (started_)
    return;
  // Set before loading, so a second start() during the first load does nothing.
  started_ = true;
  load();
}

void WorklistScreen::refresh() { load(); }

void WorklistScreen::choose(const QString& key) {
  if (key == filter_)
    return;
  filter_ = key;
  Q_EMIT changed();
}

QCoro::Task<> WorklistScreen::load() {
  // The screen can be destroyed while the request is pending; no member may be touched after the
  // wait until this pointer is checked.
  QPointer<WorklistScreen> self(this);
  const quint64 seq = ++loadSeq_;
  // A counter rather than a flag: loading() stays true until the last overlapping load has
  // returned.
  ++loads_;
  Q_EMIT changed();
  const ApiResult got = co_await api_call::get(api_, QString::fromLatin1(task_screen::kListPath));
  if (!self)
    co_return;
  --loads_;
  // An answer older than one already shown is dropped.
  if (seq > appliedSeq_) {
    // If load 2 answers before load 1, this becomes 2 and load 1 is ignored, since 1 > 2 fails.
    // Failures count as applied too.
    appliedSeq_ = seq;
    const std::optional<QList<QJsonObject>> found = got.ok() ? json_text::objectList(got.answer.value(QLatin1String("tasks"))) : std::nullopt;
    if (found) {
      tasks_ = *found;
      error_.reset();
    } else {
      // The earlier tasks stay in place beside the error. An answer that succeeded but has no
      // usable "tasks" list also ends here.
      error_ = got.failureText();
    }
  }
  Q_EMIT changed();
}

QCoro::Task<> WorklistScreen::open(qint64 id) {
  QPointer<WorklistScreen> self(this);
  // Asked before the signal goes out, so that an answer given while the signal is still being
  // handled finds its question waiting.
  auto closed = taskClosed_.ask();
  Q_EMIT openRequested(double(id));
  const std::optional<QVariant> result = co_await closed;
  if (!self || !result || !result->toBool())
    co_return;
  co_await self->load();
}
