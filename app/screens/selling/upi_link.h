#pragma once

#include <QJsonValue>
#include <QString>

namespace pay_sheet {

// Percent-encoding of a URI component: letters, digits and - _ . ! ~ * ' ( ) stay,
// every other byte of the UTF-8 form becomes %XX.
QString encodeComponent(const QString& text);

// The "upi://pay" link of the business's UPI account {"id", "name"} for an amount;
// "" without an id or for an amount of 0 or less.
QString upiLink(const QJsonValue& upi, double amount);

}  // namespace pay_sheet
