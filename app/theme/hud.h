#pragma once

#include "theme/theme.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// Style routines for glowing panels and text.
namespace hud {

// A shadow around a box: its colour, blur radius and spread, centred unless offset.
struct BoxShadow {
  QColor color;
  double blurRadius = 0;
  double spreadRadius = 0;
  QPointF offset;
  bool operator==(const BoxShadow&) const = default;
};
QVariantMap shadowToVariant(const BoxShadow& s);  // {color, blur, spread, offset}

// How a rounded box is painted: shadows, then a linear gradient from `begin` to `end`
// (fractions of the box, (0,0) top-left), then the border inside its edge.
struct BoxDecoration {
  double radius = 0;
  QColor gradientStart, gradientEnd;
  QPointF begin{0, 0}, end{1, 1};
  QColor borderColor;
  double borderWidth = 0;
  QList<BoxShadow> shadows;

  QVariantMap toVariant() const;
  static BoxDecoration fromVariant(const QVariantMap& map);
  // How far the shadows reach beyond the box.
  double bleed() const;
};

struct TextStyle {
  QColor color;
  double size = 14;
  int weight = 400;
  double letterSpacing = 0;
  BoxShadow shadow;
  QFont font() const;
};

QList<BoxShadow> neonGlow(const QColor& color, double k);
// A glowing panel; `glow` 0..1; the tint defaults to the theme's primary colour.
BoxDecoration hudPanel(const theme::HudTheme& theme, double glow, std::optional<QColor> tint = std::nullopt);
TextStyle glowText(const QColor& color, double size);

// Blur radius to Gaussian sigma, the usual convention for box shadows.
double sigmaFor(double blurRadius);

}  // namespace hud

// The routines for QML. Pass Theme.dark so bindings follow the theme:
// decoration: Hud.hudPanel(Theme.dark, 0.35, tint)
class HudStyle : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Hud)
  QML_SINGLETON
public:
  static HudStyle* create(QQmlEngine*, QJSEngine*);

  Q_INVOKABLE QVariantList neonGlow(const QColor& color, double k) const;
  // An invalid tint (undefined from QML) means the theme's primary colour.
  Q_INVOKABLE QVariantMap hudPanel(bool dark, double glow, const QVariant& tint = QVariant()) const;
  // {font, color, shadowColor, shadowBlur}
  Q_INVOKABLE QVariantMap glowText(const QColor& color, double size) const;

private:
  HudStyle() = default;
};
