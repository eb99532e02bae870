/*
 * Builds the payment link by reading the account's id and name from JSON, percent-encoding both
 * and joining them with the rounded amount.
 */
#include "upi_link.h"

#include "base/json_text.h"
#include "data/money.h"

#include <QJsonObject>
#include <QUrl>

#include <cmath>

namespace pay_sheet {

QString encodeComponent(const QString& text) {
  // QUrl leaves ALPHA DIGIT - . _ ~ alone; a URI component also keeps ! * ' ( ).
  return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

QString upiLink(const QJsonValue& upi, double amount) {
  const QJsonObject account = upi.toObject();
  const QString id = json_text::of(account.value(QLatin1String("id")));
  // Written as a negation so that NaN fails too, since every comparison with it is false; infinity
  // would pass and needs the second test.
  if (id.isEmpty() || !(amount > 0) || !std::isfinite(amount))
    return QString();
  const QString name = json_text::of(account.value(QLatin1String("name")));
  return QLatin1String("upi://pay?pa=") + encodeComponent(id) + QLatin1String("&pn=") + encodeComponent(name) +
         QLatin1String("&am=") + QString::number(money::round2(amount), 'f', 2) + QLatin1String("&cu=INR&tn=Bill");
}

}  // namespace pay_sheet
