#pragma once

#include "api/api.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// What a screen shows after asking the backend for something: the answer, or the
// text to show instead.
struct Fetched {
  std::optional<QJsonObject> answer;
  QString failure;
};

namespace fetched {

// A GET whose failure is told in words: the backend's own message (translated) when
// it refused, else `offline` (no backend, no answer, an unreadable answer).
QCoro::Task<Fetched> get(Api* api, QString path, Query query, QString offline);

}  // namespace fetched
