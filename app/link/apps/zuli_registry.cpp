/*
 * Keeps the list of suite apps current: the stored copy is applied once per run, then a fetch
 * brings a newer one, and both pass through apply(), which checks the text before it replaces the
 * list in use. Progress and results live in the current ZuliRun, where simultaneous callers find
 * the load or fetch to wait for.
 */
#include "link/apps/zuli_registry.h"

#include "link/apps/zuli_apps.h"
#include "link/zuli_content.h"
#include "link/zuli_hookup.h"
#include "link/zuli_http.h"
#include "link/zuli_run.h"
#include "link/zuli_shared.h"
#include "platform/preferences.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

namespace zuli_registry {

namespace {

const QString kStored = QStringLiteral("zuli.registry");
constexpr int kLimitMs = 20000;

using State = ZuliRun::Registry;

State& state() { return ZuliRun::current().registry; }

QCoro::Task<> loadCached(std::shared_ptr<ZuliShared<bool>> loading) {
  if (Preferences* prefs = zuli_hookup::prefs())
    if (const auto text = prefs->getString(kStored))
      apply(*text);  // a stored copy that does not apply is ignored
  // Set even when nothing was stored. Callers are released before the two downloads start, so they
  // wait for the stored copy and not for the network.
  state().loaded = true;
  loading->finish(true);
  auto refreshing = refreshZuliRegistry();              // runs on by itself
  auto downloading = zuli_content::refreshZuliContent();  // runs on by itself
  co_return;
}

QCoro::Task<bool> fetch() {
  ZuliHttp* http = zuli_http::current();
  if (!http)
    co_return false;
  // The minute in the query changes the URL once a minute: 125 s and 179 s both give 2, while 180
  // s gives 3, so a cached answer is not reused for longer.
  const qint64 minutes = QDateTime::currentSecsSinceEpoch() / 60;
  const auto answer = co_await http->get(QStringLiteral("/static/zuli-apps.json?t=") + QString::number(minutes), kLimitMs);
  if (!answer || answer->status != 200)
    co_return false;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(answer->body);
  if (utf8.hasError() || !apply(text))
    co_return false;
  // The new list is already in use here; without a store, or when storing fails, the result is
  // still false.
  Preferences* prefs = zuli_hookup::prefs();
  co_return prefs && co_await prefs->set(kStored, text);
}

}  // namespace

void RegistryVersion::raise() {
  ++value_;
  Q_EMIT changed(value_);
}

RegistryVersion& zuliRegistryVersion() {
  static RegistryVersion version;
  return version;
}

bool apply(const QString& text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return false;
  const QJsonValue apps = doc.object().value(QLatin1String("apps"));
  if (!apps.isArray())
    return false;
  QList<ZuliApp> rows;
  for (const QJsonValue& item : apps.toArray()) {
    if (!item.isObject())
      return false;
    auto app = ZuliApp::fromJson(item.toObject());
    if (!app)
      return false;
    rows.append(*app);
  }
  // Checked before this app's row is added: a single foreign app is rejected, although the
  // addition would make two rows.
  if (rows.size() < 2)
    return false;
  const bool hasSelf = std::any_of(rows.cbegin(), rows.cend(), [](const ZuliApp& a) { return a.id == QLatin1String("business"); });
  if (!hasSelf)
    for (const ZuliApp& builtIn : zuli_apps::builtInApps())
      if (builtIn.id == QLatin1String("business")) {
        rows.append(builtIn);
        break;
      }
  // The list must be replaced before the version is raised, because the apps page reads it while
  // handling the signal.
  zuli_apps::setZuliApps(rows);
  zuliRegistryVersion().raise();
  return true;
}

QCoro::Task<> ensureZuliRegistry() {
  State& s = state();
  if (s.loaded)
    co_return;
  if (!s.loading) {
    s.loading = std::make_shared<ZuliShared<bool>>();
    auto run = loadCached(s.loading);  // runs on by itself
  }
  co_await zuliWait(s.loading);
}

QCoro::Task<bool> refreshZuliRegistry(bool force) {
  State& s = state();
  // A remembered failure is returned as well, so only a forced call tries again within the run.
  if (!force && s.lastResult)
    co_return *s.lastResult;
  if (!force && s.currentFetch)
    co_return co_await zuliWait(s.currentFetch);
  auto current = std::make_shared<ZuliShared<bool>>();
  // Set before the wait, so an unforced call arriving during the run's first fetch joins it; a
  // forced one starts its own and takes its place here.
  s.currentFetch = current;
  const bool ok = co_await fetch();
  state().lastResult = ok;
  current->finish(ok);
  co_return ok;
}

}  // namespace zuli_registry
