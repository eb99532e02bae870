#include "platform/preferences.h"

std::optional<QString> Preferences::getString(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() != QMetaType::QString)
    return std::nullopt;
  return v.toString();
}

std::optional<qint64> Preferences::getInt(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() != QMetaType::LongLong)
    return std::nullopt;
  return v.toLongLong();
}

std::optional<bool> Preferences::getBool(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() != QMetaType::Bool)
    return std::nullopt;
  return v.toBool();
}
