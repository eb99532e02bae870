/*
 * Turns a registry row into an update offer and keeps the count of offers for the badge.
 * zuliSelfUpdate refreshes the registry, passes the app's own row through zuliOffer and drops
 * builds already marked as failed. A field of the wrong kind refuses the whole offer instead of
 * being ignored.
 */
#include "link/update/zuli_update_offer.h"

#include "link/zuli_build.h"
#include "link/zuli_hookup.h"
#include "link/apps/zuli_registry.h"
#include "link/update/zuli_update_run.h"
#include "platform/preferences.h"
#include "base/json_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

namespace zuli_update {

void UpdateCount::set(int value) {
  if (value_ == value)
    return;
  // Stored before the signal, so a slot that calls value() sees the new number.
  value_ = value;
  Q_EMIT changed(value_);
}

UpdateCount& zuliUpdateCount() {
  static UpdateCount count;
  return count;
}

// The two outcomes must be kept apart: 0 stands for a field that is missing or null, while an
// empty result means a value that is no whole number.
std::optional<qint64> wholeOr0(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull())
    return 0;
  return json_text::whole(v);
}

std::optional<ZuliUpdate> zuliOffer(const ZuliApp& app, qint64 build, const QStringList& abis, bool android,
                                    bool install) {
  Q_UNUSED(abis)
  if (android || !app.windows)
    return std::nullopt;
  const QJsonObject& windows = *app.windows;
  const auto offered = wholeOr0(windows, "build");
  const auto size = wholeOr0(windows, "size");
  // The build must be strictly newer: at build 420 an offer of 420 is refused and 421 passes. A
  // size of 0 passes as unknown.
  if (!offered || !size || *offered <= build || *size < 0)
    return std::nullopt;
  const QJsonValue zip = windows.value(QLatin1String("zip"));
  if (!zip.isString() || zip.toString().isEmpty())
    return std::nullopt;
  // Only a verified TLS address: a package that anyone on the way could swap is never offered.
  const QUrl url(zip.toString(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    return std::nullopt;
  QString digest;
  const QJsonValue sha = windows.value(QLatin1String("sha256"));
  if (!sha.isUndefined() && !sha.isNull()) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!sha.isString() || !hex.match(sha.toString()).hasMatch())
      return std::nullopt;
    // Lower case is needed because download() compares this text with the lower-case hex of the
    // file's digest.
    digest = sha.toString().toLower();
  }
  return ZuliUpdate{app, *offered, *size, zip.toString(), install, digest};
}

QCoro::Task<std::optional<ZuliUpdate>> zuliSelfUpdate(bool force) {
  co_await zuli_registry::ensureZuliRegistry();
  co_await zuli_registry::refreshZuliRegistry(force);
  const auto row = zuli_apps::zuliAppById(QStringLiteral("business"));
  if (!row)
    co_return std::nullopt;
  auto offer = zuliOffer(*row, zuliBuild, {}, false);
  // A build whose install failed here is offered again only once a newer one comes.
  Preferences* prefs = zuli_hookup::prefs();
  // With 420 marked as failed, 420 and older are held back and 421 is offered. Without preferences
  // nothing is held back.
  if (offer && prefs && offer->build <= prefs->getInt(QLatin1String(kFailedKey)).value_or(0))
    co_return std::nullopt;
  co_return offer;
}

QCoro::Task<QList<ZuliUpdate>> zuliOtherUpdates() { co_return QList<ZuliUpdate>{}; }

// A build counts minutes from the start of 2026 in UTC, and India is 330 minutes ahead. Build 1109
// falls at 23:59 on 01-01-2026 there, and build 1110 gives 02-01-2026.
QString zuliBuildDate(qint64 build) {
  const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
  // A build from the registry is checked before any arithmetic: only builds whose
  // India-time date has a four-digit year have a date.
  static const qint64 last = start.secsTo(QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc())) / 60 - 331;
  // The limit takes off 331, the 330 minutes of offset and one more, so the last build accepted
  // falls at 23:59 on 31-12-9999. Testing first also keeps the multiplication below from
  // overflowing.
  if (build < 0 || build > last)
    return QString();
  return start.addSecs((build + 330) * 60).toString(QStringLiteral("dd-MM-yyyy"));
}

}  // namespace zuli_update
