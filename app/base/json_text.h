#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// JSON values from outside read as text and numbers, the same way in every layer
// (the ordered writer in json_writer.h is the other direction).
namespace json_text {

// A number as text: a whole number within the 64-bit range without decimals
// ("245", "10000000000000000"), any other in the shortest form that reads back the
// same ("90.25", "1e+20"). A number that is not finite is no number: empty.
QString number(double value);

// A value as text: a string as it stands, a number as number() (an integer the
// reader kept whole is written exactly), a bool as "true" or "false"; anything
// else (null, absent, an array, an object) is empty.
QString of(const QJsonValue& value);

// As of(), but an array or an object is its compact JSON text.
QString ofAny(const QJsonValue& value);

// A number from outside is finite or it is not a number: none for anything else.
std::optional<double> finite(const QJsonValue& value);

// A finite number cut to its whole part, when that fits a 64-bit integer; none for
// anything else (converting a larger one would be undefined).
std::optional<qint64> whole(const QJsonValue& value);

}  // namespace json_text
