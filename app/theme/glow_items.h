#pragma once

#include "theme/hud.h"

#include <QFont>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// An item drawn from its own scene-graph nodes, made again when its size changes.
class GlowItem : public QQuickItem {
  Q_OBJECT
public:
  explicit GlowItem(QQuickItem* parent = nullptr);

protected:
  void geometryChange(const QRectF& now, const QRectF& before) override;
};

// A decorated box; the item reaches `bleed` beyond the box on every side so the
// shadows have room: GlowBox { anchors.fill: parent; anchors.margins: -bleed }.
// Its shadows are small stretched textures and its fill and border plain geometry.
class GlowBox : public GlowItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap decoration READ decoration WRITE setDecoration NOTIFY decorationChanged)
  Q_PROPERTY(double bleed READ bleed NOTIFY decorationChanged)
public:
  explicit GlowBox(QQuickItem* parent = nullptr);
  QVariantMap decoration() const { return decoration_.toVariant(); }
  void setDecoration(const QVariantMap& d);
  double bleed() const { return decoration_.bleed(); }

Q_SIGNALS:
  void decorationChanged();

protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
  hud::BoxDecoration decoration_;
};

// The glowing shadow of a text, placed behind a Text of the same font and text:
// TextGlow { anchors.fill: parent; anchors.margins: -bleed; z: -1 }.
class TextGlow : public GlowItem {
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

Q_SIGNALS:
  void changed();

protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
  void touched();
  QString text_;
  QFont font_;
  QColor color_;
  double blur_ = 12;
  int alignment_ = Qt::AlignLeft | Qt::AlignTop;
};
