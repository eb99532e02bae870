#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// The texts of the customer return's refund panel and of its result view, composed
// from the backend's quote and request objects.
namespace refund_view {

// The refund panel of a quote: {totalText, taxLine ("" without GST), freeLines (list of
// texts), needsOwner, ownerLine, ownerHint ("" unless needsOwner)}. `limit` is the
// owner's approval limit from the bill lookup (0: every cashier return waits).
QVariantMap summary(const QJsonObject& quote, bool needsOwner, double limit);

// The result view of a return request: {status, tone ("green", "red" or "amber"), icon,
// title, totalText, line, canOpenNote, returnId, canCheckAgain}.
QVariantMap result(const QJsonObject& request);

// The send button's label for a quote that does or does not wait for the owner.
QString sendLabel(bool needsOwner);

// A backend time stamp as a moment (ISO-8601; a text without a zone is device-local
// time); invalid when it is not one. Handed to bills_screen::dayLabel unshifted.
QDateTime momentOf(const QJsonValue& at);

}  // namespace refund_view
