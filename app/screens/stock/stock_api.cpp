#include "stock_api.h"

#include <QJsonArray>

namespace stock_api {

std::optional<QList<QJsonObject>> objects(const QJsonValue& value) {
  if (!value.isArray())
    return std::nullopt;
  QList<QJsonObject> out;
  const QJsonArray list = value.toArray();
  out.reserve(list.size());
  for (const QJsonValue& entry : list) {
    if (!entry.isObject())
      return std::nullopt;
    out.append(entry.toObject());
  }
  return out;
}

}  // namespace stock_api
