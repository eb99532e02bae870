/*
 * Holds the choices for allocating a task (person, due date, note) and hands them over once as the
 * sheet's answer. The constructor seeds person and date from the task, the setters change the
 * state and emit changed, and the getters derive labels and lists from it. save() and cancel()
 * both end in finish(), which answers the waiter of result() and emits finished. assignBody()
 * turns a saved map into the post body.
 */
#include "allocate_sheet.h"

#include "data/india_time.h"
#include "i18n/i18n.h"
#include "screens/tasks/task_screen.h"
#include "ui/ask_dialogs.h"
#include "base/json_writer.h"

#include <QJsonObject>
#include <QPointer>

namespace {

constexpr int kQuickDays[] = {0, 3, 7};
constexpr int kPickerDays = 365;

// Numbers count as text here, so a username sent as 42 compares as "42"; a missing or null value
// becomes an empty string.
QString textOfValue(const QJsonValue& v) {
  if (v.isString())
    return v.toString();
  if (v.isUndefined() || v.isNull())
    return QString();
  return v.toVariant().toString();
}

}  // namespace

// to_ copies the member assigned_, not the parameter that was just moved from; this needs
// assigned_ to stay declared before to_.
AllocateSheet::AllocateSheet(QJsonArray people, QString assigned, std::optional<QString> due, const Clock* clock,
                             QObject* parent)
    : QObject(parent), people_(std::move(people)), assigned_(std::move(assigned)), clock_(clock), to_(assigned_) {
  due_ = task_screen::dateOf(due);
  i18n::retranslates(this, &AllocateSheet::changed);
}

QDate AllocateSheet::today() const { return india_time::istNow(clock_).date(); }

QVariantList AllocateSheet::personOptions() const {
  QVariantList out;
  out << QVariantMap{{QStringLiteral("value"), QString()}, {QStringLiteral("label"), i18n::t("Nobody — take it back")}};
  for (const QJsonValue& v : people_) {
    const QJsonObject p = v.toObject();
    const QString username = textOfValue(p.value(QLatin1String("username")));
    const QString name = textOfValue(p.value(QLatin1String("name")));
    QString label = name;
    // The username is added only when it differs: "Asha" with "asha1" reads "Asha (asha1)".
    if (name != username)
      label += QStringLiteral(" (") + username + QLatin1Char(')');
    out << QVariantMap{{QStringLiteral("value"), username}, {QStringLiteral("label"), label}};
  }
  return out;
}

int AllocateSheet::personIndex() const {
  // A user name that nobody in the list has shows as nobody.
  if (to_.isEmpty())
    return 0;
  // Entry 0 is the nobody entry, so person i sits at i + 1; this relies on personOptions() keeping
  // the order of people_.
  for (int i = 0; i < people_.size(); ++i)
    if (textOfValue(people_[i].toObject().value(QLatin1String("username"))) == to_)
      return i + 1;
  return 0;
}

QVariantList AllocateSheet::quickDue() const {
  // Parallel to kQuickDays, entry by entry; the loop's 3 is the length of both.
  static const char* const labels[] = {QT_TR_NOOP("Today"), QT_TR_NOOP("In 3 days"), QT_TR_NOOP("In 7 days")};
  const QDate base = today();
  QVariantList out;
  for (int i = 0; i < 3; ++i) {
    const int days = kQuickDays[i];
    out << QVariantMap{{QStringLiteral("days"), days},
                       {QStringLiteral("key"), QStringLiteral("alloc-due-%1").arg(days)},
                       {QStringLiteral("label"), i18n::t(labels[i])},
                       {QStringLiteral("selected"), due_ && *due_ == base.addDays(days)}};
  }
  return out;
}

QString AllocateSheet::dateChipText() const {
  if (!due_)
    return i18n::t("Pick a date");
  return task_screen::dmy(dayText(*due_));
}

void AllocateSheet::setNote(const QString& note) {
  if (note == note_)
    return;
  note_ = note;
  Q_EMIT changed();
}

QString AllocateSheet::saveLabel() const { return to_.isEmpty() ? i18n::t("Take it back") : i18n::t("Allocate"); }

void AllocateSheet::choosePerson(const QString& value) {
  if (finished_)
    return;
  to_ = value.isNull() ? QStringLiteral("") : value;
  Q_EMIT changed();
}

void AllocateSheet::choosePersonAt(int index) {
  const QVariantList options = personOptions();
  if (index < 0 || index >= options.size())
    return;
  choosePerson(options[index].toMap().value(QStringLiteral("value")).toString());
}

void AllocateSheet::clearDue() {
  if (finished_)
    return;
  due_.reset();
  Q_EMIT changed();
}

void AllocateSheet::dueIn(int days) {
  if (finished_)
    return;
  due_ = today().addDays(days);
  Q_EMIT changed();
}

QCoro::Task<> AllocateSheet::pick() {
  QPointer<AllocateSheet> self(this);
  const QDate first = today();
  // A chosen date before today (an overdue task) cannot be picked again: start on today.
  const QDate initial = due_ && *due_ >= first ? *due_ : first;
  const std::optional<QDate> picked =
      co_await ask::askDate(this, initial, first, first.addDays(kPickerDays), QString());
  // The sheet may be gone or already answered by the time the picker returns; without a picked
  // date due_ stays as it was.
  if (!self || self->finished_ || !picked)
    co_return;
  self->due_ = *picked;
  Q_EMIT self->changed();
}

void AllocateSheet::save() {
  QVariantMap choice;
  choice.insert(QStringLiteral("to"), to_);
  // No due date goes in as a null value under the same key; assignBody() tells it from a date by
  // the value's type.
  choice.insert(QStringLiteral("due"), due_ ? QVariant(dayText(*due_)) : QVariant::fromValue(nullptr));
  choice.insert(QStringLiteral("text"), note_.trimmed());
  finish(choice);
}

void AllocateSheet::cancel() { finish(std::nullopt); }

void AllocateSheet::finish(std::optional<QVariantMap> result) {
  if (finished_)
    return;
  // Set before the answer goes out, so a second save() or cancel() arriving while the waiter runs
  // finds the sheet closed and cannot answer twice.
  finished_ = true;
  if (result)
    closed_.answer(QVariant(*result));
  else
    closed_.answer(std::nullopt);
  Q_EMIT finished();
}

OrderedJsonObject AllocateSheet::assignBody(const QVariantMap& choice) {
  OrderedJsonObject body;
  body.add("action", QJsonValue(QStringLiteral("assign")));
  body.add("to", QJsonValue(choice.value(QStringLiteral("to")).toString()));
  const QVariant due = choice.value(QStringLiteral("due"));
  body.add("due", due.typeId() == QMetaType::QString ? QJsonValue(due.toString()) : QJsonValue(QJsonValue::Null));
  body.add("text", QJsonValue(choice.value(QStringLiteral("text")).toString()));
  return body;
}

// Month and day are padded to two digits: 7 March 2025 gives "2025-03-07".
QString AllocateSheet::dayText(const QDate& day) {
  return QString::number(day.year()) + QLatin1Char('-') + QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0')) +
         QLatin1Char('-') + QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0'));
}
