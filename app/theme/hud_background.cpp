#include "theme/hud_background.h"

#include "theme/theme.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

HudPainter::HudPainter(QColor primary, QColor secondary, QColor background, bool dark)
    : primary_(std::move(primary)), secondary_(std::move(secondary)), background_(std::move(background)),
      dark_(dark) {}

HudPainter::Geometry HudPainter::geometry(const QSizeF& size) const {
  const double w = size.width(), h = size.height();
  Geometry g;
  g.top = background_;
  g.bottom = theme::alphaBlend(theme::withOpacity(primary_, dark_ ? 0.05 : 0.04), background_);
  const double r = 0.55 * std::max(w, h);
  g.first = {{0.08 * w, 0.02 * h}, r, theme::withOpacity(primary_, dark_ ? 0.16 : 0.07)};
  g.second = {{0.95 * w, 0.92 * h}, 0.9 * r, theme::withOpacity(secondary_, dark_ ? 0.12 : 0.05)};
  for (double x = 0; x < w; x += kGridStep)
    g.xs.append(x);
  for (double y = 0; y < h; y += kGridStep)
    g.ys.append(y);
  g.gridColor = dark_ ? theme::withOpacity(Qt::white, 0.035) : theme::withOpacity(primary_, 0.05);
  return g;
}

void HudPainter::paint(QPainter* p, const QSizeF& size) const {
  if (size.isEmpty())
    return;
  const Geometry g = geometry(size);
  const QRectF area(QPointF(0, 0), size);
  p->save();
  QLinearGradient fill(0, 0, 0, size.height());
  fill.setColorAt(0, g.top);
  fill.setColorAt(1, g.bottom);
  p->fillRect(area, fill);

  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(Qt::NoPen);
  for (const Glow& glow : {g.first, g.second}) {
    if (glow.radius <= 0)
      continue;
    QRadialGradient rg(glow.centre, glow.radius);
    QColor rim = glow.color;
    rim.setAlpha(0);
    rg.setColorAt(0, glow.color);
    rg.setColorAt(1, rim);
    p->setBrush(rg);
    p->drawEllipse(glow.centre, glow.radius, glow.radius);
  }

  // Crisp 1-pixel lines on whole pixels.
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setPen(QPen(g.gridColor, 1));
  for (double x : g.xs)
    p->drawLine(QPointF(x, 0), QPointF(x, size.height()));
  for (double y : g.ys)
    p->drawLine(QPointF(0, y), QPointF(size.width(), y));
  p->restore();
}

bool HudPainter::shouldRepaint(const HudPainter& old) const {
  return primary_ != old.primary_ || secondary_ != old.secondary_ || background_ != old.background_ ||
         dark_ != old.dark_;
}

namespace {

HudPainter fromTheme() {
  const auto& t = ThemeState::instance().current();
  return HudPainter(t.primary, t.secondary, t.background, t.dark);
}

}  // namespace

HudBackground::HudBackground(QQuickItem* parent) : QQuickPaintedItem(parent), painter_(fromTheme()) {
  setOpaquePainting(true);
  connect(&ThemeState::instance(), &ThemeState::changed, this, &HudBackground::themeChanged);
}

void HudBackground::themeChanged() {
  HudPainter next = fromTheme();
  if (!next.shouldRepaint(painter_))
    return;
  painter_ = next;
  ++themeRepaints_;
  Q_EMIT themeRepaintsChanged();
  update();
}

void HudBackground::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size())
    update();
}

void HudBackground::paint(QPainter* p) { painter_.paint(p, size()); }
