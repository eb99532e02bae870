/*
 * Checks the theme's colours for dark and light, the glow and panel decorations derived from them,
 * the backdrop, the icon font and the blur. Values are first compared as plain data, then painted
 * into images or a real view and sampled at chosen pixels. Several tests build a theme of their
 * own with buildHudTheme, which leaves the shared ThemeState alone. Others switch that singleton
 * between dark and light, so it is put back to dark after every test, and some tests count on
 * starting there.
 */
#include "support/test_support.h"
#include "theme/glow_paint.h"
#include "theme/hud.h"
#include "theme/hud_background.h"
#include "theme/theme.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QSignalSpy>
#include <QQuickView>
#include <QTest>

using theme::Brightness;

namespace {

// Packs a colour into 8 bits per channel, alpha included. QColor's own equality compares finer
// 16-bit channels, which is stricter than the hex values listed here.
QRgb argb(const QColor& c) { return c.rgba(); }

}  // namespace

class TestTheme : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test calls this after each test and each data row, even a failed one. componentColours and
  // backgroundRepaintsOnlyOnThemeChange rely on dark being set when they begin.
  void cleanup() { ThemeState::instance().setDark(true); }

  void roles_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("role");
    QTest::addColumn<uint>("expected");
    // Each entry holds the dark value, then the light one, as alpha, red, green, blue. For the
    // light primary, red 0xFB is 251, and 251 × 0.55 is 138, or 0x8A.
    const QList<std::tuple<const char*, QRgb, QRgb>> rows{
        {"primary", 0xFFFB923C, 0xFF8A5021},  // light: 45 % of the way to black
        {"onPrimary", 0xFF04070D, 0xFFFFFFFF},
        {"secondary", 0xFF38BDF8, 0xFF38BDF8},
        {"surface", 0xFF0E1424, 0xFFFFFFFF},
        {"onSurface", 0xFFE7ECFA, 0xFF0B1020},
        {"onSurfaceVariant", 0xFF93A0BE, 0xFF55607A},
        {"surfaceContainerHighest", 0xFF172036, 0xFFE9EDF7},
        {"outline", 0xFF26324D, 0xFFD5DBEA},
        {"outlineVariant", 0xFF26324D, 0xFFD5DBEA},
        {"background", 0xFF070A12, 0xFFF3F5FB},
        {"barBackground", 0xFF090D18, 0xFFFFFFFF},
        {"drawerBackground", 0xFF0A0F1C, 0xFFFFFFFF},
        {"fieldFill", 0xFF111A2E, 0xFFF6F8FD},
        {"chipBackground", 0xFF111A2E, 0xFFF1F4FB},
        {"snackBackground", 0xFF111A2E, 0xFF1A2236},
        {"snackText", 0xFFE7ECFA, 0xFFE7ECFA},
    };
    // One entry becomes two rows, so the 16 roles give 32. Qt Test stores a streamed C string as a
    // QString, which matches the column's type.
    for (const auto& [role, dark, light] : rows) {
      QTest::addRow("dark %s", role) << true << role << uint(dark);
      QTest::addRow("light %s", role) << false << role << uint(light);
    }
  }
  void roles() {
    QFETCH(bool, dark);
    QFETCH(QString, role);
    QFETCH(uint, expected);
    // Through the QML singleton's properties, so the names QML uses are checked too.
    ThemeState::instance().setDark(dark);
    // A name the singleton does not have gives an invalid colour, which reads as opaque black. No
    // row expects that, so a renamed property fails here.
    const QColor c = ThemeState::instance().property(role.toLatin1()).value<QColor>();
    // Compared as hex text so that a failure prints readable colours.
    QCOMPARE(QString::number(argb(c), 16), QString::number(expected, 16));
  }

  void componentColours() {
    auto& t = ThemeState::instance();
    // 0.92 × 255 is 234.6, rounded to 235.
    QCOMPARE(t.cardColor().alpha(), 235);  // surface at 92 %
    QCOMPARE(t.cardBorder(), theme::withOpacity(QColor::fromRgba(0xFFFB923C), 0.30));
    QCOMPARE(t.segmentSelected().alpha(), 46);
    // The checks above are for dark and those below for light, so the order matters.
    t.setDark(false);
    QCOMPARE(argb(t.cardColor()), 0xFFFFFFFFu);
    QCOMPARE(t.cardBorder().alpha(), 56);
    QCOMPARE(t.materialTheme(), 0);
  }

  // At strength 0.5 there are two layers, a tighter stronger one and a wider fainter one. The wide
  // layer's blur scales with the strength: 36 × 0.5 is 18, and the panel tests further down use
  // 0.9 for 32.4.
  void neonGlow() {
    const QColor orange = QColor::fromRgba(0xFFFB923C);
    const auto s = hud::neonGlow(orange, 0.5);
    QCOMPARE(s.size(), 2);
    QCOMPARE(s[0].color.alpha(), 36);  // 0.14 of 255
    QCOMPARE(s[0].blurRadius, 9.0);
    QCOMPARE(s[0].spreadRadius, -2.0);
    QCOMPARE(s[1].color.alpha(), 15);  // 0.06 of 255
    QCOMPARE(s[1].blurRadius, 18.0);
    QCOMPARE(s[1].spreadRadius, -4.0);
    // Without an offset the glow spreads evenly round the box instead of falling to one side like
    // a drop shadow.
    QCOMPARE(s[0].offset, QPointF());
    // rgb() ignores alpha, which was checked separately above.
    QCOMPARE(s[0].color.rgb(), orange.rgb());
  }

  // A column cannot simply leave a value out, so an invalid colour marks "no tint". Those rows
  // expect the theme's own primary, which differs between dark and light.
  void hudPanel_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("tint");  // invalid: none given
    QTest::addColumn<QColor>("expectedTint");
    const QColor blue = QColor::fromRgba(0xFF38BDF8), green = QColor::fromRgba(0xFF2BF0A0);
    const auto dark = theme::buildHudTheme(Brightness::Dark), light = theme::buildHudTheme(Brightness::Light);
    QTest::newRow("dark, theme primary") << true << QColor() << dark.primary;
    QTest::newRow("dark, blue") << true << blue << blue;
    QTest::newRow("dark, green") << true << green << green;
    QTest::newRow("light, theme primary") << false << QColor() << light.primary;
    QTest::newRow("light, blue") << false << blue << blue;
  }
  void hudPanel() {
    QFETCH(bool, dark);
    QFETCH(QColor, tint);
    QFETCH(QColor, expectedTint);
    const auto t = theme::buildHudTheme(dark ? Brightness::Dark : Brightness::Light);
    // Turns the invalid marker into an empty optional, which makes hudPanel fall back to the
    // theme's primary.
    const auto d = hud::hudPanel(t, 0.6, tint.isValid() ? std::optional(tint) : std::nullopt);
    QCOMPARE(d.radius, 16.0);
    QCOMPARE(d.begin, QPointF(0, 0));
    QCOMPARE(d.end, QPointF(1, 1));
    QCOMPARE(d.borderWidth, 1.0);
    QCOMPARE(d.borderColor, theme::withOpacity(expectedTint, dark ? 0.38 : 0.30));
    // Dark panels end slightly translucent and carry the two-layer neon glow. Light panels end in
    // the plain surface colour with a single soft shadow.
    if (dark) {
      QCOMPARE(d.gradientStart, theme::alphaBlend(theme::withOpacity(expectedTint, 0.10), t.surface));
      QCOMPARE(d.gradientEnd, theme::withOpacity(t.surface, 0.92));
      QCOMPARE(d.shadows, hud::neonGlow(expectedTint, 0.6));
    } else {
      QCOMPARE(d.gradientStart, theme::alphaBlend(theme::withOpacity(expectedTint, 0.06), t.surface));
      QCOMPARE(d.gradientEnd, t.surface);
      QCOMPARE(d.shadows.size(), 1);
      QCOMPARE(d.shadows[0].color, theme::withOpacity(expectedTint, 0.10));
      QCOMPARE(d.shadows[0].blurRadius, 14.0);
    }
    // The QML routine gives the same decoration.
    const QVariant qmlTint = tint.isValid() ? QVariant(tint) : QVariant();
    // The QML call returns a variant, which is read into a BoxDecoration and written out again
    // before comparing. This covers the conversion both ways as well as the values.
    QCOMPARE(hud::BoxDecoration::fromVariant(HudStyle::create(nullptr, nullptr)->hudPanel(dark, 0.6, qmlTint))
                 .toVariant(),
             d.toVariant());
  }

  void glowText() {
    const QColor orange = QColor::fromRgba(0xFFFB923C);
    const auto s = hud::glowText(orange, 32);
    QCOMPARE(s.color, orange);
    QCOMPARE(s.size, 32.0);
    QCOMPARE(s.weight, 800);
    QCOMPARE(s.letterSpacing, 0.3);
    QCOMPARE(s.shadow.color, theme::withOpacity(orange, 0.55));
    QCOMPARE(s.shadow.blurRadius, 12.0);
    QCOMPARE(s.shadow.offset, QPointF());
    // A weight of 800 is Qt's ExtraBold, so the plain number must arrive unchanged in the font.
    QCOMPARE(s.font().weight(), QFont::ExtraBold);
    // The size is in pixels, not points, so it does not depend on the screen's resolution setting.
    QCOMPARE(s.font().pixelSize(), 32);
  }

  // Lines stand at 0, 36, 72 and so on while below the size. A width of 1280 holds 36 of them, and
  // a height of 720 holds 20 because a line at 720 itself is left out. The radius is 0.55 of the
  // longer side: 1280 gives 704 and 1000 gives 550.
  void backdropGeometry_data() {
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<double>("radius");
    QTest::newRow("36 wide: one line at 0") << QSizeF(36, 100) << 1 << 3 << 55.0;
    QTest::newRow("37 wide: two lines") << QSizeF(37, 100) << 2 << 3 << 55.0;
    QTest::newRow("no width") << QSizeF(0, 100) << 0 << 3 << 55.0;
    QTest::newRow("no height") << QSizeF(100, 0) << 3 << 0 << 55.0;
    QTest::newRow("landscape takes the width") << QSizeF(1280, 720) << 36 << 20 << 704.0;
    QTest::newRow("portrait takes the height") << QSizeF(400, 1000) << 12 << 28 << 550.0;
  }
  void backdropGeometry() {
    QFETCH(QSizeF, size);
    QFETCH(int, vertical);
    QFETCH(int, horizontal);
    QFETCH(double, radius);
    const auto t = theme::buildHudTheme(Brightness::Dark);
    const auto g = HudPainter(t.primary, t.secondary, t.background, true).geometry(size);
    QCOMPARE(g.xs.size(), vertical);
    QCOMPARE(g.ys.size(), horizontal);
    for (int i = 0; i < g.xs.size(); ++i)
      QCOMPARE(g.xs[i], 36.0 * i);
    // The last line stays strictly inside the width. An empty list is let through first, since
    // last() must not be called on one.
    QVERIFY(g.xs.isEmpty() || g.xs.last() < size.width());
    QCOMPARE(g.first.radius, radius);
    QCOMPARE(g.second.radius, 0.9 * radius);
    // The centres are fractions of the size, so the two glows stay near opposite corners whatever
    // the window's shape.
    QCOMPARE(g.first.centre, QPointF(0.08 * size.width(), 0.02 * size.height()));
    QCOMPARE(g.second.centre, QPointF(0.95 * size.width(), 0.92 * size.height()));
  }

  void backdropColours() {
    const auto d = theme::buildHudTheme(Brightness::Dark), l = theme::buildHudTheme(Brightness::Light);
    const auto dg = HudPainter(d.primary, d.secondary, d.background, true).geometry({100, 100});
    QCOMPARE(dg.top, d.background);
    QCOMPARE(dg.bottom, theme::alphaBlend(theme::withOpacity(d.primary, 0.05), d.background));
    QCOMPARE(dg.first.color, theme::withOpacity(d.primary, 0.16));
    QCOMPARE(dg.second.color, theme::withOpacity(d.secondary, 0.12));
    QCOMPARE(dg.gridColor, theme::withOpacity(Qt::white, 0.035));
    // In light mode the grid is drawn in the primary colour instead of white, which would not show
    // on a pale background, and both glows are weaker.
    const auto lg = HudPainter(l.primary, l.secondary, l.background, false).geometry({100, 100});
    QCOMPARE(lg.bottom, theme::alphaBlend(theme::withOpacity(l.primary, 0.04), l.background));
    QCOMPARE(lg.first.color, theme::withOpacity(l.primary, 0.07));
    QCOMPARE(lg.second.color, theme::withOpacity(l.secondary, 0.05));
    QCOMPARE(lg.gridColor, theme::withOpacity(l.primary, 0.05));
  }

  void backdropPaintsGridOnWholePixels() {
    const auto t = theme::buildHudTheme(Brightness::Dark);
    // Starts transparent, so the opaque pixel checked below can only come from the painter having
    // filled the background.
    QImage img(80, 80, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      // The inner scope ends the painter before the image is read.
      QPainter p(&img);
      HudPainter(t.primary, t.secondary, t.background, true).paint(&p, img.size());
    }
    // The grid is white at 3.5 %: a line pixel is a little lighter than its neighbour.
    QVERIFY(qGray(img.pixel(36, 60)) > qGray(img.pixel(37, 60)));
    // Row 72 is the third horizontal line, at 2 × 36. Column 60 lies between the vertical lines at
    // 36 and 72, so neither of them affects the comparison.
    QVERIFY(qGray(img.pixel(60, 72)) > qGray(img.pixel(60, 71)));
    QCOMPARE(qAlpha(img.pixel(50, 50)), 255);
    // The first glow warms the top-left corner: more red than blue there.
    QVERIFY(qRed(img.pixel(5, 3)) > qBlue(img.pixel(5, 3)));
  }

  void shouldRepaint_data() {
    QTest::addColumn<int>("changed");  // which value differs; -1 none
    QTest::addColumn<bool>("expected");
    QTest::newRow("same") << -1 << false;
    QTest::newRow("primary") << 0 << true;
    QTest::newRow("secondary") << 1 << true;
    QTest::newRow("background") << 2 << true;
    QTest::newRow("brightness") << 3 << true;
  }
  void shouldRepaint() {
    QFETCH(int, changed);
    QFETCH(bool, expected);
    QColor v[3] = {Qt::red, Qt::green, Qt::blue};
    bool dark = true;
    const HudPainter old(v[0], v[1], v[2], dark);
    // Yellow differs from all three starting colours, so whichever slot is replaced really
    // changes. With -1 nothing is replaced and the painters are equal.
    if (changed >= 0 && changed < 3)
      v[changed] = Qt::yellow;
    if (changed == 3)
      dark = false;
    // The new painter is asked about the old one, and a difference in any one value is enough to
    // repaint.
    QCOMPARE(HudPainter(v[0], v[1], v[2], dark).shouldRepaint(old), expected);
  }

  // The backdrop on screen: its fill is a small texture drawn over the whole item, so
  // the view shows the fill everywhere (the first glow warms the top-left corner).
  void backgroundFillsTheViewFromASmallTexture() {
    QQuickView view;
    view.resize(360, 240);
    // Blue marks whatever the backdrop leaves uncovered.
    view.setColor(Qt::blue);
    auto* bg = new HudBackground(view.contentItem());
    bg->setSize(QSizeF(360, 240));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QImage shot;
    // Grabs again until the far corner is no longer the view's blue, as the first frames may come
    // before the backdrop is drawn. The assignment inside the condition keeps the last grab for
    // the checks below.
    QTRY_VERIFY((shot = view.grabWindow()).pixelColor(350, 230) != QColor(Qt::blue));
    QVERIFY(qRed(shot.pixel(5, 3)) > qBlue(shot.pixel(5, 3)));
    // The view's blue would read 255 here, so a low value shows that the stretched texture covers
    // this corner too.
    QVERIFY(qBlue(shot.pixel(350, 230)) < 128);
  }

  void backgroundRepaintsOnlyOnThemeChange() {
    HudBackground bg;
    QCOMPARE(bg.themeRepaints(), 0);
    // Setting the value it already has must not count. The same is repeated for light below, so
    // the counter goes 0, 1, 1, 2.
    ThemeState::instance().setDark(true);  // no change
    QCOMPARE(bg.themeRepaints(), 0);
    ThemeState::instance().setDark(false);
    QCOMPARE(bg.themeRepaints(), 1);
    ThemeState::instance().setDark(false);
    QCOMPARE(bg.themeRepaints(), 1);
    ThemeState::instance().setDark(true);
    QCOMPARE(bg.themeRepaints(), 2);
  }

  void glowBoxPaintsShadowOutsideTheBox() {
    const auto d = hud::hudPanel(theme::buildHudTheme(Brightness::Dark), 0.9);
    const double bleed = d.bleed();
    QVERIFY(bleed > 30);  // 36 × 0.9 blur, less the spread
    // Room for the box and its bleed on both sides, so the glow is not cut off by the image's
    // edge.
    QImage img(int(100 + 2 * bleed), int(60 + 2 * bleed), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      QPainter p(&img);
      glow_paint::paintBox(&p, QRectF(bleed, bleed, 100, 60), d);
    }
    const int cx = int(bleed + 50);
    // The gradient ends at 92 % opacity, or 235, so 230 leaves a little slack.
    QVERIFY(qAlpha(img.pixel(cx, int(bleed + 30))) >= 230);  // the panel itself
    QVERIFY(qAlpha(img.pixel(cx, int(bleed) - 4)) > 0);      // glow just above it
    QCOMPARE(qAlpha(img.pixel(0, 0)), 0);                    // nothing at the far corner
    // The glow fades with distance: four pixels out is stronger than twenty.
    QVERIFY(qAlpha(img.pixel(cx, int(bleed) - 4)) > qAlpha(img.pixel(cx, int(bleed) - 20)));
  }

  // Shadows are kept once blurred: a box painted again draws the same pixels, and a
  // box whose shadow differs in colour or size gets a shadow of its own.
  void keptShadowsMatchTheirBox() {
    const auto panel = hud::hudPanel(theme::buildHudTheme(Brightness::Dark), 0.9);
    // Paints on a fresh transparent image sized to the box and its bleed, so two results are equal
    // only if both the size and the pixels agree.
    const auto paint = [](const hud::BoxDecoration& d, QSizeF size) {
      const double bleed = d.bleed();
      QImage img(int(size.width() + 2 * bleed), int(size.height() + 2 * bleed), QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::transparent);
      QPainter p(&img);
      glow_paint::paintBox(&p, QRectF(QPointF(bleed, bleed), size), d);
      return img;
    };
    const QImage first = paint(panel, QSizeF(100, 60));
    // The second painting can take the kept shadow, and must look exactly like the first, which
    // had to blur it.
    QCOMPARE(paint(panel, QSizeF(100, 60)), first);

    // A copy, so the original panel stays as it was for the later comparisons.
    auto recoloured = panel;
    QVERIFY(!recoloured.shadows.isEmpty());
    recoloured.shadows.first().color = QColor(0, 200, 0, 200);
    QVERIFY(paint(recoloured, QSizeF(100, 60)) != first);
    const QImage wider = paint(panel, QSizeF(140, 60));
    // Samples about 4 pixels to the right of the 140 wide box, which is 44 past where a 100 wide
    // one would end. A shadow kept for the narrower box and reused here would fall short.
    QVERIFY(qAlpha(wider.pixel(wider.width() - int(panel.bleed()) + 4, wider.height() / 2)) > 0);
    // The first box is painted once more after the others, to show that their shadows have not
    // taken the place of its own.
    QCOMPARE(paint(panel, QSizeF(100, 60)), first);
  }

  // The icon font is handed to the font database from the library's own pages: its
  // family is known and its glyphs draw.
  void iconFontDrawsItsGlyphs() {
    const int id = theme::addIconFont();
    // The font database reports a failed load with a negative id.
    QVERIFY(id >= 0);
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{QStringLiteral("Material Icons")});
    const QString family = ThemeState::iconFamily();
    QCOMPARE(family, QStringLiteral("Material Icons"));
    QFont font(family);
    font.setPixelSize(24);
    const QFontMetrics metrics(font);
    // Checked before drawing, because a missing character can still leave ink in the form of a
    // placeholder box.
    QVERIFY(metrics.inFontUcs4(0xE8B6));  // "search"
    QImage glyph(32, 32, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
      QPainter p(&glyph);
      p.setFont(font);
      p.setPen(Qt::black);
      // The code point fits in one UTF-16 unit, so a single QChar holds it.
      p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString(QChar(0xE8B6)));
    }
    // Counts pixels that are more than half opaque, which leaves out faint anti-aliased edges.
    // More than 40 of the 1024 must be inked, so a blank glyph fails.
    int inked = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        inked += qAlpha(glyph.pixel(x, y)) > 128;
    QVERIFY(inked > 40);
  }

  void blurKeepsMassAndSymmetry() {
    // The white square covers 15 to 25, 11 pixels a side, centred on 20. That leaves 15 empty
    // pixels on each side for the blur to spread into.
    QImage img(41, 41, QImage::Format_Alpha8);
    img.fill(0);
    for (int y = 15; y <= 25; ++y)
      for (int x = 15; x <= 25; ++x)
        img.scanLine(y)[x] = 255;
    glow_paint::blur(img, 4);
    long total = 0;
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 41; ++x)
        total += img.constScanLine(y)[x];
    // The square's mass is 121 × 255 = 30855, and a twentieth of that, 1542, may be lost or
    // gained.
    QVERIFY(qAbs(total - 121 * 255) < 121 * 255 / 20);  // integer division loses a little
    // Columns 10 and 30 are equally far from the centre, and so are the rows below. Unequal values
    // would mean the blur shifts the picture.
    QCOMPARE(img.constScanLine(20)[10], img.constScanLine(20)[30]);
    QCOMPARE(img.constScanLine(10)[20], img.constScanLine(30)[20]);
    // The centre must have given some of its mass away, so a blur that does nothing fails here
    // although it passes the checks above.
    QVERIFY(img.constScanLine(20)[20] < 255);
  }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
