#pragma once

#include <QByteArray>

class QImage;

// ESC/POS raster output for thermal receipt printers.
namespace escpos {

// Rows per raster band: printers buffer at most this many rows of one image.
inline constexpr int kBandRows = 128;

// One page image (RGBA, 4 bytes a pixel, rows from the top without padding) as
// the bytes that print it: initialise, centre, raster bands of at most 128
// rows, feed four lines, partial cut. Only the first `dots` columns are sent.
QByteArray escposRaster(const uchar* rgba, int width, int height, int dots);
// The same for an image of any format.
QByteArray escposRaster(const QImage& image, int dots);

}  // namespace escpos
