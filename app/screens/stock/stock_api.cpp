/*
 * Sends the stock screens' requests and turns each outcome into a Result, so that no exception of
 * a request reaches the screen. An ApiException becomes a refusal with its status and message; a
 * null api or any other exception ends as noAnswer. failureText() later makes the text to show
 * from such a Result.
 */
#include "stock_api.h"

#include "i18n/i18n.h"

#include <QJsonArray>

namespace stock_api {

namespace {

Result refusal(const ApiException& e) {
  Result r;
  r.kind = Result::Kind::refused;
  r.status = e.status;
  r.message = e.message;
  return r;
}

}  // namespace

QCoro::Task<Result> get(Api* api, QString path, Query query) {
  Result result;
  if (!api)
    co_return result;
  try {
    result.answer = co_await api->get(path, query);
    result.kind = Result::Kind::answer;
  } catch (const ApiException& e) {
    // Replaces the whole Result, so kind, status and message always belong together.
    result = refusal(e);
  } catch (...) {
    result.kind = Result::Kind::noAnswer;
  }
  co_return result;
}

QCoro::Task<Result> post(Api* api, QString path, QJsonObject body) {
  Result result;
  if (!api)
    co_return result;
  try {
    result.answer = co_await api->postJson(path, body);
    result.kind = Result::Kind::answer;
  } catch (const ApiException& e) {
    result = refusal(e);
  } catch (...) {
    result.kind = Result::Kind::noAnswer;
  }
  co_return result;
}

QCoro::Task<Result> post(Api* api, QString path, OrderedJsonObject body) {
  Result result;
  if (!api)
    co_return result;
  try {
    result.answer = co_await api->postJson(path, body);
    result.kind = Result::Kind::answer;
  } catch (const ApiException& e) {
    result = refusal(e);
  } catch (...) {
    result.kind = Result::Kind::noAnswer;
  }
  co_return result;
}


QString noInternet() { return i18n::t("Could not reach TALVEX — check your internet connection."); }

// Meant for a result that is not ok(): every kind except a refusal gives the offline text.
QString failureText(const Result& result) {
  return result.refused() ? i18n::t(result.message) : noInternet();
}

}  // namespace stock_api
