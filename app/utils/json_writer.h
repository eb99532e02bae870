#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Compact JSON text with the keys in the order they are added. QJsonObject sorts
// its keys; the sale JSON, the caches and the bill queue need a fixed order.
// Scalars are written exactly as QJsonDocument::Compact writes them; nested
// QJsonObject/QJsonArray values are written by QJsonDocument (keys sorted).

class OrderedJsonArray;

class OrderedJsonObject {
public:
  OrderedJsonObject() = default;

  // Continues an existing object text (e.g. a stored sale) so keys can be appended;
  // none when the text is not one JSON object.
  static std::optional<OrderedJsonObject> fromJson(const QByteArray& objectText);

  // A number that is not finite is written as null, as QJsonDocument does.
  OrderedJsonObject& add(QLatin1String key, const QJsonValue& value);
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
QByteArray value(const QJsonValue& value);

}  // namespace json_writer
