/*
 * Builds the JSON bodies and the request path that ReturnScreen posts to or reads from. Both
 * bodies pass their lines through orderedItems(), so a quote and the return made from it describe
 * the same items in the same form.
 */
#include "screens/bills/return_bodies.h"

#include "base/json_text.h"

#include <QJsonObject>
#include <QUrl>

namespace return_bodies {

namespace {

// QJsonObject keeps its keys sorted (condition, key, qty), so each item is copied field by field
// to get the order key, qty, condition.
OrderedJsonArray orderedItems(const QJsonArray& items) {
  OrderedJsonArray out;
  for (const QJsonValue& v : items) {
    const QJsonObject item = v.toObject();
    OrderedJsonObject o;
    o.add("key", item.value(QLatin1String("key")));
    o.add("qty", json_writer::decimal(item.value(QLatin1String("qty")).toDouble()));
    o.add("condition", item.value(QLatin1String("condition")));
    out.append(o);
  }
  return out;
}

}  // namespace

OrderedJsonObject quote(const QJsonValue& saleId, const QJsonArray& items) {
  OrderedJsonObject body;
  body.add("sale_id", saleId);
  body.add("items", orderedItems(items));
  return body;
}

OrderedJsonObject request(const QString& uid, const QJsonValue& saleId, const QJsonArray& items, const QString& mode,
                          const QString& reasonPick, const QString& reason, bool lateOk) {
  OrderedJsonObject body;
  body.add("client_uid", uid);
  body.add("sale_id", saleId);
  body.add("items", orderedItems(items));
  body.add("refund_mode", mode);
  body.add("reason_pick", reasonPick);
  body.add("reason", reason);
  body.add("late_ok", lateOk);
  return body;
}

QString requestPath(const QJsonValue& id) {
  const auto whole = json_text::whole(id);
  const QString segment = whole && double(*whole) == id.toDouble()
                              ? QString::number(*whole)
                              : QString::fromLatin1(QUrl::toPercentEncoding(json_text::of(id)));
  return QStringLiteral("/api/v1/store/returns/requests/") + segment;
}

}  // namespace return_bodies
