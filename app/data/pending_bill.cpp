/*
 * Makes the random ids of bills and converts their times between QDateTime and text. Both stamps
 * carry milliseconds, and parseStamp reads either: a text without a zone counts as local time, one
 * ending in "Z" is converted to local.
 */
#include "data/pending_bill.h"

#include "platform/platform.h"
#include "platform/running_app.h"
#include "platform/secure_random.h"

#include <QRegularExpression>

namespace bill_queue {

QString newBillUid(SecureRandom& random) {
  const QByteArray bytes = random.bytes(8);
  return QString::fromLatin1(bytes.toHex());
}

QString newBillUid() {
  if (const Platform* platform = running_app::platform(); platform && platform->random)
    return newBillUid(*platform->random);
  static SystemSecureRandom system;
  return newBillUid(system);
}

QString localStamp(const QDateTime& at) {
  return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString utcStamp(const QDateTime& at) {
  return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime parseStamp(const QString& text) {
  // Qt reads at most milliseconds; longer fractions (microseconds) are cut to three digits.
  static const QRegularExpression longFraction(QStringLiteral("^([^.]*\\.\\d{3})\\d+(.*)$"));
  QString t = text.trimmed();
  // Index 10 follows "yyyy-MM-dd", so a space there stands for the "T".
  if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
    t[10] = QLatin1Char('T');
  // "12:00:05.123456Z" becomes "12:00:05.123Z"; whatever follows the digits, such as a zone, is
  // kept.
  if (const auto m = longFraction.match(t); m.hasMatch())
    t = m.captured(1) + m.captured(2);
  const QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
  return at.isValid() ? at.toLocalTime() : QDateTime();
}

}  // namespace bill_queue
