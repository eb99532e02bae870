#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The help topics of this app and the help API of the backend: topics fetched from
// "/api/v1/help/app/business" and kept under "zuli.help.topics", a built-in set for
// the very first start, and the help posts ("ask", "ticket").
namespace zuli_help {

// The 12 built-in topics, the object form {"topics": [...]}.
const QString& builtInTopicsText();
// The topic objects of a JSON text (a list, or an object whose "topics" is a list);
// entries that are not objects are dropped; anything unreadable gives an empty list.
QJsonArray decode(const QString& text);
// The stored topics, or the built-in ones when none are stored.
QCoro::Task<QJsonArray> zuliHelpSaved();
// Fetches the topics and stores them; none when no answer, another status than 200,
// no topic in the answer, or the store failed.
QCoro::Task<std::optional<QJsonArray>> zuliHelpRefresh();
// POSTs `body` to "/api/v1/help/" + name; the answer object with "_status" set to the
// HTTP status (error statuses too); none without an answer or when the body is not
// a JSON object.
QCoro::Task<std::optional<QJsonObject>> post(QString name, QJsonObject body);

}  // namespace zuli_help
