/*
 * Awaits one GET and folds its exceptions into a value: `answer` is set only on success, `failure`
 * only otherwise.
 */
#include "api/fetched.h"

#include "api/api_exception.h"
#include "i18n/i18n.h"

namespace fetched {

QCoro::Task<Fetched> get(Api* api, QString path, Query query, QString offline) {
  Fetched out;
  if (!api) {
    out.failure = offline;
    co_return out;
  }
  try {
    out.answer = co_await api->get(path, query);
  } catch (const ApiException& e) {
    out.failure = i18n::t(e.message);
  } catch (...) {
    out.failure = offline;
  }
  co_return out;
}

}  // namespace fetched
