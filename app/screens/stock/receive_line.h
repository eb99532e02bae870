#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>

#include "base/json_writer.h"

#include <optional>

// One product of a goods receipt, as staff enter it on the receiving screen.
struct ReceiveLine {
  qint64 productId = 0;
  QString name;          // shown on the line, not sent
  double qty = 1;
  double freeQty = 0;
  double unitPrice = 0;  // cost per unit
  double mrp = 0;
  double taxRate = 0;    // GST percent
  std::optional<QDate> expiry;
  QString from;          // what the lookup says the values came from; not sent

  // {"product_id", "qty", "free_qty", "unit_price", "mrp", "tax_rate", "expiry_date"}
  // in this order: the id a whole number, quantities and amounts decimals (1.0), the
  // expiry as YYYY-MM-DD or null.
  OrderedJsonObject toJson() const;
};

namespace receive_line {
// A date as day-month-year without leading zeros: 5-3-2026.
QString shortDate(const QDate& date);
}  // namespace receive_line
