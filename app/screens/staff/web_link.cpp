#include "screens/staff/web_link.h"

#include "api/api_call.h"
#include "api/path_segment.h"
#include "business_app.h"
#include "i18n/i18n.h"
#include "platform/url_opener.h"
#include "ui/snack_bar.h"

namespace web_link {

namespace {

QJsonObject bodyFor(const QString& path) {
  QJsonObject body;
  body.insert(QStringLiteral("to"), path);
  return body;
}

}  // namespace

namespace {

std::optional<QUrl> webUrl(const QUrl& url, bool plainHttpToo) {
  // Only web pages: a link from the backend is never meant to start another program.
  const QString scheme = url.scheme().toLower();
  const bool web = scheme == QLatin1String("https") || (plainHttpToo && scheme == QLatin1String("http"));
  if (!url.isValid() || url.host().isEmpty() || !web)
    return std::nullopt;
  return url;
}

}  // namespace

std::optional<QUrl> webPage(const QJsonValue& value, bool plainHttpToo) {
  if (!value.isString())
    return std::nullopt;
  return webUrl(QUrl(value.toString(), QUrl::StrictMode), plainHttpToo);
}

std::optional<QUrl> mapPage(const QJsonValue& value) {
  if (!value.isString())
    return std::nullopt;
  return webUrl(QUrl(value.toString().trimmed(), QUrl::TolerantMode), true);
}

std::optional<QUrl> linkOf(const QJsonObject& answer) {
  // The link signs the user in: never over plain http.
  return webPage(answer.value(QLatin1String("url")), false);
}

QCoro::Task<> open(QString path) {
  auto* app = BusinessApp::instance();
  co_await open(app ? app->api() : nullptr, url_opener::current(), path);
}

QCoro::Task<> open(Api* api, UrlOpener* opener, QString path) {
  // The path travels in the body, but the website folds "." and ".." all the same.
  if (!api || !opener || !path_segment::isWhole(path)) {
    snack::show(api_call::offlineText());
    co_return;
  }
  const ApiResult got = co_await api_call::post(api, QString::fromLatin1(kPath), bodyFor(path));
  const std::optional<QUrl> link = got.ok() ? linkOf(got.answer) : std::nullopt;
  if (!link) {
    snack::show(got.failureText());
    co_return;
  }
  bool opened = true;  // a plain "not opened" shows nothing
  try {
    co_await opener->openExternal(*link);
  } catch (...) {
    opened = false;  // no way to open links at all
  }
  if (!opened)
    snack::show(api_call::offlineText());
}

}  // namespace web_link
