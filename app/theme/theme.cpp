/*
 * Builds the palette for the dark or light look, mixes colours for it, and keeps the current
 * palette in one ThemeState that QML and C++ share. A change of brightness rebuilds the whole
 * palette and emits one changed signal, on which bindings read the colours again. Borders and
 * tints are computed from the palette on each read, so they need no update of their own. The text
 * fonts do not depend on brightness, and the icon font is registered once, when its family is
 * first asked for.
 */
#include "theme/theme.h"

#include <QFontDatabase>
#include <QJSEngine>
#include <QResource>

#include <cmath>

namespace theme {

// Replaces the alpha of c instead of multiplying it, so a translucent input does not get fainter.
// Opacity is clamped, then rounded: 0.35 gives 89.25, stored as 89.
QColor withOpacity(const QColor& c, double opacity) {
  QColor out = c;
  out.setAlpha(int(std::lround(255.0 * std::clamp(opacity, 0.0, 1.0))));
  return out;
}

QColor alphaBlend(const QColor& over, const QColor& under) {
  const int a = over.alpha();
  if (a == 0)
    return under;
  // Over an opaque colour the result is opaque too, so the weights a and inv add up to 255 and no
  // division by a combined alpha is needed.
  const int inv = 255 - a;
  int back = under.alpha();
  if (back == 255)
    return QColor((a * over.red() + inv * under.red()) / 255, (a * over.green() + inv * under.green()) / 255,
                  (a * over.blue() + inv * under.blue()) / 255);
  // What still shows of the lower colour through the upper one. With both alphas at 128, inv is
  // 127, back becomes 63 and outA 191. outA cannot be zero here, because a == 0 has already
  // returned.
  back = back * inv / 255;
  const int outA = a + back;
  return QColor((over.red() * a + under.red() * back) / outA, (over.green() * a + under.green() * back) / outA,
                (over.blue() * a + under.blue() * back) / outA, outA);
}

// t is not clamped here; callers keep it within 0..1 so that each channel stays in range.
QColor lerp(const QColor& a, const QColor& b, double t) {
  auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                mix(a.alpha(), b.alpha()));
}

HudTheme buildHudTheme(Brightness brightness) {
  const auto c = [](QRgb argb) { return QColor::fromRgba(argb); };
  HudTheme t;
  t.dark = brightness == Brightness::Dark;
  t.secondary = kBlue;
  t.snackText = c(0xFFE7ECFA);
  if (t.dark) {
    t.primary = kAccent;
    t.onPrimary = c(0xFF04070D);
    t.surface = c(0xFF0E1424);
    t.onSurface = c(0xFFE7ECFA);
    t.onSurfaceVariant = c(0xFF93A0BE);
    t.surfaceContainerHighest = c(0xFF172036);
    t.outline = t.outlineVariant = c(0xFF26324D);
    t.background = c(0xFF070A12);
    t.barBackground = c(0xFF090D18);
    t.drawerBackground = c(0xFF0A0F1C);
    t.fieldFill = t.chipBackground = t.snackBackground = c(0xFF111A2E);
    t.error = c(0xFFFFB4AB);  // the generated scheme's dark error
  } else {
    // The accent darkened for light surfaces: 251, 146, 60 moved 45% towards black gives 138, 80,
    // 33.
    t.primary = lerp(kAccent, Qt::black, 0.45);
    t.onPrimary = Qt::white;
    t.surface = Qt::white;
    t.onSurface = c(0xFF0B1020);
    t.onSurfaceVariant = c(0xFF55607A);
    t.surfaceContainerHighest = c(0xFFE9EDF7);
    t.outline = t.outlineVariant = c(0xFFD5DBEA);
    t.background = c(0xFFF3F5FB);
    t.barBackground = Qt::white;
    t.drawerBackground = Qt::white;
    t.fieldFill = c(0xFFF6F8FD);
    t.chipBackground = c(0xFFF1F4FB);
    t.snackBackground = c(0xFF1A2236);
    t.error = c(0xFFBA1A1A);  // the generated scheme's light error
  }
  return t;
}

}  // namespace theme

namespace {

QFont styled(double size, int weight, double spacing) {
  QFont f(QStringLiteral("Roboto"));
  f.setPixelSize(int(std::lround(size)));
  f.setWeight(QFont::Weight(weight));
  f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  f.setCapitalization(QFont::MixedCase);  // texts show as written, not upper-cased by the style
  return f;
}

}  // namespace

ThemeState::ThemeState() : t_(theme::buildHudTheme(theme::Brightness::Dark)) {}

ThemeState& ThemeState::instance() {
  static ThemeState state;
  return state;
}

ThemeState* ThemeState::create(QQmlEngine*, QJSEngine*) {
  // The object is a function-local static, so the QML engine must not delete it; ownership is
  // fixed before the pointer is handed over.
  QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
  return &instance();
}

void ThemeState::setDark(bool dark) {
  if (dark == t_.dark)
    return;
  // The palette is replaced before the signal, so handlers of changed already read the new
  // colours.
  t_ = theme::buildHudTheme(dark ? theme::Brightness::Dark : theme::Brightness::Light);
  Q_EMIT changed();
}

QColor ThemeState::cardColor() const { return t_.dark ? theme::withOpacity(t_.surface, 0.92) : t_.surface; }
QColor ThemeState::cardBorder() const { return accentAt(t_.dark ? 0.30 : 0.22); }

namespace theme {
int addIconFont() {
  // The font is stored uncompressed in the library: it is handed over where it lies,
  // so neither the font database nor each face keeps a copy of its own.
  const QResource font(QStringLiteral(":/tillora/icons/MaterialIcons-Regular.ttf"));
  // fromRawData only points at the resource's bytes, which must stay in place while the font is in
  // use. A compressed resource has no such bytes to point at and is unpacked into an array of its
  // own.
  const QByteArray data = font.compressionAlgorithm() == QResource::NoCompression
                              ? QByteArray::fromRawData(reinterpret_cast<const char*>(font.data()), font.size())
                              : font.uncompressedData();
  return QFontDatabase::addApplicationFontFromData(data);
}
}  // namespace theme

QString ThemeState::iconFamily() {
  // Runs once, and the outcome is kept for the life of the process. If the font could not be
  // added, the id is -1, the list is empty and the fixed name is used from then on.
  static const QString family = [] {
    const QStringList families = QFontDatabase::applicationFontFamilies(theme::addIconFont());
    return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
  }();
  return family;
}

QFont ThemeState::titleLarge() { return styled(22, 800, 0.6); }
QFont ThemeState::titleMedium() { return styled(16, 700, 0.4); }
QFont ThemeState::labelMedium() { return styled(12, 700, 1.1); }
QFont ThemeState::bodyMedium() { return styled(14, 400, 0.25); }
QFont ThemeState::bodyLarge() { return styled(16, 400, 0.5); }
QFont ThemeState::appBarTitle() { return styled(19, 800, 1.2); }
QFont ThemeState::buttonLabel() { return styled(14, 800, 1.0); }
QFont ThemeState::outlinedButtonLabel() { return styled(14, 700, 0.6); }
