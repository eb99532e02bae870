/*
 * Builds the looks of glowing panels and texts as plain values and converts them to and from the
 * variant maps QML uses. The free functions pick colours, blurs and gradients from a theme or a
 * colour; HudStyle calls them and hands the results to QML as maps. GlowBox turns such a map back
 * into a BoxDecoration, so both conversions have to use the same key names.
 */
#include "theme/hud.h"

#include <QJSEngine>

#include <algorithm>

namespace hud {

QVariantMap shadowToVariant(const BoxShadow& s) {
  return {{QStringLiteral("color"), s.color},
          {QStringLiteral("blur"), s.blurRadius},
          {QStringLiteral("spread"), s.spreadRadius},
          {QStringLiteral("offset"), s.offset}};
}

double sigmaFor(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

QVariantMap BoxDecoration::toVariant() const {
  QVariantList list;
  for (const auto& s : shadows)
    list.append(shadowToVariant(s));
  return {{QStringLiteral("radius"), radius},
          {QStringLiteral("gradientStart"), gradientStart},
          {QStringLiteral("gradientEnd"), gradientEnd},
          {QStringLiteral("begin"), begin},
          {QStringLiteral("end"), end},
          {QStringLiteral("borderColor"), borderColor},
          {QStringLiteral("borderWidth"), borderWidth},
          {QStringLiteral("shadows"), list}};
}

BoxDecoration BoxDecoration::fromVariant(const QVariantMap& m) {
  BoxDecoration d;
  d.radius = m.value(QStringLiteral("radius")).toDouble();
  d.gradientStart = m.value(QStringLiteral("gradientStart")).value<QColor>();
  // Without an end colour the start colour serves for both, which gives a flat fill.
  d.gradientEnd = m.value(QStringLiteral("gradientEnd"), m.value(QStringLiteral("gradientStart"))).value<QColor>();
  d.begin = m.value(QStringLiteral("begin"), QPointF(0, 0)).toPointF();
  d.end = m.value(QStringLiteral("end"), QPointF(1, 1)).toPointF();
  d.borderColor = m.value(QStringLiteral("borderColor")).value<QColor>();
  d.borderWidth = m.value(QStringLiteral("borderWidth")).toDouble();
  for (const QVariant& v : m.value(QStringLiteral("shadows")).toList()) {
    const QVariantMap s = v.toMap();
    d.shadows.append({s.value(QStringLiteral("color")).value<QColor>(), s.value(QStringLiteral("blur")).toDouble(),
                      s.value(QStringLiteral("spread")).toDouble(), s.value(QStringLiteral("offset")).toPointF()});
  }
  return d;
}

double BoxDecoration::bleed() const {
  // Starting at 0 keeps the result from going negative when a spread does. neonGlow with k = 1
  // gives 30.7 for its first shadow and 59.9 for its second, so the bleed is 60. The larger offset
  // counts on every side, because the bleed is a single margin.
  double out = 0;
  for (const auto& s : shadows)
    out = std::max(out, s.spreadRadius + 3 * sigmaFor(s.blurRadius) +
                            std::max(std::abs(s.offset.x()), std::abs(s.offset.y())));
  return std::ceil(out);
}

QFont TextStyle::font() const {
  QFont f(QStringLiteral("Roboto"));
  // Pixel sizes are whole numbers, so 14.6 becomes 15.
  f.setPixelSize(int(std::lround(size)));
  f.setWeight(QFont::Weight(weight));
  f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

QList<BoxShadow> neonGlow(const QColor& color, double k) {
  return {{theme::withOpacity(color, 0.28 * k), 18 * k, -2, {}},
          {theme::withOpacity(color, 0.12 * k), 36 * k, -4, {}}};
}

BoxDecoration hudPanel(const theme::HudTheme& t, double glow, std::optional<QColor> tint) {
  const QColor c = tint.value_or(t.primary);
  BoxDecoration d;
  d.radius = 16;
  d.begin = {0, 0};
  d.end = {1, 1};
  d.borderWidth = 1;
  d.borderColor = theme::withOpacity(c, t.dark ? 0.38 : 0.30);
  // Only the dark panel uses `glow`, which scales both the blur and the opacity of its two
  // shadows. The light one has a single faint shadow of fixed size, so its bleed stays 26.
  if (t.dark) {
    d.gradientStart = theme::alphaBlend(theme::withOpacity(c, 0.10), t.surface);
    d.gradientEnd = theme::withOpacity(t.surface, 0.92);
    d.shadows = neonGlow(c, glow);
  } else {
    d.gradientStart = theme::alphaBlend(theme::withOpacity(c, 0.06), t.surface);
    d.gradientEnd = t.surface;
    d.shadows = {{theme::withOpacity(c, 0.10), 14, 0, {}}};
  }
  return d;
}

TextStyle glowText(const QColor& color, double size) {
  return {color, size, 800, 0.3, {theme::withOpacity(color, 0.55), 12, 0, {}}};
}

}  // namespace hud

HudStyle* HudStyle::create(QQmlEngine*, QJSEngine*) {
  static HudStyle style;
  // The object is static, so the QML engine must not take ownership and delete it.
  QJSEngine::setObjectOwnership(&style, QJSEngine::CppOwnership);
  return &style;
}

QVariantList HudStyle::neonGlow(const QColor& color, double k) const {
  QVariantList out;
  for (const auto& s : hud::neonGlow(color, k))
    out.append(hud::shadowToVariant(s));
  return out;
}

QVariantMap HudStyle::hudPanel(bool dark, double glow, const QVariant& tint) const {
  const auto t = theme::buildHudTheme(dark ? theme::Brightness::Dark : theme::Brightness::Light);
  std::optional<QColor> c;
  // A string can be convertible to a colour by type and still name none, so the converted value is
  // checked as well.
  if (tint.isValid() && tint.canConvert<QColor>() && tint.value<QColor>().isValid())
    c = tint.value<QColor>();
  return hud::hudPanel(t, glow, c).toVariant();
}

QVariantMap HudStyle::glowText(const QColor& color, double size) const {
  // Only the shadow's colour and blur are passed on; its spread and offset are zero.
  const auto s = hud::glowText(color, size);
  return {{QStringLiteral("font"), s.font()},
          {QStringLiteral("color"), s.color},
          {QStringLiteral("shadowColor"), s.shadow.color},
          {QStringLiteral("shadowBlur"), s.shadow.blurRadius}};
}
