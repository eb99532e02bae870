// The glowing box drawn from scene-graph pieces: the stretched shadow patches give
// the shadow a whole painted mask gives, the fill and border mesh covers the rounded
// box once, and a box on screen (OpenGL) looks like the same box painted.
#include "theme/glow_items.h"
#include "theme/glow_nodes.h"
#include "theme/glow_paint.h"
#include "theme/theme.h"

#include <QPainter>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QtTest>

#include <cmath>
#include <numbers>

namespace {

// Paints the patches the way the scene graph would show them: the small mask is tinted once, then
// each patch's source area is scaled into its target. Targets are in canvas coordinates, so the
// result can be compared pixel by pixel with wholeShadow.
QImage shadowFromPatches(const glow_nodes::ShadowPatches& s, const QColor& colour, QSize canvas) {
  QImage out(canvas, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  // Stretched patches are interpolated. Without this hint the scaling would pick nearest pixels
  // and could show steps that the whole mask does not have.
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage tinted = glow_paint::tint(s.mask, colour);
  for (const auto& patch : s.patches)
    p.drawImage(patch.target, tinted, patch.source);
  return out;
}

// The reference picture: a mask blurred at the box's full size and drawn unscaled.
QImage wholeShadow(const QRectF& r, double corner, double sigma, const QColor& colour, QSize canvas) {
  QImage out(canvas, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  // The mask carries this margin around the box for the blur to spread into, so it is drawn that
  // far up and left to line its box up with r.
  const int pad = glow_paint::padFor(sigma);
  p.drawImage(r.topLeft() - QPointF(pad, pad), glow_paint::tint(glow_paint::boxShadowMask(r.size(), corner, sigma), colour));
  return out;
}

// Compares alpha alone, which is enough because both pictures are tinted with the same colour.
// Both images must have the same size, as b is read at a's coordinates.
int largestAlphaDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      worst = std::max(worst, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
  return worst;
}

// Half the cross product of two edges. The absolute value makes the winding irrelevant: (0,0),
// (4,0), (0,3) gives 6 in either order.
double triangleArea(const glow_nodes::Vertex& a, const glow_nodes::Vertex& b, const glow_nodes::Vertex& c) {
  return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

}  // namespace

class TestGlowNodes : public QObject {
  Q_OBJECT
private slots:
  // The expected count tells how the shadow is cut: 1 when drawn whole, 3 when stretched along one
  // axis, 9 when stretched along both. The fractional row puts the box's edges between pixels.
  void shadowPatchesMatchTheWholeShadow_data() {
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<double>("corner");
    QTest::addColumn<double>("blur");
    QTest::addColumn<int>("patches");
    QTest::newRow("small: drawn whole") << QRectF(60, 60, 40, 24) << 8.0 << 14.0 << 1;
    QTest::newRow("long and low") << QRectF(60, 60, 420, 24) << 12.0 << 18.0 << 3;
    QTest::newRow("tall and narrow") << QRectF(60, 60, 30, 380) << 4.0 << 10.0 << 3;
    QTest::newRow("panel") << QRectF(60, 60, 380, 300) << 14.0 << 32.4 << 9;
    QTest::newRow("panel, fractional") << QRectF(60.5, 59.25, 377.5, 301.75) << 12.0 << 16.2 << 9;
    QTest::newRow("square corners") << QRectF(60, 60, 300, 200) << 0.0 << 12.0 << 9;
  }
  void shadowPatchesMatchTheWholeShadow() {
    QFETCH(QRectF, box);
    QFETCH(double, corner);
    QFETCH(double, blur);
    QFETCH(int, patches);
    const double sigma = hud::sigmaFor(blur);
    const QColor colour(0, 229, 255, 90);
    const auto s = glow_nodes::boxShadow(box, corner, sigma);
    QCOMPARE(int(s.patches.size()), patches);
    // Leaves 120 pixels past the right and bottom edges for the glow. The 380 by 300 panel at (60,
    // 60) ends at (440, 360), so its canvas is 560 by 480.
    const QSize canvas(int(box.right()) + 120, int(box.bottom()) + 120);
    const QImage whole = wholeShadow(box, corner, sigma, colour, canvas);
    // Up to one step of rounding where a fractional box meets whole pixels.
    QVERIFY2(largestAlphaDifference(shadowFromPatches(s, colour, canvas), whole) <= 2, "the stretched shadow differs");
    // Once stretched, the mask stays the same however large the box grows.
    if (patches == 9)
      QCOMPARE(glow_nodes::boxShadow(box.adjusted(0, 0, 900, 700), corner, sigma).mask.size(), s.mask.size());
  }

  // The third row asks for a radius of 16 on a box 12 high, where no more than 6 fits, so the
  // corners have to be limited to half the shorter side.
  void meshCoversTheRoundedBoxOnce_data() {
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("border");
    QTest::newRow("panel") << QRectF(10, 20, 300, 180) << 16.0 << 1.0;
    QTest::newRow("square, no border") << QRectF(0, 0, 50, 40) << 0.0 << 0.0;
    QTest::newRow("radius beyond half") << QRectF(0, 0, 40, 12) << 16.0 << 2.0;
    QTest::newRow("hairline border") << QRectF(5, 5, 100, 100) << 8.0 << 0.5;
  }
  void meshCoversTheRoundedBoxOnce() {
    QFETCH(QRectF, box);
    QFETCH(double, radius);
    QFETCH(double, border);
    hud::BoxDecoration d;
    d.radius = radius;
    d.gradientStart = QColor(20, 40, 80);
    d.gradientEnd = QColor(10, 10, 10, 235);
    d.borderColor = QColor(0, 229, 255, 97);
    d.borderWidth = border;
    const glow_nodes::Mesh mesh = glow_nodes::boxMesh(box, d);
    QVERIFY(!mesh.indices.empty());
    QCOMPARE(mesh.indices.size() % 3, size_t(0));
    // Checked before the area sum below, which uses these indices to reach into the vertices.
    for (quint16 i : mesh.indices)
      QVERIFY(i < mesh.vertices.size());
    // The fade reaches half a pixel outside the box; the extra hundredth allows for float
    // rounding.
    for (const auto& v : mesh.vertices)
      QVERIFY(box.adjusted(-0.51, -0.51, 0.51, 0.51).contains(QPointF(v.x, v.y)));

    // The fill's triangles come first and tile the box grown by its half-pixel fade,
    // with no overlap: their areas add up to that rounded box's.
    const double r = std::min(radius, std::min(box.width(), box.height()) / 2) + 0.5;
    // A rounded box loses (4 − π)r² to its four corners. For the panel that is 301 × 181 − 0.858 ×
    // 16.5², about 54247.
    const double expected = (box.width() + 1) * (box.height() + 1) - (4 - std::numbers::pi) * r * r;
    // Segments per corner, which must agree with how boxMesh divides its arcs or the counts below
    // fail. It uses the radius as given, not the limited one: 16 gives 8 segments, and 0 still
    // gives the minimum of 2.
    const int steps = std::clamp(int(std::ceil(radius / 2)), 2, 12);
    const size_t fillTriangles = size_t(4 * (steps + 1)) * 3;  // the fan and the fade's two per quad
    double area = 0;
    for (size_t t = 0; t < fillTriangles; ++t)
      area += triangleArea(mesh.vertices[mesh.indices[3 * t]], mesh.vertices[mesh.indices[3 * t + 1]],
                           mesh.vertices[mesh.indices[3 * t + 2]]);
    // One percent covers the straight segments that stand in for the arcs. A triangle drawn twice
    // or left out would show as a larger error if it is of any size.
    QVERIFY2(std::abs(area - expected) < expected * 0.01, qPrintable(QString::number(area) + " vs " + QString::number(expected)));
    // A border adds six triangles per outline point. With radius 16 there are 36 points, so 108
    // fill triangles and 216 for the border; without a border the second part is zero.
    QCOMPARE(mesh.indices.size() / 3, fillTriangles + (border > 0 ? size_t(4 * (steps + 1)) * 6 : 0));

    // The gradient runs from the top-left corner's colour to the bottom-right's.
    const auto& centre = mesh.vertices.front();
    // Vertex 0 is the centre of the fan. Halfway along the gradient its alpha lies strictly
    // between the opaque start and the end's 235.
    QVERIFY(centre.a > 235 && centre.a < 255);
    // Searches the fill's outline, vertices 1 to 4 × (steps + 1), leaving out the centre. A
    // rounded corner has no vertex exactly at the box's corner, so the closest one stands for it.
    const auto nearest = [&](QPointF p) {
      const glow_nodes::Vertex* best = nullptr;
      double dist = 1e9;
      for (size_t i = 1; i < size_t(1 + 4 * (steps + 1)); ++i) {
        const double dd = std::hypot(mesh.vertices[i].x - p.x(), mesh.vertices[i].y - p.y());
        if (dd < dist) {
          dist = dd;
          best = &mesh.vertices[i];
        }
      }
      return *best;
    };
    const auto topLeft = nearest(box.topLeft()), bottomRight = nearest(box.bottomRight());
    // Blue falls from 80 to about 10 along the diagonal. A gap of 30 leaves room for the rounded
    // corners, which start and end a little way into the gradient.
    QVERIFY(topLeft.b > bottomRight.b + 30);
    QVERIFY(topLeft.a >= 250);
  }

  // Drawn by OpenGL, the box looks like the same box painted: same glow around it,
  // same fill inside, nothing far away.
  void boxOnScreenLooksLikeThePaintedBox() {
    QQuickView view;
    // The painted copy also starts from black, so translucent glow blends to the same values in
    // both.
    view.setColor(Qt::black);
    view.resize(560, 420);
    auto* box = new GlowBox(view.contentItem());
    const auto d = hud::hudPanel(theme::buildHudTheme(theme::Brightness::Dark), 0.9);
    box->setDecoration(d.toVariant());
    box->setPosition(QPointF(40, 30));
    box->setSize(QSizeF(480, 360));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The software renderer does not run the OpenGL drawing this test is about, so the test is
    // skipped there instead of failing.
    if (view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
      QSKIP("needs an OpenGL scene graph");
    const QImage shot = view.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);

    QImage painted(view.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::black);
    {
      QPainter p(&painted);
      // The item's 480 by 360 area includes the glow. The box itself is smaller by the bleed on
      // every side, and the painted copy has to be inset to match.
      const double b = d.bleed();
      glow_paint::paintBox(&p, QRectF(40 + b, 30 + b, 480 - 2 * b, 360 - 2 * b), d);
    }
    long total = 0;
    int worst = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb a = shot.pixel(x, y), b = painted.pixel(x, y);
        // A pixel's difference is that of its worst colour channel, so a shift in one channel is
        // not averaged away by the others.
        const int diff = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        total += diff;
        worst = std::max(worst, diff);
      }
    const double mean = double(total) / (shot.width() * shot.height());
    QVERIFY2(mean < 1.0, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
    // Only edge pixels may differ by more than a few steps (different anti-aliasing).
    QVERIFY2(worst < 90, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
    const double b = d.bleed();
    // The item spans x from 40 to 520, so 280 is its middle, and six pixels above the box's top
    // edge lies within the glow.
    const QPoint above(280, int(30 + b) - 6);
    QVERIFY(qBlue(shot.pixel(above)) > 0);
    // This point is outside the item, so the glow must not have reached it.
    QCOMPARE(shot.pixel(3, 3), qRgb(0, 0, 0));
  }
};

QTEST_MAIN(TestGlowNodes)
#include "test_glow_nodes.moc"
