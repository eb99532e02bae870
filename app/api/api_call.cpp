/*
 * Turns the outcome of a backend request into an ApiResult value instead of an exception. Each
 * call wraps its request in a lambda and hands it to settle(), which awaits it and sorts what it
 * throws into a kind. The caller then reads the answer, or asks failureText() for the words to
 * show.
 */
#include "api/api_call.h"

#include "i18n/i18n.h"
#include "base/json_writer.h"

QString ApiResult::failureText() const { return failureText(api_call::offlineText()); }

// A bad answer reads as the offline text too, since only a refusal carries a message.
QString ApiResult::failureText(const QString& offline) const { return refused() ? i18n::t(message) : offline; }

namespace api_call {

const char kOffline[] = QT_TR_NOOP("Could not reach TALVEX — check your internet connection.");

QString offlineText() { return i18n::t(kOffline); }

namespace {

// Runs the request `request` starts and tells its outcome; whatever else fails on the
// way (a path refused before sending, a dropped transfer) counts as no answer.
template <typename Request>
QCoro::Task<ApiResult> settle(Api* api, Request request) {
  ApiResult result;
  if (!api)
    co_return result;
  try {
    result.answer = co_await request();
    result.kind = ApiResult::Kind::answer;
  } catch (const ApiException& e) {
    result.kind = ApiResult::Kind::refused;
    result.status = e.status;
    result.message = e.message;
    result.code = e.code;
  } catch (const BadAnswer&) {
    // Needs its own handler: it derives from NoAnswer, which the catch-all below takes together
    // with BadPath.
    result.kind = ApiResult::Kind::badAnswer;
  } catch (...) {
    result.kind = ApiResult::Kind::noAnswer;
  }
  co_return result;
}

}  // namespace

QCoro::Task<ApiResult> get(Api* api, QString path, Query query) {
  // settle() takes the lambda by value, so its coroutine frame keeps the captured path and query
  // until the request ends.
  return settle(api, [api, path, query] { return api->get(path, query); });
}

QCoro::Task<ApiResult> getObject(Api* api, QString path, Query query) {
  return settle(api, [api, path, query] { return api->getObject(path, query); });
}

QCoro::Task<ApiResult> post(Api* api, QString path, QJsonObject body) {
  return settle(api, [api, path, body] { return api->postJson(path, body); });
}

QCoro::Task<ApiResult> post(Api* api, QString path, OrderedJsonObject body) {
  return settle(api, [api, path, body] { return api->postJson(path, body); });
}

}  // namespace api_call
