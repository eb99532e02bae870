/*
 * Holds a leave request while the user fills it in, from the type and days to the reason. The date
 * setters keep the last day from falling before the first, and the calendar picks go through them.
 * send() and dismiss() both end in finish(), which stores the result before done() tells the
 * listener to read it.
 */
#include "screens/leave_sheet.h"

#include "i18n/i18n.h"
#include "screens/leave_rows.h"
#include "ui/ask_dialogs.h"

#include <QPointer>

namespace {
constexpr qint64 kDay = 86400;
constexpr qint64 kBack = 2592000;    // 30 days
constexpr qint64 kAhead = 31536000;  // 365 days
}  // namespace

// Starts as a single day, tomorrow. type_ reads types_ and to_ copies from_, so the class has to
// declare them in that order.
LeaveSheet::LeaveSheet(QStringList types, QObject* parent)
    : QObject(parent), types_(std::move(types)),
      type_(types_.isEmpty() ? QStringLiteral("casual") : types_.first()),
      from_(QDateTime::currentDateTime().addSecs(kDay)), to_(from_) {
  i18n::retranslates(this, &LeaveSheet::changed);
}

void LeaveSheet::setType(const QString& v) {
  if (v == type_)
    return;
  type_ = v;
  Q_EMIT changed();
}

QVariantList LeaveSheet::typeChoices() const {
  QVariantList out;
  for (const QString& code : types_)
    out << QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("label"), me_screen::leaveType(code)}};
  return out;
}

void LeaveSheet::setReason(const QString& v) {
  if (v == reason_)
    return;
  reason_ = v;
  Q_EMIT changed();
}

void LeaveSheet::setFrom(const QDateTime& d) {
  from_ = d;
  // Days are compared, not times. Moving the start from the 10th to the 15th pulls an end on the
  // 12th along to the 15th.
  if (to_.date() < from_.date())
    to_ = d;
  Q_EMIT changed();
}

void LeaveSheet::setTo(const QDateTime& d) {
  to_ = d.date() < from_.date() ? from_ : d;
  Q_EMIT changed();
}

// Pads month and day to two digits: 5 March 2025 gives 2025-03-05.
QString LeaveSheet::iso(const QDateTime& d) {
  const QDate day = d.toLocalTime().date();
  return QStringLiteral("%1-%2-%3")
      .arg(day.year())
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QCoro::Task<std::optional<QDate>> LeaveSheet::pick(QDateTime start) {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate first = now.addSecs(-kBack).date();
  const QDate last = now.addSecs(kAhead).date();
  co_return co_await ask::askDate(this, start.date(), first, last);
}

QJsonObject LeaveSheet::request() const {
  QJsonObject out;
  out.insert(QStringLiteral("type"), type_);
  out.insert(QStringLiteral("from"), fromText());
  out.insert(QStringLiteral("to"), toText());
  out.insert(QStringLiteral("reason"), reason_.trimmed());
  return out;
}

QCoro::Task<> LeaveSheet::pickFrom() {
  QPointer<LeaveSheet> self(this);
  const std::optional<QDate> day = co_await pick(from_);
  // The pick may arrive after the sheet has finished, and is then dropped. The old time of day is
  // kept, or midnight when there is none.
  if (self && day && !finished_)
    setFrom(from_.toLocalTime().time().isValid() ? QDateTime(*day, from_.toLocalTime().time()) : QDateTime(*day, QTime(0, 0)));
}

QCoro::Task<> LeaveSheet::pickTo() {
  QPointer<LeaveSheet> self(this);
  const std::optional<QDate> day = co_await pick(to_);
  if (self && day && !finished_)
    setTo(QDateTime(*day, to_.toLocalTime().time()));
}

void LeaveSheet::tapFrom() { auto run = pickFrom(); }

void LeaveSheet::tapTo() { auto run = pickTo(); }

void LeaveSheet::send() { finish(request()); }

void LeaveSheet::dismiss() { finish(std::nullopt); }

// The first call wins, so done() goes out once.
void LeaveSheet::finish(std::optional<QJsonObject> value) {
  if (finished_)
    return;
  finished_ = true;
  result_ = std::move(value);
  Q_EMIT done();
}
