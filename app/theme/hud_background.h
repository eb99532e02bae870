#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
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
  // A repaint is needed exactly when one of the four values differs.
  bool shouldRepaint(const HudPainter& old) const;

private:
  QColor primary_, secondary_, background_;
  bool dark_;
};

// Paints the backdrop behind its children from the current theme, filling its area:
// HudBackground { anchors.fill: parent; <the screen's body> }.
class HudBackground : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  // How many repaints a theme change asked for (a change of size repaints too).
  Q_PROPERTY(int themeRepaints READ themeRepaints NOTIFY themeRepaintsChanged)
public:
  explicit HudBackground(QQuickItem* parent = nullptr);
  void paint(QPainter* p) override;
  int themeRepaints() const { return themeRepaints_; }
  const HudPainter& painter() const { return painter_; }

Q_SIGNALS:
  void themeRepaintsChanged();

protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
  void themeChanged();
  HudPainter painter_;
  int themeRepaints_ = 0;
};
