#include "data/money.h"

#include <QJSEngine>
#include <QRegularExpression>

#include <cmath>

namespace money {

std::optional<double> parseDecimal(const QString& text) {
  // Ordinary floating-point notation only: no "inf", "nan", hex or digit grouping.
  static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  const QString s = text.trimmed();
  if (!re.match(s).hasMatch())
    return std::nullopt;
  bool ok = false;
  const double v = s.toDouble(&ok);
  // Overflowing exponents ("1e999") read as infinity: unreadable too.
  if (!std::isfinite(v))
    return std::nullopt;
  return v;
}

double toD(const QString& text) { return parseDecimal(text).value_or(0.0); }

double toD(const QJsonValue& value) {
  switch (value.type()) {
  case QJsonValue::Double: {
    const double v = value.toDouble();
    return std::isfinite(v) ? v : 0.0;
  }
  case QJsonValue::String:
    return toD(value.toString());
  default:
    return 0.0;  // none, booleans, lists and objects
  }
}

double toD(const QVariant& value) {
  switch (value.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong: {
    const double v = value.toDouble();
    return std::isfinite(v) ? v : 0.0;
  }
  case QMetaType::QString:
    return toD(value.toString());
  default:
    if (value.typeId() == qMetaTypeId<QJsonValue>())
      return toD(value.value<QJsonValue>());
    return 0.0;
  }
}

std::optional<qint64> whole(double value, qint64 lo, qint64 hi) {
  const double d = std::trunc(value);
  // 2^63 itself is the first double past the range; NaN fails every comparison.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
    return std::nullopt;
  const qint64 n = static_cast<qint64>(d);
  if (n < lo || n > hi)
    return std::nullopt;
  return n;
}

std::optional<qint64> whole(const QJsonValue& value, qint64 lo, qint64 hi) {
  if (value.isDouble()) {
    // A whole number too large for a double's mantissa keeps all its digits.
    const QVariant exact = value.toVariant();
    if (exact.typeId() == QMetaType::LongLong) {
      const qint64 n = exact.toLongLong();
      return n < lo || n > hi ? std::nullopt : std::optional<qint64>(n);
    }
    return whole(value.toDouble(), lo, hi);
  }
  if (value.isString()) {
    if (const auto d = parseDecimal(value.toString()))
      return whole(*d, lo, hi);
  }
  return std::nullopt;
}

double round2(double x) {
  // Past 10^15 a double holds no paisa to round to, and x × 100 could pass the
  // largest double: such a value is returned as it is, never as an infinity.
  if (!(std::abs(x) < 1e15))
    return x;
  return std::round(x * 100.0) / 100.0;
}

QString qtyText(double q) {
  if (!std::isfinite(q))
    return QStringLiteral("0");
  QString s;
  if (q == std::trunc(q)) {
    s = QString::number(q, 'f', 0);
  } else {
    s = QString::number(q, 'f', 3);
    while (s.endsWith(QLatin1Char('0')))
      s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
      s.chop(1);
  }
  // -0.0 and tiny negatives such as -0.0004 read as plain zero.
  return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString money(double x, const QString& symbol, bool trim) {
  if (!std::isfinite(x))
    x = 0.0;
  const QString sign = x < 0 ? QStringLiteral("-") : QString();
  const QString fixed = QString::number(std::abs(x), 'f', 2);
  const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
  const QString whole = fixed.left(dot);
  const QString fraction = fixed.mid(dot + 1);

  QString grouped = whole;
  if (whole.size() > 3) {
    const QString last3 = whole.right(3);
    QString head = whole.left(whole.size() - 3);
    QStringList groups;
    while (head.size() > 2) {
      groups.prepend(head.right(2));
      head.chop(2);
    }
    if (!head.isEmpty())
      groups.prepend(head);
    grouped = groups.join(QLatin1Char(',')) + QLatin1Char(',') + last3;
  }
  if (trim && fraction == QLatin1String("00"))
    return sign + symbol + grouped;
  return sign + symbol + grouped + QLatin1Char('.') + fraction;
}

}  // namespace money

MoneyFormat* MoneyFormat::create(QQmlEngine*, QJSEngine*) {
  static MoneyFormat instance;
  QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
  return &instance;
}
