#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Reading the customer return's lookup and quote, shared by the screen's flow and its rows.
namespace customer_return {

inline const QString kGood = QStringLiteral("good");
inline const QString kDamaged = QStringLiteral("damaged");
inline const QString kOther = QStringLiteral("other");

// The value under `key`, undefined while there is no object.
inline QJsonValue field(const std::optional<QJsonObject>& object, const char* key) {
  return object ? object->value(QLatin1String(key)) : QJsonValue();
}

}  // namespace customer_return
