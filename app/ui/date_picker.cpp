/*
 * Holds the state of a month calendar: the selectable range, the selected day, today and the month
 * on show. Changes to the range pass through settle(), which moves the selection inside it, while
 * select() refuses a day outside it. The month on show is kept as its first day, and paging moves
 * it without touching the selection. Views read titles and day cells afresh after each changed
 * signal.
 */
#include "ui/date_picker.h"

#include "data/india_time.h"
#include "i18n/i18n.h"

#include <QVariantMap>

namespace {

const char* const kMonths[] = {QT_TR_NOOP("January"), QT_TR_NOOP("February"), QT_TR_NOOP("March"),
                               QT_TR_NOOP("April"),   QT_TR_NOOP("May"),      QT_TR_NOOP("June"),
                               QT_TR_NOOP("July"),    QT_TR_NOOP("August"),   QT_TR_NOOP("September"),
                               QT_TR_NOOP("October"), QT_TR_NOOP("November"), QT_TR_NOOP("December")};
const char* const kWeekdays[] = {QT_TR_NOOP("Sun"), QT_TR_NOOP("Mon"), QT_TR_NOOP("Tue"), QT_TR_NOOP("Wed"),
                                 QT_TR_NOOP("Thu"), QT_TR_NOOP("Fri"), QT_TR_NOOP("Sat")};

QDate monthOf(const QDate& d) { return QDate(d.year(), d.month(), 1); }

}  // namespace

DatePickerModel::DatePickerModel(QObject* parent) : QObject(parent), today_(india_time::istNow().date()) {
  selected_ = today_;
  shown_ = monthOf(today_);
  i18n::retranslates(this, &DatePickerModel::changed);
}

// Both ends are included, and an invalid bound leaves that side open.
bool DatePickerModel::selectable(const QDate& d) const {
  return d.isValid() && (!first_.isValid() || d >= first_) && (!last_.isValid() || d <= last_);
}

// Keeps the selection inside the range and its month shown.
void DatePickerModel::settle() {
  // A reversed range shrinks to one day: first 10 March with last 5 March makes last 10 March. So
  // when moving a range to earlier dates, set the first date before the last, or the new last date
  // is lost here.
  if (first_.isValid() && last_.isValid() && last_ < first_)
    last_ = first_;
  if (first_.isValid() && (!selected_.isValid() || selected_ < first_))
    selected_ = first_;
  if (last_.isValid() && selected_.isValid() && selected_ > last_)
    selected_ = last_;
  if (selected_.isValid())
    shown_ = monthOf(selected_);
  Q_EMIT changed();
}

void DatePickerModel::setFirstDate(const QDate& d) {
  if (d == first_)
    return;
  first_ = d;
  settle();
}

void DatePickerModel::setLastDate(const QDate& d) {
  if (d == last_)
    return;
  last_ = d;
  settle();
}

// Moves only the today mark; the selection and the month on show stay.
void DatePickerModel::setToday(const QDate& d) {
  if (d == today_)
    return;
  today_ = d;
  Q_EMIT changed();
}

// A refused date leaves everything as it was and emits nothing.
bool DatePickerModel::select(const QDate& d) {
  if (!selectable(d))
    return false;
  selected_ = d;
  shown_ = monthOf(d);
  Q_EMIT changed();
  return true;
}

QString DatePickerModel::selectedText() const {
  return selected_.isValid() ? selected_.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

QString DatePickerModel::monthTitle() const {
  return i18n::t(kMonths[shown_.month() - 1]) + QLatin1Char(' ') + QString::number(shown_.year());
}

QStringList DatePickerModel::weekdays() const {
  QStringList out;
  for (const char* d : kWeekdays)
    out << i18n::t(d);
  return out;
}

QVariantList DatePickerModel::cells() const {
  QVariantList out;
  // dayOfWeek() runs from Monday 1 to Sunday 7, and the remainder turns Sunday into 0. August 2025
  // starts on a Friday, so 5 blanks come before its 31 days, 36 cells in all.
  const int lead = shown_.dayOfWeek() % 7;  // Sunday first
  // Blank cells have day 0 and carry no date, selected or today entry.
  for (int i = 0; i < lead; ++i)
    out.append(QVariantMap{{QStringLiteral("day"), 0}, {QStringLiteral("enabled"), false}});
  for (int day = 1; day <= shown_.daysInMonth(); ++day) {
    const QDate d(shown_.year(), shown_.month(), day);
    out.append(QVariantMap{{QStringLiteral("day"), day},
                           {QStringLiteral("date"), d},
                           {QStringLiteral("enabled"), selectable(d)},
                           {QStringLiteral("selected"), d == selected_},
                           {QStringLiteral("today"), d == today_}});
  }
  return out;
}

bool DatePickerModel::canGoBack() const { return !first_.isValid() || shown_ > monthOf(first_); }
// Compares months, not days. With last 15 June and June on show, 1 June is before 15 June, but
// monthOf(last_) is 1 June as well, so paging stops there.
bool DatePickerModel::canGoForward() const { return !last_.isValid() || shown_ < monthOf(last_); }
QString DatePickerModel::previousMonthText() const { return i18n::t("Previous month"); }
QString DatePickerModel::nextMonthText() const { return i18n::t("Next month"); }

// Checks the limit itself, so a call past the first month does nothing even if the view did not
// disable its button.
void DatePickerModel::previousMonth() {
  if (!canGoBack())
    return;
  shown_ = shown_.addMonths(-1);
  Q_EMIT changed();
}

void DatePickerModel::nextMonth() {
  if (!canGoForward())
    return;
  shown_ = shown_.addMonths(1);
  Q_EMIT changed();
}
