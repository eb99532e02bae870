#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <limits>
#include <optional>

class QJSEngine;
class QQmlEngine;

// Reading backend numbers, rounding and showing amounts and quantities.
namespace money {

inline const QString kRupee = QStringLiteral("₹");

// A JSON number as is; anything else read as a decimal text; unreadable (the
// empty text, "abc", "inf", "nan", a list, an object, a boolean) gives 0.
double toD(const QJsonValue& value);
double toD(const QVariant& value);
double toD(const QString& text);
// The strict reading behind toD: none when the text is not a finite decimal number.
std::optional<double> parseDecimal(const QString& text);

// A backend number as a whole number, cut toward zero: a JSON number, or a text
// that reads as a decimal number as toD reads it. None for anything else, for a
// value that is not finite, and for one outside [lo, hi]: every backend number
// the app turns into an id, a count or an index goes through here, never a cast.
std::optional<qint64> whole(const QJsonValue& value, qint64 lo = std::numeric_limits<qint64>::min(),
                            qint64 hi = std::numeric_limits<qint64>::max());
std::optional<qint64> whole(double value, qint64 lo = std::numeric_limits<qint64>::min(),
                            qint64 hi = std::numeric_limits<qint64>::max());

// Two decimals, halves away from zero, in plain binary floating point (1.005 gives 1.0).
double round2(double x);
// A quantity without needless decimals, at most three ("3", "1.5", "0.125").
QString qtyText(double q);
// An amount with the symbol and Indian grouping: ₹12,34,567.50; with `trim`, ₹250
// for 250. The sign is taken before rounding, so -0.001 gives -₹0.00.
QString money(double x, const QString& symbol = kRupee, bool trim = false);

}  // namespace money

// The same routines for QML: Money.money(x), Money.qtyText(q), ...
class MoneyFormat : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Money)
  QML_SINGLETON
public:
  using QObject::QObject;
  static MoneyFormat* create(QQmlEngine*, QJSEngine*);

  Q_INVOKABLE double toD(const QVariant& value) const { return money::toD(value); }
  Q_INVOKABLE double round2(double x) const { return money::round2(x); }
  Q_INVOKABLE QString qtyText(double q) const { return money::qtyText(q); }
  Q_INVOKABLE QString money(double x) const { return money::money(x); }
  Q_INVOKABLE QString money(double x, const QString& symbol, bool trim = false) const {
    return money::money(x, symbol, trim);
  }
};
