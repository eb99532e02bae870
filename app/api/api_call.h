#pragma once

#include "api/api.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

class OrderedJsonObject;

// What a request to the backend came to, as a value: the caller decides after the
// request and never awaits inside a catch block.
struct ApiResult {
  enum class Kind {
    answer,     // a JSON answer below 400
    refused,    // the backend answered 400 or more
    noAnswer,   // no backend, no connection, a dropped or stalled transfer, a path refused before sending
    badAnswer,  // an answer that says nothing about the request (a redirect, a body that is no JSON object)
  };
  Kind kind = Kind::noAnswer;
  QJsonObject answer;            // the decoded answer
  int status = 0;                // of a refusal
  QString message;               // of a refusal, as the backend sent it (untranslated)
  std::optional<QString> code;   // of a refusal, when the backend named one

  bool ok() const { return kind == Kind::answer; }
  bool refused() const { return kind == Kind::refused; }
  // What the user reads when the request failed: the backend's message translated
  // when it refused, else the offline text (the app's own, or the screen's).
  QString failureText() const;
  QString failureText(const QString& offline) const;
};

// The one way screens and controllers call the backend.
namespace api_call {

// The app's text for a backend that could not be reached (untranslated, and translated).
extern const char kOffline[];
QString offlineText();

// A null `api` gives no answer. An unanswered POST is never re-sent here: whoever
// sent it decides whether it goes out again, unchanged.
QCoro::Task<ApiResult> get(Api* api, QString path, Query query = {});
// Only a 2xx answer holding a JSON object counts; anything else below 400 is a bad answer.
QCoro::Task<ApiResult> getObject(Api* api, QString path, Query query = {});
QCoro::Task<ApiResult> post(Api* api, QString path, QJsonObject body);
// The same with the body's keys sent in the order they were added.
QCoro::Task<ApiResult> post(Api* api, QString path, OrderedJsonObject body);

}  // namespace api_call
