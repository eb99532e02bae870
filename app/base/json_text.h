#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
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
// else (null, absent, an array, an object) is `missing`.
QString of(const QJsonValue& value, const QString& missing = QString());

// As of(), but an array or an object is its compact JSON text.
QString ofAny(const QJsonValue& value);

// A number from outside is finite or it is not a number: none for anything else.
std::optional<double> finite(const QJsonValue& value);

// A finite number cut to its whole part, when that fits a 64-bit integer; none for
// anything else (converting a larger one would be undefined). An integer the reader
// kept whole keeps every digit.
std::optional<qint64> whole(const QJsonValue& value);

// An id from outside as the text that goes back into a request: a whole number (as
// whole() reads it) that is not negative as its exact digits, a text that idFromText()
// takes as it stands; empty for anything else.
QString idText(const QJsonValue& value);

// An id handed back as text: the exact decimal digits of a 64-bit whole number that
// is not negative (no sign, no leading zeros, no spaces); none for anything else, the
// empty text, "." and ".." included.
std::optional<qint64> idFromText(const QString& text);

// Bytes from outside as UTF-8 text; none when any sequence is malformed.
std::optional<QString> utf8(const QByteArray& bytes);

// Bytes from outside (an answer or a stored copy) as a JSON object: none for bytes
// that are not valid UTF-8, JSON that does not parse, and anything but an object.
std::optional<QJsonObject> objectOf(const QByteArray& bytes);

// A JSON array whose entries are all objects, as those objects; none for anything
// else, an array with one entry that is no object too.
std::optional<QList<QJsonObject>> objectList(const QJsonValue& value);

// The entries of a JSON array that are objects, in order, the others passed over;
// empty for anything but an array.
QList<QJsonObject> objectEntries(const QJsonValue& value);

}  // namespace json_text
