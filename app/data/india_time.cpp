/*
 * Turns ISO-style texts and clock readings into instants, and shifts them by 19800 seconds (5 h 30
 * min) while they stay marked UTC. The text functions share the one parser in momentOf. A shifted
 * value is good for reading calendar fields, not for comparing with real instants, and a second
 * shift would add the offset again.
 */
#include "data/india_time.h"

#include "platform/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace india_time {

QDateTime ist(const QDateTime& t) {
  return t.toUTC().addSecs(19800);
}

std::optional<QDateTime> istOf(const QString& text) {
  const std::optional<QDateTime> at = momentOf(text);
  if (!at)
    return std::nullopt;
  return ist(*at);
}

std::optional<QDateTime> momentOf(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
      "(?:[Tt ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
      "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
  const auto m = re.match(text);
  if (!m.hasMatch())
    return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid())
    return std::nullopt;
  int ms = 0;
  // Padding and then cutting gives milliseconds for a fraction of any length: "5" becomes 500,
  // "123456" becomes 123.
  if (!m.captured(7).isEmpty())
    ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
  // Groups that did not take part convert to 0, so a bare date means midnight.
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
  if (!time.isValid())
    return std::nullopt;
  QDateTime at;
  if (m.captured(8).isEmpty()) {
    at = QDateTime(date, time, Qt::LocalTime);
  } else if (m.captured(9).isEmpty()) {
    at = QDateTime(date, time, QTimeZone::utc());
  } else {
    const int hours = m.captured(10).toInt();
    const int minutes = m.captured(11).toInt();
    if (hours > 23 || minutes > 59)
      return std::nullopt;
    // "-05:30" gives (18000 + 1800) * -1 = -19800 seconds.
    const int offset = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    at = QDateTime(date, time, QTimeZone(offset));
  }
  if (!at.isValid())
    return std::nullopt;
  return at;
}

QDateTime istNow(const Clock* clock) {
  return ist(clock ? clock->now() : QDateTime::currentDateTimeUtc());
}

}  // namespace india_time
