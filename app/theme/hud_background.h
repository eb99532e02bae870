#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QPainter;

// The backdrop drawing: a vertical gradient, two soft glows and a faint 36-pixel grid.
class HudPainter {
public:
  HudPainter(QColor primary, QColor secondary, QColor background, bool dark);

  struct Glow {
    QPointF centre;
    double radius = 0;
    QColor color;  // with the opacity at the centre; transparent at the rim
  };
  struct Geometry {
    QColor top, bottom;  // the vertical gradient
    Glow first, second;  // painted in this order
    QList<double> xs;    // vertical grid lines, each from top to bottom
    QList<double> ys;    // horizontal grid lines, each across the full width
    QColor gridColor;
  };
  static constexpr double kGridStep = 36;

  Geometry geometry(const QSizeF& size) const;
  void paint(QPainter* p, const QSizeF& size) const;
  // The gradient and the glows alone, without the grid.
  void paintFill(QPainter* p, const QSizeF& size) const;
  // The fill is painted at this fraction of the item's size and scaled up: it holds
  // no detail, and a full-size image (and its texture) would cost megabytes. Its
  // gradients change so slowly that an eighth drawn with linear filtering stays within
  // a level or two of the full-size fill.
  static constexpr double kFillScale = 0.125;
  // A repaint is needed exactly when one of the four values differs.
  bool shouldRepaint(const HudPainter& old) const;

private:
  QColor primary_, secondary_, background_;
  bool dark_;
};

// Draws the backdrop behind its children from the current theme, filling its area:
// HudBackground { anchors.fill: parent; <the screen's body> }. The fill is a small
// texture scaled up; the grid lines are drawn as lines, crisp on whole pixels.
class HudBackground : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // How many repaints a theme change asked for (a change of size repaints too).
  Q_PROPERTY(int themeRepaints READ themeRepaints NOTIFY themeRepaintsChanged)
public:
  explicit HudBackground(QQuickItem* parent = nullptr);
  int themeRepaints() const { return themeRepaints_; }
  const HudPainter& painter() const { return painter_; }

Q_SIGNALS:
  void themeRepaintsChanged();

protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
  void themeChanged();
  HudPainter painter_;
  int themeRepaints_ = 0;
  bool dirty_ = true;  // the nodes are made again on the next sync
};
