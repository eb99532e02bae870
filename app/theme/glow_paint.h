#pragma once

#include "theme/hud.h"

#include <QFont>
#include <QImage>
#include <QQuickPaintedItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QPainter;

// Painting of box decorations and text shadows, with blurred shadows drawn in
// software so they look the same on every renderer.
namespace glow_paint {

// Gaussian blur of an Alpha8 image in place (three box passes).
void blur(QImage& alpha8, double sigma);
// Shadows, then the gradient fill, then the border of a rounded box at `box`.
void paintBox(QPainter* p, const QRectF& box, const hud::BoxDecoration& d);
// The blurred shadow of `text` laid out in `rect` with the alignment `flags`.
void paintTextShadow(QPainter* p, const QRectF& rect, const QString& text, const QFont& font, int flags,
                     const hud::BoxShadow& shadow);

}  // namespace glow_paint

// A decorated box; the item reaches `bleed` beyond the box on every side so the
// shadows have room: GlowBox { anchors.fill: parent; anchors.margins: -bleed }.
class GlowBox : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap decoration READ decoration WRITE setDecoration NOTIFY decorationChanged)
  Q_PROPERTY(double bleed READ bleed NOTIFY decorationChanged)
public:
  explicit GlowBox(QQuickItem* parent = nullptr);
  QVariantMap decoration() const { return decoration_.toVariant(); }
  void setDecoration(const QVariantMap& d);
  double bleed() const { return decoration_.bleed(); }
  void paint(QPainter* p) override;

Q_SIGNALS:
  void decorationChanged();

private:
  hud::BoxDecoration decoration_;
};

// The glowing shadow of a text, placed behind a Text of the same font and text:
// TextGlow { anchors.fill: parent; anchors.margins: -bleed; z: -1 }.
class TextGlow : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY changed)
  Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY changed)  // Qt::Alignment flags
  Q_PROPERTY(double bleed READ bleed NOTIFY changed)
public:
  explicit TextGlow(QQuickItem* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& v);
  QFont font() const { return font_; }
  void setFont(const QFont& v);
  QColor color() const { return color_; }
  void setColor(const QColor& v);
  double blurRadius() const { return blur_; }
  void setBlurRadius(double v);
  int alignment() const { return alignment_; }
  void setAlignment(int v);
  double bleed() const;
  void paint(QPainter* p) override;

Q_SIGNALS:
  void changed();

private:
  void touched();
  QString text_;
  QFont font_;
  QColor color_;
  double blur_ = 12;
  int alignment_ = Qt::AlignLeft | Qt::AlignTop;
};
