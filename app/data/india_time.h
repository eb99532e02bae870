#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class Clock;

// India Standard Time for display: bills, days and due dates read as the shop's
// clock shows them, whatever the device's zone.
namespace india_time {

// The instant shifted by +05:30 and kept marked UTC, so its calendar fields read
// as India Standard Time whatever the device's zone.
QDateTime ist(const QDateTime& t);
// An ISO-8601 date or date-time (a text without a zone is device-local time) in
// India time; none when it does not parse.
std::optional<QDateTime> istOf(const QString& text);
// The same reading as istOf, but the moment itself, not shifted to India time.
std::optional<QDateTime> momentOf(const QString& text);
// Now in India time, from `clock` when given (tests), else the system clock.
QDateTime istNow(const Clock* clock = nullptr);

}  // namespace india_time
