#include "link/brand/zuli_brand.h"

#include "platform/preferences.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

QPointer<ZuliBrand> g_brand;

}  // namespace

ZuliBrand::ZuliBrand(Preferences* prefs, ZuliGet get, QObject* parent)
    : QObject(parent), prefs_(prefs), get_(std::move(get)) {}

ZuliBrand* ZuliBrand::instance() { return g_brand; }

void ZuliBrand::install(ZuliBrand* brand) { g_brand = brand; }

QString ZuliBrand::key(const QString& store) { return QStringLiteral("zuli.brand.") + store; }

QColor ZuliBrand::colour(const QString& text, const QColor& fallback) {
  return zuli_places::hex(text).value_or(fallback);
}

void ZuliBrand::setDesign(const QJsonObject& design) {
  design_ = design;
  Q_EMIT designChanged();
}

void ZuliBrand::load(QString store) {
  loaded_ = true;
  store_ = store;
  // A store without a stored design keeps the design shown until its answer arrives.
  if (prefs_)
    if (const auto stored = prefs_->getString(key(store)))
      if (const auto design = zuli_places::objectOf(stored->toUtf8()))
        setDesign(*design);
  refresh();
}

void ZuliBrand::ensure() {
  if (!loaded_)
    load(QStringLiteral("root"));
}

QCoro::Task<> ZuliBrand::refresh() {
  if (refreshing_ || !get_)
    co_return;
  refreshing_ = true;
  const QString store = store_;
  QPointer<ZuliBrand> self(this);
  const std::optional<QByteArray> body =
      co_await get_(QStringLiteral("/api/v1/design?store=") + zuli_places::queryComponent(store), 8000);
  if (!self)
    co_return;
  const auto answer = body ? zuli_places::objectOf(*body) : std::nullopt;
  if (answer && answer->value(QStringLiteral("ok")) == QJsonValue(true)) {
    // Another store loaded meanwhile: this answer is kept for its own store only.
    if (store == store_)
      setDesign(*answer);
    if (prefs_)
      co_await prefs_->set(key(store), QString::fromUtf8(QJsonDocument(*answer).toJson(QJsonDocument::Compact)));
    if (!self)
      co_return;
  }
  refreshing_ = false;
  // A load of another store during the request asks for that store now.
  if (store != store_)
    refresh();
}
