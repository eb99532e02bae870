#pragma once

#include "theme/hud.h"

#include <QImage>
#include <QRectF>

#include <vector>

// The pieces a glowing box is drawn from: small textures and plain geometry, instead
// of a painted image (and its texture) as large as the box and its glow.
namespace glow_nodes {

// A part of an image drawn into a rectangle.
struct Patch {
  QRectF source;  // in image pixels
  QRectF target;  // in item coordinates
};

// A box shadow as a small blurred mask whose middle row and column are stretched:
// along a straight edge the shadow is the same everywhere, so the mask holds only the
// corners and a little of each edge. A side too short to stretch is drawn whole. The
// mask of a wide blur is made at half size.
struct ShadowPatches {
  QImage mask;                 // Alpha8, blurred
  std::vector<Patch> patches;  // 1, 3 or 9
};
ShadowPatches boxShadow(const QRectF& shadowBox, double corner, double sigma);

// A vertex of the box's fill and border: position and premultiplied colour.
struct Vertex {
  float x, y;
  uchar r, g, b, a;
};
struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<quint16> indices;  // triangles
};
// The rounded box's gradient fill, then its border inside the edge; every edge fades
// out over one pixel so curves are smooth without multisampling.
Mesh boxMesh(const QRectF& box, const hud::BoxDecoration& d);

}  // namespace glow_nodes
