/*
 * Packs RGBA pixels into one-bit rows wrapped in printer commands. The constructor writes the
 * page's opening, band() appends a header and its rows, and finish() closes the page, so the calls
 * must come in that order. The bytes go into the caller's array, which must outlive the writer.
 */
#include "utils/escpos.h"

#include <QImage>

#include <algorithm>

namespace escpos {

namespace {

void appendLe16(QByteArray& out, int value) {
  out.append(char(value & 0xFF));
  out.append(char((value >> 8) & 0xFF));
}

}  // namespace

RasterWriter::RasterWriter(QByteArray& out, int width, int height, int dots)
    : out_(out), width_(std::max(0, width)), w_(std::max(0, std::min(dots, width))), bytesPerRow_((w_ + 7) / 8) {
  // The reserve counts 5 opening bytes, 8 per band header and 7 closing ones: 200 rows of 576 dots
  // make 5 + 16 + 14400 + 7 = 14428.
  height = std::max(0, height);
  const int bands = (height + kBandRows - 1) / kBandRows;
  out_.reserve(out_.size() + 5 + 8 * qsizetype(bands) + qsizetype(bytesPerRow_) * height + 7);
  out_.append("\x1B\x40", 2);      // ESC @: initialise
  out_.append("\x1B\x61\x01", 3);  // ESC a 1: centre
}

void RasterWriter::band(const uchar* rgba, int rows) {
  rows = std::clamp(rows, 0, kBandRows);
  if (rows == 0)
    return;
  out_.append("\x1D\x76\x30\x00", 4);  // GS v 0, normal size
  appendLe16(out_, bytesPerRow_);
  appendLe16(out_, rows);
  const qsizetype start = out_.size();
  // The new rows start as zeros, which is white paper, so the loop only sets black dots.
  out_.resize(start + qsizetype(bytesPerRow_) * rows, '\0');
  auto* data = reinterpret_cast<uchar*>(out_.data() + start);
  for (int i = 0; i < rows; ++i) {
    // Steps by the full page width, not the sent width, so columns beyond the paper are skipped.
    const uchar* px = rgba + 4 * qsizetype(width_) * i;
    uchar* row = data + qsizetype(bytesPerRow_) * i;
    for (int x = 0; x < w_; ++x, px += 4) {
      if (px[3] < 128)
        continue;  // transparent counts as paper
      // Pure red weighs 76 and prints black, pure green 149 and stays white.
      if ((299 * px[0] + 587 * px[1] + 114 * px[2]) / 1000 < 140)
        row[x >> 3] |= uchar(0x80 >> (x & 7));
    }
  }
}

void RasterWriter::finish() {
  out_.append("\x1B\x64\x04", 3);      // ESC d 4: print and feed four lines
  out_.append("\x1D\x56\x42\x00", 4);  // GS V 66 0: feed and partial cut
}

QByteArray escposRaster(const uchar* rgba, int width, int height, int dots) {
  QByteArray out;
  height = std::max(0, height);
  RasterWriter page(out, width, height, dots);
  for (int y0 = 0; y0 < height; y0 += kBandRows)
    page.band(rgba + 4 * qsizetype(width) * y0, std::min(kBandRows, height - y0));
  page.finish();
  return out;
}

QByteArray escposRaster(const QImage& image, int dots) {
  const QImage rgba = image.format() == QImage::Format_RGBA8888 ? image
                                                                : image.convertToFormat(QImage::Format_RGBA8888);
  if (rgba.isNull())
    return escposRaster(nullptr, 0, 0, dots);
  // RGBA8888 rows are always 4-byte aligned, so they carry no padding.
  return escposRaster(rgba.constBits(), rgba.width(), rgba.height(), dots);
}

}  // namespace escpos
