/*
 * Keeps the zoom as one matrix, from which scale and shift are read back. Gestures and changes of
 * the limit or view size go through apply, which clamps them and calls setTransform; reset and
 * direct calls of setTransform are not clamped.
 */
#include "link/zoom/zuli_zoom.h"

#include <algorithm>
#include <cmath>

namespace zuli_zoom {

// Takes the length of each of the first three columns, so a rotation does not change the result.
// The matrices from apply leave z at 1.
double maxScaleOnAxis(const QMatrix4x4& m) {
  double best = 0;
  for (int c = 0; c < 3; ++c)
    best = std::max(best, std::sqrt(double(m(0, c)) * m(0, c) + double(m(1, c)) * m(1, c) + double(m(2, c)) * m(2, c)));
  return best;
}

QString pillText(double scale) {
  return QString::number(qint64(std::round(scale * 100))) + QStringLiteral("%  →  100%");
}

}  // namespace zuli_zoom

ZuliZoomState::ZuliZoomState(QObject* parent) : QObject(parent) {}

void ZuliZoomState::setTransform(const QMatrix4x4& transform) {
  if (transform == transform_)
    return;
  transform_ = transform;
  Q_EMIT transformChanged();
  // Small steps of a gesture do not redraw the view.
  const double next = zuli_zoom::maxScaleOnAxis(transform_);
  // Measured from the last reported scale, so small steps add up: from 1.0, a move to 1.006 is
  // silent and one to 1.012 is reported.
  if (std::abs(next - scale_) > zuli_zoom::kRedrawStep) {
    scale_ = next;
    Q_EMIT scaleChanged();
  }
}

void ZuliZoomState::setMaxScale(double maxScale) {
  // The negated test also refuses NaN. A maximum below 1 would turn the clamp range in apply
  // upside down.
  if (maxScale == maxScale_ || !(maxScale >= 1))
    return;
  maxScale_ = maxScale;
  Q_EMIT maxScaleChanged();
  apply(s(), tx(), ty());
}

void ZuliZoomState::setViewWidth(double w) {
  if (w == viewWidth_)
    return;
  viewWidth_ = w;
  Q_EMIT viewChanged();
  apply(s(), tx(), ty());
}

void ZuliZoomState::setViewHeight(double h) {
  if (h == viewHeight_)
    return;
  viewHeight_ = h;
  Q_EMIT viewChanged();
  apply(s(), tx(), ty());
}

void ZuliZoomState::apply(double scale, double x, double y) {
  if (!std::isfinite(scale) || !std::isfinite(x) || !std::isfinite(y))
    return;
  scale = std::clamp(scale, 1.0, maxScale_);
  // The enlarged screen always covers the view: no gap at any edge.
  x = std::clamp(x, std::min(0.0, viewWidth_ - scale * viewWidth_), 0.0);
  // In a view 400 high, scale 2 allows y from -400 to 0; scale 1 allows only 0.
  y = std::clamp(y, std::min(0.0, viewHeight_ - scale * viewHeight_), 0.0);
  QMatrix4x4 m;
  m.translate(float(x), float(y));
  m.scale(float(scale), float(scale));
  setTransform(m);
}

void ZuliZoomState::zoomBy(double factor, double x, double y) {
  if (!(factor > 0))
    return;
  const double next = std::clamp(s() * factor, 1.0, maxScale_);
  // Taken from the clamped scale, so at the limit f is 1 and nothing shifts. Doubling from 1
  // around x = 100 gives a shift of 100 - 2 * 100 = -100, and 2 * 100 - 100 is 100 again.
  const double f = next / s();
  // The point under the fingers stays where it is.
  apply(next, x - f * (x - tx()), y - f * (y - ty()));
}

void ZuliZoomState::wheel(double angleDelta, double x, double y) { zoomBy(std::pow(2.0, angleDelta / 480.0), x, y); }

void ZuliZoomState::panBy(double dx, double dy) {
  if (!zoomed())
    return;
  apply(s(), tx() + dx, ty() + dy);
}

void ZuliZoomState::reset() { setTransform(QMatrix4x4()); }

QMatrix4x4 ZuliZoomState::shifted(double dx, double dy) const {
  QMatrix4x4 m;
  m.translate(float(dx), float(dy));
  m *= transform_;
  // The last factor acts first: a point goes into the view's coordinates, is zoomed there and
  // comes back.
  m.translate(float(-dx), float(-dy));
  return m;
}
