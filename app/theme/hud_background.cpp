/*
 * Draws a themed backdrop: a vertical gradient, two large round glows and a grid of thin lines.
 * HudPainter works out the shapes from four theme values and the size, and can paint them with a
 * QPainter. HudBackground keeps one such painter and marks itself dirty when the theme's values or
 * its size change; updatePaintNode then rebuilds its nodes from a small painted fill and grid
 * quads. The grid is drawn by separate code in paint and updatePaintNode, so a change to its look
 * belongs in both.
 */
#include "theme/hud_background.h"

#include "theme/theme.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGVertexColorMaterial>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

HudPainter::HudPainter(QColor primary, QColor secondary, QColor background, bool dark)
    : primary_(std::move(primary)), secondary_(std::move(secondary)), background_(std::move(background)),
      dark_(dark) {}

HudPainter::Geometry HudPainter::geometry(const QSizeF& size) const {
  const double w = size.width(), h = size.height();
  Geometry g;
  g.top = background_;
  g.bottom = theme::alphaBlend(theme::withOpacity(primary_, dark_ ? 0.05 : 0.04), background_);
  // Glows scale with the longer side. At 1000 x 500 the first is centred at (80, 10) with radius
  // 550 and the second at (950, 460) with radius 495.
  const double r = 0.55 * std::max(w, h);
  g.first = {{0.08 * w, 0.02 * h}, r, theme::withOpacity(primary_, dark_ ? 0.16 : 0.07)};
  g.second = {{0.95 * w, 0.92 * h}, 0.9 * r, theme::withOpacity(secondary_, dark_ ? 0.12 : 0.05)};
  // Lines start at 0 and stop short of the far edge, so an empty size gives none.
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
  paintFill(p, size);
  const Geometry g = geometry(size);
  p->save();
  // Crisp 1-pixel lines on whole pixels.
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setPen(QPen(g.gridColor, 1));
  for (double x : g.xs)
    p->drawLine(QPointF(x, 0), QPointF(x, size.height()));
  for (double y : g.ys)
    p->drawLine(QPointF(0, y), QPointF(size.width(), y));
  p->restore();
}

void HudPainter::paintFill(QPainter* p, const QSizeF& size) const {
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
  // Without this the current pen would outline each glow's ellipse.
  p->setPen(Qt::NoPen);
  for (const Glow& glow : {g.first, g.second}) {
    if (glow.radius <= 0)
      continue;
    QRadialGradient rg(glow.centre, glow.radius);
    // The rim is the glow's own colour at alpha 0, so the disc fades out exactly at its radius and
    // shows no edge.
    QColor rim = glow.color;
    rim.setAlpha(0);
    rg.setColorAt(0, glow.color);
    rg.setColorAt(1, rim);
    p->setBrush(rg);
    p->drawEllipse(glow.centre, glow.radius, glow.radius);
  }
  p->restore();
}

bool HudPainter::shouldRepaint(const HudPainter& old) const {
  // A new member that affects the painting has to be compared here too, or themeChanged will
  // ignore a change in it.
  return primary_ != old.primary_ || secondary_ != old.secondary_ || background_ != old.background_ ||
         dark_ != old.dark_;
}

namespace {

HudPainter fromTheme() {
  const auto& t = ThemeState::instance().current();
  return HudPainter(t.primary, t.secondary, t.background, t.dark);
}

}  // namespace

HudBackground::HudBackground(QQuickItem* parent) : QQuickItem(parent), painter_(fromTheme()) {
  // Qt calls updatePaintNode only for items with this flag.
  setFlag(ItemHasContents);
  connect(&ThemeState::instance(), &ThemeState::changed, this, &HudBackground::themeChanged);
}

void HudBackground::themeChanged() {
  HudPainter next = fromTheme();
  // The theme may signal a change that leaves these four values alone; the nodes and the counter
  // then stay as they are.
  if (!next.shouldRepaint(painter_))
    return;
  painter_ = next;
  ++themeRepaints_;
  Q_EMIT themeRepaintsChanged();
  dirty_ = true;
  update();
}

void HudBackground::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  // A move alone keeps the nodes, since they are laid out in the item's own coordinates.
  if (newGeometry.size() != oldGeometry.size()) {
    dirty_ = true;
    update();
  }
}

QSGNode* HudBackground::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  // `old` is null on the first call and after a null return, so the nodes are then built even when
  // nothing is dirty. The scene graph runs this while the GUI thread waits, so reading painter_
  // and dirty_ needs no lock.
  if (!dirty_ && old)
    return old;
  dirty_ = false;
  // Deleting the root also deletes the child nodes it owns, with the texture, geometry and
  // material they own.
  delete old;
  const QSizeF area = size();
  if (area.isEmpty() || !window())
    return nullptr;
  auto* root = new QSGNode;

  // The fill, painted small and drawn at full size with linear filtering.
  const QSize small(std::max(1, int(std::ceil(area.width() * HudPainter::kFillScale))),
                    std::max(1, int(std::ceil(area.height() * HudPainter::kFillScale))));
  QImage image(small, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    // The factors come from the rounded-up image size, not from kFillScale, so the painting fills
    // the image to its last row and column.
    p.scale(double(small.width()) / area.width(), double(small.height()) / area.height());
    painter_.paintFill(&p, area);
  }
  QSGImageNode* fill = window()->createImageNode();
  fill->setTexture(window()->createTextureFromImage(image));
  fill->setOwnsTexture(true);
  fill->setFiltering(QSGTexture::Linear);
  fill->setRect(QRectF(QPointF(0, 0), area));
  root->appendChildNode(fill);

  // The grid: 1-pixel lines over whole pixels, as thin quads coloured per vertex (the
  // material the app's boxes use, so the renderer needs no pipeline of its own for it).
  const HudPainter::Geometry g = painter_.geometry(area);
  const int lines = int(g.xs.size() + g.ys.size());
  if (lines > 0 && g.gridColor.alpha() > 0) {
    // Each line is a quad of two triangles, six vertices without indices. The count must match
    // what the loops below write, since `v` advances with no bounds check.
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), lines * 6);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    QSGGeometry::ColoredPoint2D* v = geometry->vertexDataAsColoredPoint2D();
    const QColor c = g.gridColor;
    const double a = c.alphaF();
    // The vertex colour material expects premultiplied colours: white at alpha 9 becomes 9 in
    // every channel.
    const auto premultiplied = [a](int channel) { return uchar(std::lround(channel * a)); };
    const uchar r = premultiplied(c.red()), gr = premultiplied(c.green()), b = premultiplied(c.blue()),
                al = uchar(c.alpha());
    const auto quad = [&](float x0, float y0, float x1, float y1) {
      for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}})
        (v++)->set(x, y, r, gr, b, al);
    };
    const auto w = float(area.width()), h = float(area.height());
    for (double x : g.xs)
      quad(float(x), 0, float(x + 1), h);
    for (double y : g.ys)
      quad(0, float(y), w, float(y + 1));
    auto* grid = new QSGGeometryNode;
    grid->setGeometry(geometry);
    grid->setFlag(QSGNode::OwnsGeometry);
    grid->setMaterial(new QSGVertexColorMaterial);
    grid->setFlag(QSGNode::OwnsMaterial);
    // Appended after the fill, so the grid is drawn on top of it.
    root->appendChildNode(grid);
  }
  return root;
}
