#pragma once

#include "theme/hud.h"

#include <QFont>
#include <QImage>
#include <QRectF>

class QPainter;

// Box decorations and text shadows, with blurred shadows made in software so they
// look the same on every renderer.
namespace glow_paint {

// Gaussian blur of an Alpha8 image in place (three box passes).
void blur(QImage& alpha8, double sigma);
// How far a blur of `sigma` reaches: the padding around a blurred mask.
int padFor(double sigma);
// The mask coloured: premultiplied, `color`'s alpha scaled by the mask.
QImage tint(const QImage& mask, const QColor& color);
// The blurred Alpha8 mask of a rounded box of `size` with its corner radius, padded by
// padFor(sigma) on every side. Masks are kept once made.
QImage boxShadowMask(const QSizeF& size, double corner, double sigma);
// The box a shadow is cast from: `box` grown by its spread and moved by its offset.
QRectF shadowRect(const QRectF& box, const hud::BoxShadow& s);
// Shadows, then the gradient fill, then the border of a rounded box at `box`.
void paintBox(QPainter* p, const QRectF& box, const hud::BoxDecoration& d);
// The blurred, tinted shadow of `text` laid out in a box of `size` with the alignment
// `flags`, padded by padFor(sigma); null when there is nothing to draw.
QImage textShadow(const QSizeF& size, const QString& text, const QFont& font, int flags, const hud::BoxShadow& shadow);

}  // namespace glow_paint
