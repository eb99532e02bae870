// The actions of the task screen: the bottom bar, the app-bar menu, the note
// dialogs, the allocate sheet and the post that follows each of them.
#include "allocate_sheet.h"
#include "api/api.h"
#include "i18n/i18n.h"
#include "screens/staff/web_link.h"
#include "task_screen.h"
#include "ui/ask_dialogs.h"
#include "ui/snack_bar.h"
#include "base/json_writer.h"

#include <QJsonArray>
#include <QPointer>

using namespace task_screen;

namespace {

OrderedJsonObject textBody(const QString& action, const QString& text) {
  OrderedJsonObject body;
  body.add("action", QJsonValue(action));
  body.add("text", QJsonValue(text));
  return body;
}

OrderedJsonObject actionBody(const QString& action) {
  OrderedJsonObject body;
  body.add("action", QJsonValue(action));
  return body;
}

// An English text, translated where it is shown.
QString en(const char* text) { return QString::fromUtf8(text); }

bool isBarAction(const QString& action) {
  return action == QLatin1String("assign") || action == QLatin1String("update") || action == QLatin1String("sendback") ||
         action == QLatin1String("report") || action == QLatin1String("done");
}

}  // namespace

void TaskScreen::act(const QString& action) {
  if (!task_ || closed_ || !canOf(*task_).contains(action))
    return;
  // The bar's buttons are off while an action runs; the menu is not.
  if (busy_ && isBarAction(action))
    return;
  if (action == QLatin1String("assign"))
    allocate();
  else if (action == QLatin1String("update"))
    text(action, en(QT_TR_NOOP("Add an update")), en(QT_TR_NOOP("What was done, what is next…")),
         en(QT_TR_NOOP("Save")), en(QT_TR_NOOP("Update saved")), true);
  else if (action == QLatin1String("sendback"))
    text(action, en(QT_TR_NOOP("Send back")), en(QT_TR_NOOP("What still needs doing?")), en(QT_TR_NOOP("Send back")),
         en(QT_TR_NOOP("Sent back")), true);
  else if (action == QLatin1String("report"))
    text(action, en(QT_TR_NOOP("Report done")), en(QT_TR_NOOP("What was done? (optional)")),
         en(QT_TR_NOOP("Report done")), en(QT_TR_NOOP("Reported — waiting for sign-off")));
  else if (action == QLatin1String("done"))
    close();
  else if (action == QLatin1String("snooze"))
    send(action, actionBody(action), en(QT_TR_NOOP("Snoozed for 3 days")));
  else if (action == QLatin1String("dismiss"))
    text(action, en(QT_TR_NOOP("Dismiss this task?")), en(QT_TR_NOOP("Why? (optional)")), en(QT_TR_NOOP("Dismiss")),
         en(QT_TR_NOOP("Dismissed")));
}

QCoro::Task<> TaskScreen::open(QString path) {
  co_await web_link::open(path);
}

QCoro::Task<> TaskScreen::text(QString action, QString title, QString hint, QString okLabel, QString snackText,
                               bool required) {
  QPointer<TaskScreen> self(this);
  const std::optional<QString> note =
      co_await ask::askText(this, i18n::t(hint), i18n::t(okLabel), i18n::t(title), required);
  if (!self || self->closed_ || !note)
    co_return;
  co_await self->send(action, textBody(action, *note), snackText);
}

QCoro::Task<> TaskScreen::close() {
  const bool reported = task_ && task_->value(QLatin1String("reported")).toBool();
  const QString title =
      en(reported ? QT_TR_NOOP("Satisfied — close this task?") : QT_TR_NOOP("Close this task as done?"));
  co_await text(QString::fromLatin1("done"), title, en(QT_TR_NOOP("Note (optional)")), en(QT_TR_NOOP("Close")),
                en(QT_TR_NOOP("Closed")));
}

QCoro::Task<> TaskScreen::allocate() {
  if (!task_)
    co_return;
  QPointer<TaskScreen> self(this);
  const QJsonObject task = *task_;
  std::optional<QString> due = textOf(task.value(QLatin1String("due")));
  // The sheet before this one has long gone from the screen; its view may still be
  // closing, so the newest one stays until the next opens or the screen goes.
  if (sheet_)
    sheet_->deleteLater();
  auto* sheet = new AllocateSheet(task.value(QLatin1String("people")).toArray(), assignedTo(task), due, clock(), this);
  sheet_ = sheet;
  auto answer = sheet->result();  // asked before the view can answer
  Q_EMIT allocateOpened(sheet);
  const std::optional<QVariant> choice = co_await answer;
  if (!self || self->closed_ || !choice)
    co_return;
  const QVariantMap map = choice->toMap();
  const bool toSomeone = !map.value(QString::fromLatin1("to")).toString().isEmpty();
  co_await self->send(QString::fromLatin1("assign"), AllocateSheet::assignBody(map),
                      en(toSomeone ? QT_TR_NOOP("Allocated") : QT_TR_NOOP("Taken back")));
}

QCoro::Task<> TaskScreen::send(QString action, OrderedJsonObject body, QString snackText) {
  QPointer<TaskScreen> self(this);
  busy_ = true;
  Q_EMIT updated();
  Api* api = api_;
  const QString path = taskPath(id_);
  std::optional<QJsonObject> answer;
  QString failure;  // shown translated
  try {
    if (!api)
      throw NoAnswer(QString::fromLatin1("no backend"));
    answer = co_await api->postJson(path, body);
  } catch (const ApiException& e) {
    failure = e.message;
  } catch (...) {
    failure = QString::fromUtf8(kOffline);
  }
  // The snack bar is the app's: it shows even when the screen has gone meanwhile.
  snack::show(i18n::t(answer ? snackText : failure));
  if (!self || self->closed_)
    co_return;
  if (answer) {
    self->changed_ = true;
    const bool stays = answer->value(QLatin1String("status")).toString() == QLatin1String("open") &&
                       action != QLatin1String("snooze");
    if (stays) {
      co_await self->load();
      if (!self)
        co_return;
    } else {
      self->closeWith(true);
    }
  }
  if (!self->closed_) {
    self->busy_ = false;
    Q_EMIT self->updated();
  }
}
