#pragma once

#include <QByteArray>

class QImage;

// ESC/POS raster output for thermal receipt printers.
namespace escpos {

// Rows per raster band: printers buffer at most this many rows of one image.
inline constexpr int kBandRows = 128;

// The bytes of one page, built band by band so the page never has to be in memory
// whole: initialise, centre, one raster band per call of band(), feed four lines,
// partial cut. Only the first `dots` columns are sent.
class RasterWriter {
public:
  // `width` is the page's width in pixels, `height` its height in rows (for the size
  // of the output, which is reserved at once).
  RasterWriter(QByteArray& out, int width, int height, int dots);
  // The next band: `rows` rows (at most kBandRows) of RGBA pixels, 4 bytes a pixel,
  // rows of `width` pixels without padding.
  void band(const uchar* rgba, int rows);
  // The feed and the cut that end the page.
  void finish();

private:
  QByteArray& out_;
  int width_;
  int w_;
  int bytesPerRow_;
};

// One page image (RGBA, 4 bytes a pixel, rows from the top without padding) as
// the bytes that print it: initialise, centre, raster bands of at most 128
// rows, feed four lines, partial cut. Only the first `dots` columns are sent.
QByteArray escposRaster(const uchar* rgba, int width, int height, int dots);
// The same for an image of any format.
QByteArray escposRaster(const QImage& image, int dots);

}  // namespace escpos
