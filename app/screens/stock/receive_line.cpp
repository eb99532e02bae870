/*
 * Turns one receipt line into the JSON object that a save sends, and formats the date shown on a
 * line.
 */
#include "receive_line.h"

OrderedJsonObject ReceiveLine::toJson() const {
  OrderedJsonObject json;
  json.add("product_id", QJsonValue(productId));
  json.add("qty", json_writer::decimal(qty));
  json.add("free_qty", json_writer::decimal(freeQty));
  json.add("unit_price", json_writer::decimal(unitPrice));
  json.add("mrp", json_writer::decimal(mrp));
  json.add("tax_rate", json_writer::decimal(taxRate));
  // The key is sent even without an expiry, with null as its value.
  json.add("expiry_date",
           expiry ? QJsonValue(expiry->toString(QStringLiteral("yyyy-MM-dd"))) : QJsonValue(QJsonValue::Null));
  return json;
}

namespace receive_line {

QString shortDate(const QDate& date) { return date.toString(QStringLiteral("d-M-yyyy")); }

}  // namespace receive_line
