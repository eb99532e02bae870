#include "base/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

#include <cmath>

namespace json_text {

QString number(double value) {
  if (!std::isfinite(value))
    return QString();
  // 9e18 stays inside qint64, so the cast is exact.
  if (std::trunc(value) == value && std::abs(value) < 9.0e18)
    return QString::number(qint64(value));
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString of(const QJsonValue& value) {
  switch (value.type()) {
  case QJsonValue::String: return value.toString();
  case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  case QJsonValue::Double: {
    // The reader keeps integer text as a 64-bit integer; beyond 2^53 a double would round it.
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong)
      return QString::number(v.toLongLong());
    return number(value.toDouble());
  }
  default: return QString();
  }
}

QString ofAny(const QJsonValue& value) {
  switch (value.type()) {
  case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
  case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
  default: return of(value);
  }
}

std::optional<double> finite(const QJsonValue& value) {
  if (!value.isDouble() || !std::isfinite(value.toDouble()))
    return std::nullopt;
  return value.toDouble();
}

std::optional<qint64> whole(const QJsonValue& value) {
  const std::optional<double> number = finite(value);
  if (!number)
    return std::nullopt;
  const double cut = std::trunc(*number);
  // 2^63 itself is out of range; every double below it converts exactly.
  if (cut < -9223372036854775808.0 || cut >= 9223372036854775808.0)
    return std::nullopt;
  return qint64(cut);
}

}  // namespace json_text
