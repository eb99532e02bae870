#include "theme/glow_nodes.h"

#include "theme/glow_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glow_nodes {
namespace {

// From this blur on, a shadow's mask is made at half size.
constexpr double kHalfSizeSigma = 12;

// One side of a shadow: the length its mask is made for and the spans it is cut into.
struct Side {
  double maskLength = 0;
  std::vector<std::pair<double, double>> source, target;
};

Side side(double start, double length, double corner, int pad) {
  // Past this length the middle of the mask lies on the straight edge farther from
  // both corners than the blur reaches (less than `pad`), so its columns are the
  // edge's own profile, and the parts beside it are the real corners.
  const double stretchFrom = 2 * (std::ceil(std::max(0.0, corner)) + pad) + 2;
  Side s;
  if (length <= stretchFrom) {
    s.maskLength = length;
    const double image = std::ceil(length) + 2 * pad;
    s.source = {{0, image}};
    s.target = {{start - pad, start - pad + image}};
    return s;
  }
  s.maskLength = stretchFrom;
  const double image = stretchFrom + 2 * pad;
  const double head = image / 2 - 1, tail = image - head - 2;
  const double from = start - pad, to = start + length + pad;
  s.source = {{0, head}, {head, head + 2}, {head + 2, image}};
  s.target = {{from, from + head}, {from + head, to - tail}, {to - tail, to}};
  return s;
}

struct Gradient {
  QPointF from, to;
  QColor start, end;

  glow_nodes::Vertex at(const QPointF& p, double coverage) const {
    const QPointF axis = to - from;
    const double along = QPointF::dotProduct(axis, axis);
    const double t = along > 0 ? std::clamp(QPointF::dotProduct(p - from, axis) / along, 0.0, 1.0) : 0.0;
    const auto mix = [&](double a, double b) { return a + (b - a) * t; };
    const double a0 = start.alphaF(), a1 = end.alphaF();
    const double a = mix(a0, a1) * coverage;
    const auto channel = [&](double c0, double c1) {
      return uchar(std::lround(std::clamp(mix(c0 * a0, c1 * a1) * coverage * 255, 0.0, 255.0)));
    };
    return {float(p.x()), float(p.y()), channel(start.redF(), end.redF()), channel(start.greenF(), end.greenF()),
            channel(start.blueF(), end.blueF()), uchar(std::lround(std::clamp(a * 255, 0.0, 255.0)))};
  }
};

// The box's outline moved `inset` inwards (outwards when negative), clockwise from the
// top-left corner; every outline of one box has the same points, so a ring between two
// of them is a strip of quads.
std::vector<QPointF> outline(const QRectF& box, double radius, double inset, int steps) {
  const double half = std::min(box.width(), box.height()) / 2;
  const double r = std::clamp(radius, 0.0, half);
  inset = std::min(inset, half);
  const double centre = std::max(r, inset);  // how far the corners' centres sit inside
  const double arc = std::max(r - inset, 0.0);
  const QPointF centres[4] = {{box.left() + centre, box.top() + centre}, {box.right() - centre, box.top() + centre},
                              {box.right() - centre, box.bottom() - centre}, {box.left() + centre, box.bottom() - centre}};
  std::vector<QPointF> points;
  points.reserve(size_t(4 * (steps + 1)));
  for (int c = 0; c < 4; ++c) {
    const double first = std::numbers::pi * (1 + 0.5 * c);
    for (int i = 0; i <= steps; ++i) {
      const double angle = first + std::numbers::pi / 2 * i / steps;
      points.emplace_back(centres[c].x() + arc * std::cos(angle), centres[c].y() + arc * std::sin(angle));
    }
  }
  return points;
}

class MeshBuilder {
public:
  explicit MeshBuilder(Mesh& mesh) : mesh_(mesh) {}

  quint16 add(const Vertex& v) {
    mesh_.vertices.push_back(v);
    return quint16(mesh_.vertices.size() - 1);
  }
  // Adds the points of an outline, coloured by `colour`; gives the first one's index.
  template <typename Colour>
  quint16 ring(const std::vector<QPointF>& points, Colour colour) {
    const auto first = quint16(mesh_.vertices.size());
    for (const QPointF& p : points)
      add(colour(p));
    return first;
  }
  void triangle(quint16 a, quint16 b, quint16 c) { mesh_.indices.insert(mesh_.indices.end(), {a, b, c}); }
  // Quads between two rings of `count` points each, closing the loop.
  void strip(quint16 outer, quint16 inner, quint16 count) {
    for (quint16 i = 0; i < count; ++i) {
      const auto j = quint16((i + 1) % count);
      triangle(quint16(outer + i), quint16(inner + i), quint16(inner + j));
      triangle(quint16(outer + i), quint16(inner + j), quint16(outer + j));
    }
  }

private:
  Mesh& mesh_;
};

}  // namespace

ShadowPatches boxShadow(const QRectF& shadowBox, double corner, double sigma) {
  const int pad = glow_paint::padFor(sigma);
  const Side across = side(shadowBox.left(), shadowBox.width(), corner, pad);
  const Side down = side(shadowBox.top(), shadowBox.height(), corner, pad);
  // A wide blur holds no detail finer than a few pixels: its mask is made at half the
  // size (a quarter of the texture) and drawn stretched, within a level or two of the whole.
  const double k = sigma >= kHalfSizeSigma ? 0.5 : 1.0;
  const int maskPad = glow_paint::padFor(sigma * k);
  // From the whole-size mask's pixels (the box from `pad`) to this mask's (from `maskPad`).
  const auto toMask = [&](double at) { return (at - pad) * k + maskPad; };
  ShadowPatches out;
  out.mask = glow_paint::boxShadowMask(QSizeF(across.maskLength, down.maskLength) * k, corner * k, sigma * k);
  for (size_t y = 0; y < down.source.size(); ++y)
    for (size_t x = 0; x < across.source.size(); ++x)
      out.patches.push_back({QRectF(QPointF(toMask(across.source[x].first), toMask(down.source[y].first)),
                                    QPointF(toMask(across.source[x].second), toMask(down.source[y].second))),
                             QRectF(QPointF(across.target[x].first, down.target[y].first),
                                    QPointF(across.target[x].second, down.target[y].second))});
  return out;
}

Mesh boxMesh(const QRectF& box, const hud::BoxDecoration& d) {
  Mesh mesh;
  if (box.width() <= 0 || box.height() <= 0)
    return mesh;
  MeshBuilder b(mesh);
  const int steps = std::clamp(int(std::ceil(std::max(d.radius, 0.0) / 2)), 2, 12);
  const auto count = quint16(4 * (steps + 1));
  const Gradient fill{{box.left() + d.begin.x() * box.width(), box.top() + d.begin.y() * box.height()},
                      {box.left() + d.end.x() * box.width(), box.top() + d.end.y() * box.height()},
                      d.gradientStart,
                      d.gradientEnd};

  // The fill: a fan from the centre to the edge half a pixel in, faded to nothing half a pixel out.
  const quint16 centre = b.add(fill.at(box.center(), 1));
  const quint16 edge = b.ring(outline(box, d.radius, 0.5, steps), [&](QPointF p) { return fill.at(p, 1); });
  const quint16 fade = b.ring(outline(box, d.radius, -0.5, steps), [&](QPointF p) { return fill.at(p, 0); });
  for (quint16 i = 0; i < count; ++i)
    b.triangle(centre, quint16(edge + i), quint16(edge + (i + 1) % count));
  b.strip(fade, edge, count);

  // The border: solid from the edge to its width in, fading half a pixel on both sides.
  const double w = d.borderWidth;
  if (w > 0 && d.borderColor.alpha() > 0) {
    const Gradient border{{}, {}, d.borderColor, d.borderColor};
    const double solid = std::min(1.0, w);
    const double insets[4] = {-0.5, std::min(0.5, w / 2), std::max(w - 0.5, w / 2), w + 0.5};
    const double coverage[4] = {0, solid, solid, 0};
    quint16 rings[4];
    for (int i = 0; i < 4; ++i)
      rings[i] = b.ring(outline(box, d.radius, insets[i], steps), [&](QPointF p) { return border.at(p, coverage[i]); });
    for (int i = 0; i < 3; ++i)
      b.strip(rings[i], rings[i + 1], count);
  }
  return mesh;
}

}  // namespace glow_nodes
