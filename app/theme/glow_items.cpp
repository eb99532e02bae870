/*
 * Draws decorated boxes and blurred text shadows as Qt Quick scene graph nodes. A changed property
 * or size calls update(), after which the scene graph calls updatePaintNode(); that discards the
 * old nodes and builds new ones from the current values. Both items paint beyond their content by
 * bleed(), so the content rectangle is the item's bounds shrunk by that amount on each side. The
 * root of each tree owns the textures its image nodes draw.
 */
#include "theme/glow_items.h"

#include "theme/glow_nodes.h"
#include "theme/glow_paint.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A node that keeps the textures its children draw, and frees them with them.
class TexturesNode : public QSGNode {
public:
  // An image node does not own its texture by default, so several nodes can share one and it is
  // still freed once, here.
  ~TexturesNode() override { qDeleteAll(textures_); }
  QSGTexture* keep(QSGTexture* t) {
    textures_.push_back(t);
    return t;
  }

private:
  std::vector<QSGTexture*> textures_;
};

void addImage(QQuickWindow* window, TexturesNode* root, QSGTexture* texture, const QRectF& source, const QRectF& target) {
  QSGImageNode* node = window->createImageNode();
  node->setTexture(texture);
  // The source is in texture pixels, the target in the item's own coordinates.
  node->setSourceRect(source);
  node->setRect(target);
  node->setFiltering(QSGTexture::Linear);
  root->appendChildNode(node);
}

QSGGeometryNode* meshNode(const glow_nodes::Mesh& mesh) {
  // Indices are 16 bits wide, so a mesh can address at most 65536 vertices. The type given here
  // must match the quint16 values copied below.
  auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), int(mesh.vertices.size()),
                                   int(mesh.indices.size()), QSGGeometry::UnsignedShortType);
  geometry->setDrawingMode(QSGGeometry::DrawTriangles);
  QSGGeometry::ColoredPoint2D* v = geometry->vertexDataAsColoredPoint2D();
  // QSGVertexColorMaterial expects premultiplied colours, and the values are passed on unchanged,
  // so the mesh must already hold them that way.
  for (const glow_nodes::Vertex& m : mesh.vertices)
    (v++)->set(m.x, m.y, m.r, m.g, m.b, m.a);
  std::memcpy(geometry->indexDataAsUShort(), mesh.indices.data(), mesh.indices.size() * sizeof(quint16));
  auto* node = new QSGGeometryNode;
  node->setGeometry(geometry);
  // Without the two ownership flags, geometry and material would leak whenever the tree is
  // rebuilt.
  node->setFlag(QSGNode::OwnsGeometry);
  node->setMaterial(new QSGVertexColorMaterial);
  node->setFlag(QSGNode::OwnsMaterial);
  return node;
}

bool softwareRenderer(QQuickWindow* window) {
  return window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
}

}  // namespace

// Qt Quick calls updatePaintNode() only for items with this flag.
GlowItem::GlowItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void GlowItem::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  // A move alone needs no new nodes, as they are built in item coordinates.
  if (now.size() != before.size())
    update();
}

GlowBox::GlowBox(QQuickItem* parent) : GlowItem(parent) {}

void GlowBox::setDecoration(const QVariantMap& d) {
  const auto next = hud::BoxDecoration::fromVariant(d);
  // Decorations are compared in their variant form; an equal one causes neither a signal nor a
  // repaint.
  if (next.toVariant() == decoration_.toVariant())
    return;
  decoration_ = next;
  Q_EMIT decorationChanged();
  update();
}

QSGNode* GlowBox::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  delete old;
  const double b = bleed();
  // With a bleed of 20, a 200 by 100 item holds a 160 by 60 box at (20, 20). An item no larger
  // than twice its bleed draws nothing.
  const QRectF box = boundingRect().adjusted(b, b, -b, -b);
  QQuickWindow* w = window();
  if (box.width() <= 0 || box.height() <= 0 || !w)
    return nullptr;
  auto* root = new TexturesNode;
  if (softwareRenderer(w)) {
    // That renderer draws no custom geometry: the box is painted whole there.
    const double dpr = w->effectiveDevicePixelRatio();
    // Sized in device pixels and rounded up: a width of 101 at ratio 1.5 gives 152. Setting the
    // ratio on the image lets the painter keep using item coordinates.
    QImage image(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
      // The inner scope ends the painter before the image is turned into a texture.
      QPainter p(&image);
      glow_paint::paintBox(&p, box, decoration_);
    }
    addImage(w, root, root->keep(w->createTextureFromImage(image)), QRectF(QPointF(0, 0), image.size()),
             boundingRect());
    return root;
  }
  // Siblings are drawn in the order they were appended, so the shadows come first and the box mesh
  // covers them.
  for (const hud::BoxShadow& s : decoration_.shadows) {
    const QRectF r = glow_paint::shadowRect(box, s);
    // A negative spread can shrink a shadow to nothing; such a shadow, or a fully transparent one,
    // gets no texture.
    if (r.width() <= 0 || r.height() <= 0 || s.color.alpha() == 0)
      continue;
    const auto shadow = glow_nodes::boxShadow(r, decoration_.radius + s.spreadRadius, hud::sigmaFor(s.blurRadius));
    // One tinted texture serves all patches of this shadow.
    QSGTexture* texture = root->keep(w->createTextureFromImage(glow_paint::tint(shadow.mask, s.color)));
    for (const glow_nodes::Patch& p : shadow.patches)
      addImage(w, root, texture, p.source, p.target);
  }
  root->appendChildNode(meshNode(glow_nodes::boxMesh(box, decoration_)));
  return root;
}

TextGlow::TextGlow(QQuickItem* parent) : GlowItem(parent) {}

void TextGlow::touched() {
  Q_EMIT changed();
  update();
}
void TextGlow::setText(const QString& v) {
  if (v != text_) {
    text_ = v;
    touched();
  }
}
void TextGlow::setFont(const QFont& v) {
  if (v != font_) {
    font_ = v;
    touched();
  }
}
void TextGlow::setColor(const QColor& v) {
  if (v != color_) {
    color_ = v;
    touched();
  }
}
void TextGlow::setBlurRadius(double v) {
  if (v != blur_) {
    blur_ = v;
    touched();
  }
}
void TextGlow::setAlignment(int v) {
  if (v != alignment_) {
    alignment_ = v;
    touched();
  }
}

double TextGlow::bleed() const { return glow_paint::padFor(hud::sigmaFor(blur_)); }

QSGNode* TextGlow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  delete old;
  const double b = bleed();
  const QRectF rect = boundingRect().adjusted(b, b, -b, -b);
  QQuickWindow* w = window();
  const QImage image =
      w ? glow_paint::textShadow(rect.size(), text_, font_, alignment_, {color_, blur_, 0, {}}) : QImage();
  // Also taken when the item has no window, since the image is then left null.
  if (image.isNull())
    return nullptr;
  // The shadow is padded by the blur's reach, which is the item's bleed: it starts at the item's corner.
  auto* root = new TexturesNode;
  const QRectF whole(QPointF(0, 0), image.size());
  // Source and target are the same rectangle, so one image pixel covers one item unit.
  addImage(w, root, root->keep(w->createTextureFromImage(image)), whole, whole);
  return root;
}
