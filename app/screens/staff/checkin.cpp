/*
 * Turns the day's record into the panel's state and texts, and a position into the body sent with
 * a check. The icon, the button and the day's text all rest on dayOf(), so a record is classified
 * in one place. A missing position travels as an empty object: locateWith() gives it for every
 * failure, body() keeps it empty, and doneText() uses the same emptiness to choose its wording.
 */
#include "screens/staff/checkin.h"

#include "i18n/i18n.h"
#include "platform/location.h"
#include "screens/bills/bills_screen.h"
#include "screens/staff/me_screen.h"
#include "base/json_writer.h"

namespace me_screen {

namespace {

QJsonObject bodyOf(const GeoFix& fix) {
  QJsonObject body;
  body.insert(QStringLiteral("lat"), fix.lat);
  body.insert(QStringLiteral("lng"), fix.lng);
  body.insert(QStringLiteral("acc"), fix.acc);
  return body;
}

bool refused(LocationPermission p) {
  return p == LocationPermission::denied || p == LocationPermission::deniedForever;
}

}  // namespace

// A replaceable function object; the default reads location::current() at each call, not once at
// start-up.
Locator locate = [] { return locateWith(location::current()); };

QCoro::Task<QJsonObject> locateWith(Location* location, int timeLimitMs) {
  QJsonObject none;
  if (!location)
    co_return none;
  try {
    if (!co_await location->serviceEnabled())
      co_return none;
    LocationPermission permission = co_await location->checkPermission();
    // Only a plain denial leads to a request; deniedForever goes straight to the refusal below.
    if (permission == LocationPermission::denied)
      permission = co_await location->requestPermission();
    if (refused(permission))
      co_return none;
    const GeoFix fix = co_await location->currentPosition(timeLimitMs);
    co_return bodyOf(fix);
  } catch (...) {
    // A check never fails for want of a location.
  }
  co_return none;
}

}  // namespace me_screen

namespace checkin {

OrderedJsonObject body(const QJsonObject& location) {
  OrderedJsonObject out;
  if (location.isEmpty())
    return out;
  for (const char* key : {"lat", "lng", "acc"})
    out.add(key, json_writer::decimal(location.value(QLatin1String(key)).toDouble()));
  return out;
}

}  // namespace checkin

namespace checkin {

Day dayOf(const QJsonValue& today) {
  if (!today.isObject())
    return Day::notIn;
  const QJsonValue out = today.toObject().value(QLatin1String("out_at"));
  // Only null or a missing key means still in; an empty "out_at" string would count as out.
  return out.isNull() || out.isUndefined() ? Day::in : Day::out;
}

QString icon(Day day) {
  switch (day) {
  case Day::notIn:
    return QStringLiteral("login");
  case Day::in:
    return QStringLiteral("timer");
  case Day::out:
    break;
  }
  return QStringLiteral("task_alt");
}

QString todayText(const QJsonValue& today) {
  const Day day = dayOf(today);
  if (day == Day::notIn)
    return i18n::t("Not checked in today");
  const QJsonObject record = today.toObject();
  QString text = i18n::t("In") + QLatin1Char(' ') + bills_screen::hm(record.value(QLatin1String("in_at")).toString());
  if (day == Day::out)
    text += QStringLiteral(" · ") + i18n::t("Out") + QLatin1Char(' ') +
            bills_screen::hm(record.value(QLatin1String("out_at")).toString());
  return text;
}

QString monthText(const QJsonObject& me) {
  return me_screen::valueText(me.value(QLatin1String("month_days")), QStringLiteral("0")) + QLatin1Char(' ') +
         i18n::t("days checked in this month");
}

QString buttonText(Day day) {
  switch (day) {
  case Day::notIn:
    return i18n::t("Check in");
  case Day::in:
    return i18n::t("Check out");
  case Day::out:
    break;
  }
  return QString();
}

QString doneText(bool checkIn, const QJsonObject& location) {
  // A check-out says nothing of the location, although MeScreen::check() looks one up for it too.
  if (!checkIn)
    return i18n::t("Checked out.");
  return location.isEmpty() ? i18n::t("Checked in (location was not available).") : i18n::t("Checked in.");
}

}  // namespace checkin
