/*
 * Counts the apps of the list in use as installed and opens their web pages through the current
 * UrlOpener.
 */
#include "link/apps/zuli_app_links.h"

#include "link/apps/zuli_registry.h"
#include "platform/url_opener.h"

#include <QUrlQuery>

namespace zuli_link {

QCoro::Task<QSet<QString>> installedZuliApps() {
  // The stored registry first: on a fresh run the built-in table is not the answer.
  co_await zuli_registry::ensureZuliRegistry();
  QSet<QString> ids;
  for (const ZuliApp& app : zuli_apps::appsInUse())
    ids.insert(app.id);
  co_return ids;
}

QUrl zuliAppUrl(const ZuliApp& app) {
  QUrl url(app.webUrl());
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("do"), QStringLiteral("home"));
  query.addQueryItem(QStringLiteral("from"), QStringLiteral("business"));
  url.setQuery(query);
  return url;
}

QCoro::Task<bool> openZuliApp(ZuliApp app) {
  const QUrl url = zuliAppUrl(app);
  UrlOpener* opener = url_opener::current();
  if (!opener || !url.isValid())
    co_return false;
  // An exception from the opener becomes false here, so callers need no handler.
  try {
    co_return co_await opener->openExternal(url);
  } catch (...) {
    co_return false;
  }
}

}  // namespace zuli_link
