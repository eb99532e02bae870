#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

namespace json_writer {

// A number the backend reads as a decimal: a whole value is written with ".0"
// (1.0, 245.0, 0.0), so it never reaches the other side as an integer.
struct Decimal {
  double value;
};
inline Decimal decimal(double value) { return Decimal{value}; }

// A number that is not finite has no JSON form; the writer refuses it rather than
// writing null where the reader expects an amount.
class NotFinite : public std::domain_error {
public:
  NotFinite() : std::domain_error("a number that is not finite has no JSON form") {}
};

}  // namespace json_writer

// Compact JSON text with the keys in the order they are added. QJsonObject sorts
// its keys; the sale JSON, the caches and the bill queue need a fixed order.
// Scalars are written exactly as QJsonDocument::Compact writes them, except that a
// number that is not finite throws json_writer::NotFinite (QJsonDocument writes
// null); nested QJsonObject/QJsonArray values are written by QJsonDocument (keys sorted).

class OrderedJsonArray;

class OrderedJsonObject {
public:
  OrderedJsonObject() = default;

  // Continues an existing object text (e.g. a stored sale) so keys can be appended;
  // none when the text is not one JSON object.
  static std::optional<OrderedJsonObject> fromJson(const QByteArray& objectText);

  // Throws json_writer::NotFinite for a number that is not finite.
  OrderedJsonObject& add(QLatin1String key, const QJsonValue& value);
  OrderedJsonObject& add(QLatin1String key, json_writer::Decimal value);
  OrderedJsonObject& add(const char* key, json_writer::Decimal value) { return add(QLatin1String(key), value); }
  OrderedJsonObject& add(QLatin1String key, const OrderedJsonObject& value);
  OrderedJsonObject& add(QLatin1String key, const OrderedJsonArray& value);
  OrderedJsonObject& add(const QString& key, const QJsonValue& value);
  OrderedJsonObject& add(const QString& key, const OrderedJsonObject& value);
  OrderedJsonObject& add(const QString& key, const OrderedJsonArray& value);
  OrderedJsonObject& add(const char* key, const QJsonValue& value) { return add(QLatin1String(key), value); }
  OrderedJsonObject& add(const char* key, const OrderedJsonObject& value) { return add(QLatin1String(key), value); }
  OrderedJsonObject& add(const char* key, const OrderedJsonArray& value) { return add(QLatin1String(key), value); }

  bool isEmpty() const { return body_.isEmpty(); }
  // The compact text.
  QByteArray toJson() const;
  // The same content read back as a QJsonObject (keys then sorted).
  QJsonObject toObject() const;

private:
  void key(const QString& key);
  void key(QLatin1String key);
  QByteArray body_;  // the members without the braces
};

class OrderedJsonArray {
public:
  OrderedJsonArray& append(const QJsonValue& value);
  OrderedJsonArray& append(json_writer::Decimal value);
  OrderedJsonArray& append(const OrderedJsonObject& value);
  OrderedJsonArray& append(const OrderedJsonArray& value);
  // Appends an element that is already JSON text (trusted: made by this writer or QJsonDocument).
  OrderedJsonArray& appendRaw(const QByteArray& json);

  int size() const { return size_; }
  QByteArray toJson() const;

private:
  void sep();
  QByteArray body_;
  int size_ = 0;
};

namespace json_writer {

// One value as QJsonDocument::Compact writes it.
void appendValue(QByteArray& out, const QJsonValue& value);
void appendString(QByteArray& out, const QString& text);
void appendNumber(QByteArray& out, double number);
// A decimal number: 1.0, 245.0, 0.0, 100.13; throws NotFinite for inf and NaN.
void appendDecimal(QByteArray& out, double number);
QByteArray value(const QJsonValue& value);

}  // namespace json_writer
