/*
 * Wires the suite link into the app at start-up. setUp stores the preferences, then makes the HTTP
 * client, the placements and the brand as children of the api. hookUpZuli registers a profile
 * reader and starts reading the link, whose tab ends up in zuliOpenTab().
 */
#include "link/zuli_hookup.h"

#include "api/api.h"
#include "data/session.h"
#include "link/apps/zuli_apps_page.h"
#include "link/brand/zuli_brand.h"
#include "link/zuli_http.h"
#include "link/zuli_open_tab.h"
#include "link/places/zuli_places.h"
#include "platform/preferences.h"

#include <QCoroTimer>
#include <QPointer>

namespace zuli_link {

QCoro::Task<ZuliLinkIn> initialZuliLink() { co_return ZuliLinkIn{}; }

}  // namespace zuli_link

namespace zuli_hookup {

namespace {

// Held as a QPointer, so prefs() gives null once the store has been destroyed.
QPointer<Preferences>& prefsSlot() {
  static QPointer<Preferences> prefs;
  return prefs;
}

QCoro::Task<> readLink() {
  // Handled in a later turn of the event loop, after the hook-up has returned.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  handleLink(co_await zuli_link::initialZuliLink());
}

// A GET over the suite client: the body of a 200 answer, else none.
ZuliGet suiteGet() {
  // The client is looked up at each call, so one set later is picked up. A missing client, no
  // answer and a 404 all give none alike.
  return [](QString path, int limitMs) -> QCoro::Task<std::optional<QByteArray>> {
    QPointer<ZuliHttp> http = zuli_http::current();
    if (!http)
      co_return std::nullopt;
    const std::optional<ZuliAnswer> answer = co_await http->get(path, limitMs);
    if (!answer || answer->status != 200)
      co_return std::nullopt;
    co_return answer->body;
  };
}

}  // namespace

void setUp(Api* api, Preferences* prefs, Clock* clock) {
  setPrefs(prefs);
  // Without an api the preferences are still stored, but no client, placements or brand are made.
  if (!api)
    return;
  zuli_http::setCurrent(new ZuliHttp(api->client(), api->baseUrl(), api->extraCa(), api));
  ZuliPlaces::install(new ZuliPlaces(prefs, clock, suiteGet(), api));
  ZuliBrand::install(new ZuliBrand(prefs, suiteGet(), api));
}

Preferences* prefs() { return prefsSlot(); }
void setPrefs(Preferences* prefs) { prefsSlot() = prefs; }

bool isLinkTab(const QString& key) {
  static const QStringList tabs{QStringLiteral("till"), QStringLiteral("today"), QStringLiteral("bills"),
                                QStringLiteral("stock"), QStringLiteral("me")};
  return tabs.contains(key);
}

// A link with values but no tab is not empty, yet its empty tab fails isLinkTab, so it is dropped.
void handleLink(const ZuliLinkIn& link) {
  if (link.isEmpty() || !isLinkTab(link.tab))
    return;
  zuliOpenTab().set(link.tab);
}

void hookUpZuli(Session* session) {
  QPointer<Session> s(session);
  zuli_apps_page::setZuliProfileOf([s]() -> QMap<QString, QString> {
    const QString name = s ? s->businessName() : QString();
    if (name.isEmpty())
      return {};
    return {{QStringLiteral("business"), name}};
  });
  auto reading = readLink();  // runs on by itself
}

}  // namespace zuli_hookup

QCoro::Task<std::optional<QString>> ZuliPush::start() { co_return std::nullopt; }
