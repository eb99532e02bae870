#pragma once

#include "base/json_writer.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

// What a customer return sends the backend: the quote and request bodies (keys in
// the backend's order) and the address of one request.
namespace return_bodies {

// {"sale_id", "items"}: the items in the order the lines first got a quantity, each
// {"key", "qty", "condition"} with the quantity a decimal (one unit goes as 1.0).
OrderedJsonObject quote(const QJsonValue& saleId, const QJsonArray& items);

// The return request: the quote's fields between "client_uid" and the refund mode,
// the reason and the late tick.
OrderedJsonObject request(const QString& uid, const QJsonValue& saleId, const QJsonArray& items, const QString& mode,
                          const QString& reasonPick, const QString& reason, bool lateOk);

// The request's id as one path segment: a whole number as such, anything else
// percent-encoded so that it can never add a segment, a query or a fragment.
QString requestPath(const QJsonValue& id);

}  // namespace return_bodies
