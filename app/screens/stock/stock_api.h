#pragma once

#include "api/api.h"
#include "base/json_writer.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The stock screens' way to the backend: a request's outcome as a value, so a
// screen decides after the request and never awaits inside a catch block.
namespace stock_api {

struct Result {
  enum class Kind { answer, refused, noAnswer };
  Kind kind = Kind::noAnswer;
  QJsonObject answer;  // the decoded answer
  int status = 0;      // of a refusal
  QString message;     // of a refusal, untranslated

  bool ok() const { return kind == Kind::answer; }
  bool refused() const { return kind == Kind::refused; }
};

// A null `api` gives no answer.
QCoro::Task<Result> get(Api* api, QString path, Query query = {});
QCoro::Task<Result> post(Api* api, QString path, QJsonObject body);
// The same with the body's keys sent in the order they were added.
QCoro::Task<Result> post(Api* api, QString path, OrderedJsonObject body);

// A JSON value as a list of objects; none when it is not a list or any element is no object.
std::optional<QList<QJsonObject>> objects(const QJsonValue& value);

// The text of a failed load or action: the backend's message translated, else the
// fixed offline text.
QString failureText(const Result& result);
QString noInternet();

// Colours of meaning (0xAARRGGBB).
constexpr quint32 kRed = 0xFFFF4D6D;
constexpr quint32 kAmber = 0xFFFFB23F;
constexpr quint32 kGreen = 0xFF2BF0A0;
constexpr quint32 kOrange = 0xFFFB923C;
constexpr quint32 kBlue = 0xFF38BDF8;

}  // namespace stock_api
