#include "base/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringDecoder>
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

QString of(const QJsonValue& value, const QString& missing) {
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
  default: return missing;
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
  // The reader keeps integer text as a 64-bit integer; beyond 2^53 a double would round it.
  if (value.isDouble()) {
    if (const QVariant v = value.toVariant(); v.typeId() == QMetaType::LongLong)
      return v.toLongLong();
  }
  const std::optional<double> number = finite(value);
  if (!number)
    return std::nullopt;
  const double cut = std::trunc(*number);
  // 2^63 itself is out of range; every double below it converts exactly.
  if (cut < -9223372036854775808.0 || cut >= 9223372036854775808.0)
    return std::nullopt;
  return qint64(cut);
}

QString idText(const QJsonValue& value) {
  if (value.isString())
    return idFromText(value.toString()) ? value.toString() : QString();
  const std::optional<qint64> id = whole(value);
  return id && *id >= 0 ? QString::number(*id) : QString();
}

std::optional<qint64> idFromText(const QString& text) {
  bool ok = false;
  const qint64 id = text.toLongLong(&ok);
  if (!ok || id < 0 || QString::number(id) != text)
    return std::nullopt;
  return id;
}

std::optional<QString> utf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError())
    return std::nullopt;
  return text;
}

std::optional<QJsonObject> objectOf(const QByteArray& bytes) {
  const std::optional<QString> text = utf8(bytes);
  if (!text)
    return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject())
    return std::nullopt;
  return doc.object();
}

std::optional<QList<QJsonObject>> objectList(const QJsonValue& value) {
  if (!value.isArray())
    return std::nullopt;
  const QJsonArray array = value.toArray();
  QList<QJsonObject> out;
  out.reserve(array.size());
  for (const QJsonValue& entry : array) {
    if (!entry.isObject())
      return std::nullopt;
    out.append(entry.toObject());
  }
  return out;
}

QList<QJsonObject> objectEntries(const QJsonValue& value) {
  QList<QJsonObject> out;
  if (!value.isArray())
    return out;
  const QJsonArray array = value.toArray();
  out.reserve(array.size());
  for (const QJsonValue& entry : array)
    if (entry.isObject())
      out.append(entry.toObject());
  return out;
}

}  // namespace json_text
