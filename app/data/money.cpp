#include "data/money.h"

#include "platform/clock.h"

#include <QJSEngine>
#include <QRegularExpression>
#include <QTimeZone>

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

QDateTime ist(const QDateTime& t) {
  return t.toUTC().addSecs(19800);
}

std::optional<QDateTime> istOf(const QString& text) {
  const std::optional<QDateTime> at = momentOf(text);
  if (!at)
    return std::nullopt;
  return ist(*at);
}

std::optional<QDateTime> momentOf(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
      "(?:[Tt ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
      "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
  const auto m = re.match(text);
  if (!m.hasMatch())
    return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid())
    return std::nullopt;
  int ms = 0;
  if (!m.captured(7).isEmpty())
    ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
  if (!time.isValid())
    return std::nullopt;
  QDateTime at;
  if (m.captured(8).isEmpty()) {
    at = QDateTime(date, time, Qt::LocalTime);
  } else if (m.captured(9).isEmpty()) {
    at = QDateTime(date, time, QTimeZone::utc());
  } else {
    const int hours = m.captured(10).toInt();
    const int minutes = m.captured(11).toInt();
    if (hours > 23 || minutes > 59)
      return std::nullopt;
    const int offset = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    at = QDateTime(date, time, QTimeZone(offset));
  }
  if (!at.isValid())
    return std::nullopt;
  return at;
}

QDateTime istNow(const Clock* clock) {
  return ist(clock ? clock->now() : QDateTime::currentDateTimeUtc());
}

}  // namespace money

MoneyFormat* MoneyFormat::create(QQmlEngine*, QJSEngine*) {
  static MoneyFormat instance;
  QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
  return &instance;
}
