/*
 * Holds one leave request while it is edited. The setters keep the last day from falling before
 * the first, which request() relies on. send() and dismiss() both end in finish(), which stores
 * the result before it emits done, because LeaveRows::applyLeave() reads result() as soon as it
 * resumes.
 */
#include "screens/staff/leave_sheet.h"

#include "data/india_time.h"
#include "i18n/i18n.h"
#include "screens/bills/bills_screen.h"
#include "screens/staff/leave_rows.h"
#include "ui/ask_dialogs.h"

#include <QPointer>

namespace {
constexpr int kBackDays = 30;
constexpr int kAheadDays = 365;
}  // namespace

LeaveSheet::LeaveSheet(QStringList types, QObject* parent, const Clock* clock)
    : QObject(parent), types_(std::move(types)),
      type_(types_.isEmpty() ? QStringLiteral("casual") : types_.first()), clock_(clock) {
  // Leave starts tomorrow by default.
  from_ = today().addDays(1);
  to_ = from_;
  i18n::retranslates(this, &LeaveSheet::changed);
}

// The day can differ from the device's: 20:00 UTC is already 01:30 of the next day in India.
QDate LeaveSheet::today() const { return india_time::istNow(clock_ ? clock_ : bills_screen::appClock()).date(); }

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

void LeaveSheet::setFrom(const QDate& d) {
  from_ = d;
  // With 5 to 7 May, a first day of 10 May moves the last day to 10 May; 3 May leaves it at 7 May.
  if (to_ < from_)
    to_ = d;
  Q_EMIT changed();
}

void LeaveSheet::setTo(const QDate& d) {
  to_ = d < from_ ? from_ : d;
  Q_EMIT changed();
}

QString LeaveSheet::iso(const QDate& day) {
  return QStringLiteral("%1-%2-%3")
      .arg(day.year())
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QCoro::Task<std::optional<QDate>> LeaveSheet::pick(QDate start) {
  // Read once, so both limits count from the same day even around midnight.
  const QDate now = today();
  co_return co_await ask::askDate(this, start, now.addDays(-kBackDays), now.addDays(kAheadDays));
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
  // The sheet may have been sent or dismissed while the picker was open; a late date must not
  // change it.
  if (self && day && !finished_)
    setFrom(*day);
}

QCoro::Task<> LeaveSheet::pickTo() {
  QPointer<LeaveSheet> self(this);
  const std::optional<QDate> day = co_await pick(to_);
  if (self && day && !finished_)
    setTo(*day);
}

void LeaveSheet::tapFrom() { auto run = pickFrom(); }

void LeaveSheet::tapTo() { auto run = pickTo(); }

void LeaveSheet::send() { finish(request()); }

void LeaveSheet::dismiss() { finish(std::nullopt); }

void LeaveSheet::finish(std::optional<QJsonObject> value) {
  if (finished_)
    return;
  // Set before done is emitted, so a slot that calls send() or dismiss() again returns above.
  finished_ = true;
  result_ = std::move(value);
  Q_EMIT done();
}
