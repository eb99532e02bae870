/*
 * Writes a receive line as a JSON object, and a date as short text without leading zeros: 5 March
 * 2025 reads 5-3-2025.
 */
#include "receive_line.h"

QJsonObject ReceiveLine::toJson() const {
  QJsonObject json;
  json.insert(QStringLiteral("product_id"), productId);
  json.insert(QStringLiteral("qty"), qty);
  json.insert(QStringLiteral("free_qty"), freeQty);
  json.insert(QStringLiteral("unit_price"), unitPrice);
  json.insert(QStringLiteral("mrp"), mrp);
  json.insert(QStringLiteral("tax_rate"), taxRate);
  // The key stays, with an explicit null, when the line has no expiry.
  json.insert(QStringLiteral("expiry_date"),
              expiry ? QJsonValue(expiry->toString(QStringLiteral("yyyy-MM-dd"))) : QJsonValue(QJsonValue::Null));
  return json;
}

namespace receive_line {

QString shortDate(const QDate& date) { return date.toString(QStringLiteral("d-M-yyyy")); }

}  // namespace receive_line
