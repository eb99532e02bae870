#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class Location;
class OrderedJsonObject;

// The check panel of the Me tab: the day's record ("today" of the staff answer),
// its texts, the location sent with a check, and the check-in and check-out posts.
namespace checkin {

// How long a check waits for a position (a permission question aside).
inline constexpr int kFixLimitMs = 15000;

// The default location provider of the Me tab over a location service: {} when the
// service is off, the permission stays refused after one request, or no position
// comes in time.
QCoro::Task<QJsonObject> locateWith(Location* location, int timeLimitMs = kFixLimitMs);

inline constexpr char kInPath[] = "/api/v1/store/staff/checkin";
inline constexpr char kOutPath[] = "/api/v1/store/staff/checkout";

enum class Day { notIn, in, out };

// None (null or missing) is not checked in; "out_at" null or missing is still in.
Day dayOf(const QJsonValue& today);
// The panel's icon (a Material icon name).
QString icon(Day day);
// "Not checked in today", "In 09:05" or "In 09:05 · Out 18:02" (translated).
QString todayText(const QJsonValue& today);
// The "month_days" of the staff answer, " ", "days checked in this month".
QString monthText(const QJsonObject& me);
// "Check in", "Check out", or empty once checked out (no button).
QString buttonText(Day day);
// The body of a check: {"lat", "lng", "acc"} in that order, each a decimal, or {}.
OrderedJsonObject body(const QJsonObject& location);
// The snack bar text after a check that went through.
QString doneText(bool checkIn, const QJsonObject& location);

}  // namespace checkin
