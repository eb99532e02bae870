/*
 * Feeds the suite page from one set of members: coroutines fetch the profile, installed apps and
 * offers, and redraw() rebuilds the three row lists from what they stored. start() runs load()
 * once, load() ends in checkUpdates(), and a resumed app or the user can repeat the check.
 * checking_ and connecting_ are raised before the first wait and lowered after the last, so a page
 * never runs two checks or two shares at once. After a wait, members are touched only when the
 * QPointer shows that the page still exists.
 */
#include "link/apps/zuli_apps_page_state.h"

#include "i18n/i18n.h"
#include "link/apps/zuli_app_links.h"
#include "link/apps/zuli_apps_page.h"
#include "link/zuli_link_text.h"
#include "link/apps/zuli_profile.h"
#include "link/apps/zuli_registry.h"
#include "platform/app_lifecycle.h"
#include "platform/platform.h"
#include "platform/running_app.h"
#include "ui/snack_bar.h"

namespace {

const QString kSelf = QStringLiteral("business");

AppLifecycle* appLifecycle() {
  const Platform* platform = running_app::platform();
  return platform ? platform->lifecycle : nullptr;
}

QVariantMap updateRow(const std::optional<ZuliApp>& app, const QString& key, const QString& title,
                      const std::optional<ZuliUpdate>& offer) {
  using zuli_link_text::rt;
  return {{QStringLiteral("key"), key},
          {QStringLiteral("emoji"), app ? app->emoji : QString()},
          {QStringLiteral("title"), title},
          {QStringLiteral("offer"), offer.has_value()},
          {QStringLiteral("detail"), offer ? rt("Released") + QLatin1Char(' ') + zuli_update::zuliBuildDate(offer->build)
                                           : rt("Up to date")}};
}

}  // namespace

ZuliAppsPageState::ZuliAppsPageState(QObject* parent) : ZuliAppsPageState(appLifecycle(), parent) {}

ZuliAppsPageState::ZuliAppsPageState(AppLifecycle* lifecycle, QObject* parent)
    : QObject(parent),
      chips_({"key", "text"}),
      updates_({"key", "emoji", "title", "offer", "detail"}),
      apps_({"key", "kind", "emoji", "title", "text", "count"}) {
  place_.setShown(true);
  i18n::retranslates(this, &ZuliAppsPageState::redraw);
  connect(&zuli_registry::zuliRegistryVersion(), &zuli_registry::RegistryVersion::changed, this,
          &ZuliAppsPageState::redraw);
  if (lifecycle)
    connect(lifecycle, &AppLifecycle::resumed, this, &ZuliAppsPageState::resumed);
}

// Rebuilds the lists from scratch and needs no argument, so language changes, registry changes and
// finished requests can all end here.
void ZuliAppsPageState::redraw() {
  using zuli_link_text::rt;
  QList<QVariantMap> chips;
  for (const QString& key : zuli_link::profileKeys()) {
    const QString value = profile_.value(key);
    if (!value.isEmpty())
      chips << QVariantMap{{QStringLiteral("key"), key},
                           {QStringLiteral("text"), zuli_link_text::zuliFieldName(key) + QStringLiteral(": ") + value}};
  }
  chips_.setRows(chips);

  // The row for this app comes first, with or without an offer; another app gets a row only for an
  // offer whose install is not set.
  QList<QVariantMap> updates{updateRow(zuli_apps::zuliAppById(kSelf), kSelf, rt("This app"), selfUpdate_)};
  for (const ZuliUpdate& offer : others_)
    if (!offer.install)
      updates << updateRow(offer.app, offer.app.id, offer.app.name, offer);
  updates_.setRows(updates);

  // This app is taken out before grouping, so section counts cover the others only and a section
  // holding just this app disappears.
  QList<ZuliApp> others;
  for (const ZuliApp& app : zuli_apps::appsInUse())
    if (app.id != kSelf)
      others << app;
  QList<QVariantMap> apps;
  for (const auto& [section, members] : zuli_apps::zuliBySection(others)) {
    apps << QVariantMap{{QStringLiteral("key"), QStringLiteral("section-") + section.id},
                        {QStringLiteral("kind"), QStringLiteral("section")},
                        {QStringLiteral("emoji"), section.emoji},
                        {QStringLiteral("title"), rt(section.title)},
                        {QStringLiteral("text"), rt(section.description)},
                        {QStringLiteral("count"), int(members.size())}};
    for (const ZuliApp& app : members)
      apps << QVariantMap{{QStringLiteral("key"), app.id},
                          {QStringLiteral("kind"), QStringLiteral("app")},
                          {QStringLiteral("emoji"), app.emoji},
                          {QStringLiteral("title"), app.name},
                          {QStringLiteral("text"), zuli_link_text::zuliAbout(app)},
                          {QStringLiteral("count"), 0}};
  }
  apps_.setRows(apps);
  Q_EMIT changed();
}

QCoro::Task<> ZuliAppsPageState::load() {
  QPointer<ZuliAppsPageState> self(this);
  const QSet<QString> installed = co_await zuli_link::installedZuliApps();
  const QMap<QString, QString> stored = co_await zuli_link::loadZuliProfile();
  if (!self)
    co_return;
  installed_ = installed;
  profile_ = stored;
  // What this app knows itself goes over the file's values; a blank one does not.
  const QMap<QString, QString> own = zuli_apps_page::zuliProfileOf();
  for (auto it = own.begin(); it != own.end(); ++it)
    if (!it.value().trimmed().isEmpty())
      profile_.insert(it.key(), it.value());
  // Drawn before the update check, so the profile and the apps do not wait for its requests. If a
  // check is already running, the call below returns at once.
  redraw();
  co_await checkUpdates();
}

QCoro::Task<> ZuliAppsPageState::checkUpdates() {
  if (checking_)
    co_return;
  QPointer<ZuliAppsPageState> self(this);
  // Raised before the first wait: a second call arriving meanwhile returns above instead of
  // starting a parallel check.
  checking_ = true;
  redraw();
  const std::optional<ZuliUpdate> offer = co_await zuli_update::zuliSelfUpdate(true);
  const QList<ZuliUpdate> others = co_await zuli_update::zuliOtherUpdates();
  const QSet<QString> installed = co_await zuli_link::installedZuliApps();
  if (!self)
    co_return;
  // Counts the offers that have a row on the card: one for this app and two for others, one of
  // them with install set, give 1 + 1 = 2.
  int count = offer ? 1 : 0;
  for (const ZuliUpdate& other : others)
    if (!other.install)
      ++count;
  zuli_update::zuliUpdateCount().set(count);
  selfUpdate_ = offer;
  others_ = others;
  installed_ = installed;
  checking_ = false;
  redraw();
}

QCoro::Task<QString> ZuliAppsPageState::connectApps() {
  using zuli_link_text::rt;
  // The chips stand for a profile with content, so nothing is shared before load() has drawn one.
  if (connecting_ || chips_.count() == 0)
    co_return QString();
  QPointer<ZuliAppsPageState> self(this);
  connecting_ = true;
  redraw();
  const QMap<QString, QString> profile = profile_;
  const int others = co_await zuli_link::shareZuliProfile(profile);
  if (!self)
    co_return QString();
  connecting_ = false;
  redraw();
  const QString text = others < 1 ? rt("No other TALVEX app to connect yet.")
                                  : rt("Connected — your other TALVEX apps now have these details.");
  snack::show(text);
  co_return text;
}

QCoro::Task<bool> ZuliAppsPageState::openApp(QString id) {
  QPointer<ZuliAppsPageState> self(this);
  const std::optional<ZuliApp> app = zuli_apps::zuliAppById(id);
  bool opened = false;
  if (app)
    opened = co_await zuli_link::openZuliApp(*app);
  // An unknown id and a failed opening end in the same message; once the page is gone the result
  // is still returned, but silently.
  if (!opened && self)
    snack::show(zuli_link_text::rt("Could not open it."));
  co_return opened;
}

void ZuliAppsPageState::start() {
  if (started_)
    return;
  started_ = true;
  auto run = load();  // runs on by itself
}

void ZuliAppsPageState::checkAgain() { auto run = checkUpdates(); }

void ZuliAppsPageState::share() { auto run = connectApps(); }

// This app's own offer is tried first, then the first match in others_; an id without an offer
// does nothing.
void ZuliAppsPageState::update(const QString& id) {
  std::optional<ZuliUpdate> offer;
  if (id == kSelf)
    offer = selfUpdate_;
  for (const ZuliUpdate& other : others_)
    if (!offer && other.app.id == id)
      offer = other;
  if (offer) {
    // The place goes along as a QPointer, because the run is not awaited and can outlast the page
    // that owns it.
    auto run = zuli_update::runZuliUpdate(QPointer<ZuliUpdatePlace>(&place_), *offer);  // runs on by itself
  }
}

void ZuliAppsPageState::open(const QString& id) { auto run = openApp(id); }

void ZuliAppsPageState::resumed() {
  // A resume before start() is ignored, since load() makes the first check itself.
  if (started_ && !checking_) {
    auto run = checkUpdates();  // runs on by itself
  }
}
