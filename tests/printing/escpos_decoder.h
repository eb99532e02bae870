#pragma once

// An ESC/POS reader for the tests, independent of the encoder: it walks the
// byte stream command by command and rebuilds the printed bit images.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

namespace escpos_test {

struct Command {
  enum Kind { Init, Align, Raster, Feed, Cut } kind;
  int a = 0;  // Align: n; Raster: mode; Feed: lines; Cut: function
  int b = 0;  // Cut: n
  int bytesPerRow = 0;
  int rows = 0;
  QByteArray data;
};

struct Decoded {
  QList<Command> commands;
  QString error;  // empty when the stream parsed to its end
};

inline Command make(Command::Kind kind, int a = 0, int b = 0) {
  Command c{kind, 0, 0, 0, 0, {}};
  c.a = a;
  c.b = b;
  return c;
}

inline Decoded decode(const QByteArray& s) {
  Decoded out;
  const auto u = [&](qsizetype i) { return i < s.size() ? int(uchar(s[i])) : -1; };
  qsizetype i = 0;
  while (i < s.size()) {
    const int c0 = u(i), c1 = u(i + 1);
    if (c0 == 0x1B && c1 == 0x40) {
      out.commands.append(make(Command::Init));
      i += 2;
    } else if (c0 == 0x1B && c1 == 0x61 && u(i + 2) >= 0) {
      out.commands.append(make(Command::Align, u(i + 2)));
      i += 3;
    } else if (c0 == 0x1B && c1 == 0x64 && u(i + 2) >= 0) {
      out.commands.append(make(Command::Feed, u(i + 2)));
      i += 3;
    } else if (c0 == 0x1D && c1 == 0x56 && u(i + 3) >= 0) {
      out.commands.append(make(Command::Cut, u(i + 2), u(i + 3)));
      i += 4;
    } else if (c0 == 0x1D && c1 == 0x76 && u(i + 2) == 0x30 && u(i + 7) >= 0) {
      Command r = make(Command::Raster, u(i + 3));
      r.bytesPerRow = u(i + 4) | (u(i + 5) << 8);
      r.rows = u(i + 6) | (u(i + 7) << 8);
      const qsizetype n = qsizetype(r.bytesPerRow) * r.rows;
      if (i + 8 + n > s.size()) {
        out.error = QStringLiteral("raster data runs past the end at %1").arg(i);
        return out;
      }
      r.data = s.mid(i + 8, n);
      out.commands.append(r);
      i += 8 + n;
    } else {
      out.error = QStringLiteral("unknown bytes %1 %2 at %3").arg(c0, 2, 16).arg(c1, 2, 16).arg(i);
      return out;
    }
  }
  return out;
}

// The dots of consecutive raster bands stacked into one picture: rows of booleans.
struct Bitmap {
  int width = 0;  // in dots (bytes per row x 8)
  QVector<QVector<bool>> rows;
  bool operator==(const Bitmap&) const = default;
};

inline Bitmap stack(const QList<Command>& bands) {
  Bitmap bm;
  for (const Command& band : bands) {
    bm.width = band.bytesPerRow * 8;
    for (int r = 0; r < band.rows; ++r) {
      QVector<bool> row(bm.width);
      for (int x = 0; x < bm.width; ++x)
        row[x] = uchar(band.data[r * band.bytesPerRow + x / 8]) & (1 << (7 - x % 8));
      bm.rows.append(row);
    }
  }
  return bm;
}

}  // namespace escpos_test
