/*
 * Turns a design object into the measures and colours of the name plate, and paints its two-colour
 * stripe. look() depends on its arguments alone: design, scale and text go in and a complete Look
 * comes out, with fallbacks and limits for values a design may leave out or overdo.
 * ZuliNamePlateLook computes it anew whenever the brand's design, the scale or the text changes.
 */
#include "link/brand/zuli_name_plate.h"

#include "link/brand/zuli_brand.h"
#include "theme/hud.h"
#include "base/json_text.h"

#include <QJsonValue>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zuli_name_plate {

// Rounds down to a whole hundred from 100 to 900: 650 gives 600, 50 gives 100 and 1200 gives 900.
// The clamp comes before the cast, so a huge number cannot overflow int.
int weight(double designWeight) {
  const double whole = std::trunc(designWeight);
  const double hundreds = std::trunc(whole / 100);
  return int(std::clamp(hundreds, 1.0, 9.0)) * 100;
}

double split(double percent) { return std::clamp(percent / 100, 0.0, 1.0); }

namespace {

double number(const QJsonObject& o, const char* key, double fallback) {
  return json_text::finite(o.value(QLatin1String(key))).value_or(fallback);
}

// Only false switches a part off.
bool flag(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)) != QJsonValue(false); }

QColor colour(const QJsonObject& o, const char* key, QRgb fallback) {
  return ZuliBrand::colour(o.value(QLatin1String(key)).toString(), QColor::fromRgba(fallback));
}

}  // namespace

Look look(const std::optional<QJsonObject>& design, double s, const QString& text) {
  Look l;
  // The design's own text wins over the caller's unless it is empty, even when the plate itself is
  // switched off.
  const QJsonValue own = design ? design->value(QStringLiteral("text")) : QJsonValue();
  l.name = own.isString() && !own.toString().isEmpty() ? own.toString() : text;
  const QJsonValue plate = design ? design->value(QStringLiteral("plate")) : QJsonValue();
  if (!design || !plate.isObject() || design->value(QStringLiteral("on")) == QJsonValue(false)) {
    l.plain = true;
    l.fontSize = 18 * s;
    l.weight = 800;
    return l;
  }
  const QJsonObject p = plate.toObject();
  l.plain = false;
  // A multiple of 16 before scaling: the default gives 1.25 * 16 = 20 at scale 1. Zero or a
  // negative number takes the default too.
  double size = number(p, "size", 1.25);
  if (!(size > 0))
    size = 1.25;
  // A stored design repeats at every start: a huge size would cost every first frame.
  l.fontSize = std::min(size, kMaxSize) * 16 * s;
  l.weight = weight(number(p, "weight", 900));
  l.padLeft = l.padRight = 12 * s;
  l.padTop = 4 * s;
  l.padBottom = 9 * s;
  l.radius = std::clamp(number(p, "radius", 7), 0.0, kMaxRadius) * s;
  l.stripe = flag(p, "stripe");
  l.split = split(number(p, "split", 56));
  l.emboss = flag(p, "emboss");
  l.shadow = flag(p, "shadow");
  const QString font = p.value(QStringLiteral("font")).toString();
  l.serif = font == QLatin1String("serif") || font == QLatin1String("slab");
  l.bg1 = colour(p, "bg1", 0xFFF2141F);
  l.bg2 = colour(p, "bg2", 0xFFD50C17);
  l.color = colour(p, "color", 0xFFFFFFFF);
  l.stripe1 = colour(p, "stripe1", 0xFFFACC15);
  l.stripe2 = colour(p, "stripe2", 0xFF22C55E);
  l.stripeInset = 4 * s;
  l.stripeBelow = 6 * s;
  l.stripeHeight = 4 * s;
  return l;
}

}  // namespace zuli_name_plate

ZuliNamePlateLook::ZuliNamePlateLook(QObject* parent) : QObject(parent), brand_(ZuliBrand::instance()) {
  if (brand_) {
    // Connected before ensure(), which can set a stored design at once and signal it; the redraw()
    // below also covers having no brand or no design yet.
    connect(brand_, &ZuliBrand::designChanged, this, &ZuliNamePlateLook::redraw);
    brand_->ensure();
  }
  redraw();
}

void ZuliNamePlateLook::setPlateScale(double scale) {
  if (scale == scale_)
    return;
  scale_ = scale;
  redraw();
}

void ZuliNamePlateLook::setText(const QString& text) {
  if (text == text_)
    return;
  text_ = text;
  redraw();
}

void ZuliNamePlateLook::redraw() {
  look_ = zuli_name_plate::look(brand_ ? brand_->design() : std::nullopt, scale_, text_);
  Q_EMIT changed();
}

QVariantMap ZuliNamePlateLook::box() const {
  hud::BoxDecoration d;
  d.radius = look_.radius;
  d.gradientStart = look_.bg1;
  d.gradientEnd = look_.bg2;
  d.begin = QPointF(0, 0);
  d.end = QPointF(0, 1);
  if (look_.shadow)
    d.shadows.append({QColor::fromRgba(0x47000000), 6, 0, QPointF(0, 2)});
  return d.toVariant();
}

ZuliNamePlateStripe::ZuliNamePlateStripe(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // A painted item keeps its last picture until update() is called, so a property change has to
  // request a new one.
  connect(this, &ZuliNamePlateStripe::changed, this, [this] { update(); });
}

void ZuliNamePlateStripe::paint(QPainter* p) {
  const QRectF r = boundingRect();
  if (r.isEmpty())
    return;
  QPainterPath shape;
  shape.addRoundedRect(r, radius_, radius_);
  p->setRenderHint(QPainter::Antialiasing);
  // The clip rounds the outer corners only: the two colours are plain rectangles that meet in a
  // straight edge.
  p->setClipPath(shape);
  // With a width of 100 and a split of 0.56 the first colour takes 56 and the second 44; at 0 or 1
  // a single colour fills the stripe.
  const double at = r.width() * std::clamp(split_, 0.0, 1.0);
  p->fillRect(QRectF(r.left(), r.top(), at, r.height()), colour1_);
  p->fillRect(QRectF(r.left() + at, r.top(), r.width() - at, r.height()), colour2_);
}
