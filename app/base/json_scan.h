#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// Finds the pieces of JSON text as they were written, without building values.
// QJson reads values but loses their text: a stored sale must be posted again
// with its keys in the order it was kept, and a list's entries moved one by one
// as they stand. The scan only finds boundaries; callers hand it text that
// QJsonDocument has already accepted.
namespace json_scan {

// The elements of a JSON list (open '[') or the members of an object (open '{'),
// each trimmed; none when the text is not such a container.
std::optional<QList<QByteArray>> split(const QByteArray& text, char open);

// The text of an object member's value, as written; none when the object lacks the key.
std::optional<QByteArray> member(const QByteArray& objectText, const QByteArray& quotedKey);

// True when an object anywhere in the JSON text names one member twice: QJson
// keeps the last, a scan for a member finds the first, so no reading of it holds.
bool hasRepeatedKey(const QByteArray& text);

}  // namespace json_scan
