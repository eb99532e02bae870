/*
 * Makes blurred 8-bit shadow masks on the CPU, keeps them in a shared cache and colours them on
 * use. A mask is drawn into a padded Alpha8 image, blurred and stored under the numbers and text
 * that shaped it. paintBox and textShadow then tint it, while glow_nodes::boxShadow takes it bare
 * from boxShadowMask. Anything new that changes a mask's pixels has to go into its key, or a stale
 * mask is returned.
 */
#include "theme/glow_paint.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace glow_paint {
namespace {

// Widths of three box blurs that together approximate a Gaussian of `sigma`.
std::array<int, 3> boxSizes(double sigma) {
  const int n = 3;
  const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
  // Widths must be odd so that each window is centred on its pixel and the image doesn't shift.
  // For sigma 2 the ideal is sqrt(17), about 4.1, so wl is 3 and wu is 5; mIdeal is 1.5, rounded
  // to 2, and the passes are 3, 3 and 5 wide.
  int wl = int(std::floor(ideal));
  if (wl % 2 == 0)
    --wl;
  const int wu = wl + 2;
  const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0 * wl - 4);
  const int m = int(std::lround(mIdeal));
  return {0 < m ? wl : wu, 1 < m ? wl : wu, 2 < m ? wl : wu};
}

// One box pass along rows (stride 1) or columns (stride w); outside counts as 0.
void boxPass(std::vector<int>& src, std::vector<int>& dst, int w, int h, int r, bool rows) {
  const int lines = rows ? h : w;
  const int len = rows ? w : h;
  const int step = rows ? 1 : w;
  const int width = 2 * r + 1;
  for (int l = 0; l < lines; ++l) {
    const int base = rows ? l * w : l;
    // A running sum over the window, so the cost per pixel doesn't grow with r. `src` and `dst`
    // must be different buffers: a pixel is dropped from the sum after its own place in `dst` has
    // been written.
    int sum = 0;
    for (int i = 0; i <= r && i < len; ++i)
      sum += src[base + i * step];
    for (int i = 0; i < len; ++i) {
      dst[base + i * step] = sum / width;
      const int add = i + r + 1;
      const int drop = i - r;
      if (add < len)
        sum += src[base + add * step];
      if (drop >= 0)
        sum -= src[base + drop * step];
    }
  }
}

QPainterPath rounded(const QRectF& r, double radius) {
  QPainterPath path;
  const double rr = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  path.addRoundedRect(r, rr, rr);
  return path;
}

// Blurred masks already made, by everything that shapes them: a box shadow of the
// same size, corner and blur (list rows, cards, fields) or a rebuilt node is made
// without blurring again. Masks are 8-bit and tinted when used, so one mask serves
// every colour. Nodes are made on the render threads, so the cache is locked.
class MaskCache {
public:
  template <typename Make>
  QImage get(const QByteArray& key, Make make) {
    {
      // The image is copied under the lock because an insert on another thread may delete the
      // cached object. The copy shares its pixels, so it is cheap.
      QMutexLocker lock(&mutex_);
      if (const QImage* found = cache_.object(key))
        return *found;
    }
    // Made outside the lock so that a slow blur doesn't hold up other threads. Two threads may
    // make the same mask at once; the later insert replaces the earlier one.
    QImage made = make();
    QMutexLocker lock(&mutex_);
    // QCache deletes an object at once if its cost exceeds the whole budget, so the caller gets
    // `made` and not the cached pointer.
    cache_.insert(key, new QImage(made), std::max<qsizetype>(1, made.sizeInBytes() / 1024));
    return made;
  }

private:
  QMutex mutex_;
  QCache<QByteArray, QImage> cache_{2 * 1024};  // in KiB
};

MaskCache& masks() {
  static MaskCache cache;
  return cache;
}

// Numbers go in as raw bytes, so only exactly equal values share a mask. Box and text keys both
// start with four doubles, but a text key goes on after them, so the two kinds can't collide.
QByteArray keyOf(std::initializer_list<double> numbers, const QString& text = {}) {
  QByteArray key;
  for (double n : numbers)
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
  key.append(text.toUtf8());
  return key;
}

}  // namespace

void blur(QImage& img, double sigma) {
  if (sigma <= 0 || img.isNull())
    return;
  const int w = img.width(), h = img.height();
  std::vector<int> a(size_t(w) * h), b(a.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      a[size_t(y) * w + x] = img.constScanLine(y)[x];
  for (int size : boxSizes(sigma)) {
    const int r = (size - 1) / 2;
    // Rows go from `a` to `b` and columns back, so `a` holds the result after each round.
    boxPass(a, b, w, h, r, true);
    boxPass(b, a, w, h, r, false);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.scanLine(y)[x] = uchar(std::clamp(a[size_t(y) * w + x], 0, 255));
}

int padFor(double sigma) { return int(std::ceil(3 * sigma)); }

QImage tint(const QImage& mask, const QColor& color) {
  QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
  const int ca = color.alpha();
  for (int y = 0; y < mask.height(); ++y) {
    const uchar* m = mask.constScanLine(y);
    auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < mask.width(); ++x) {
      // Colour channels are scaled by the final alpha, as the premultiplied format requires: mask
      // 128 with opaque red gives alpha 128 and red 128.
      const int a = m[x] * ca / 255;
      o[x] = qRgba(color.red() * a / 255, color.green() * a / 255, color.blue() * a / 255, a);
    }
  }
  return out;
}

QImage boxShadowMask(const QSizeF& size, double corner, double sigma) {
  return masks().get(keyOf({size.width(), size.height(), corner, sigma}), [&] {
    const int pad = padFor(sigma);
    QImage mask(int(std::ceil(size.width())) + 2 * pad, int(std::ceil(size.height())) + 2 * pad, QImage::Format_Alpha8);
    mask.fill(0);
    {
      QPainter mp(&mask);
      mp.setRenderHint(QPainter::Antialiasing);
      // Alpha8 keeps only the coverage, so any opaque colour would do. The painter's scope ends
      // before blur() writes to the pixels directly.
      mp.fillPath(rounded(QRectF(pad, pad, size.width(), size.height()), corner), Qt::black);
    }
    blur(mask, sigma);
    return mask;
  });
}

QRectF shadowRect(const QRectF& box, const hud::BoxShadow& s) {
  return box.adjusted(-s.spreadRadius, -s.spreadRadius, s.spreadRadius, s.spreadRadius).translated(s.offset);
}

void paintBox(QPainter* p, const QRectF& box, const hud::BoxDecoration& d) {
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  for (const auto& s : d.shadows) {
    const QRectF r = shadowRect(box, s);
    // A negative spread can shrink the box to nothing: -20 on a box 40 high leaves no height.
    if (r.width() <= 0 || r.height() <= 0 || s.color.alpha() == 0)
      continue;
    const double sigma = hud::sigmaFor(s.blurRadius);
    const int pad = padFor(sigma);
    p->drawImage(r.topLeft() - QPointF(pad, pad), tint(boxShadowMask(r.size(), d.radius + s.spreadRadius, sigma), s.color));
  }
  QLinearGradient g(box.left() + d.begin.x() * box.width(), box.top() + d.begin.y() * box.height(),
                    box.left() + d.end.x() * box.width(), box.top() + d.end.y() * box.height());
  g.setColorAt(0, d.gradientStart);
  g.setColorAt(1, d.gradientEnd);
  p->fillPath(rounded(box, d.radius), g);
  if (d.borderWidth > 0 && d.borderColor.alpha() > 0) {
    // A stroke is centred on its path, so the path moves in by half the width to keep the border
    // inside the box. With radius 16 and width 2 the path's radius is 15.
    const double half = d.borderWidth / 2;
    p->setPen(QPen(d.borderColor, d.borderWidth));
    p->setBrush(Qt::NoBrush);
    p->drawPath(rounded(box.adjusted(half, half, -half, -half), d.radius - half));
  }
  p->restore();
}

QImage textShadow(const QSizeF& size, const QString& text, const QFont& font, int flags, const hud::BoxShadow& shadow) {
  if (text.isEmpty() || size.isEmpty() || shadow.color.alpha() == 0)
    return {};
  const double sigma = hud::sigmaFor(shadow.blurRadius);
  const QByteArray key = keyOf({size.width(), size.height(), sigma, double(flags)}, font.key() + QLatin1Char('\n') + text);
  const QImage mask = masks().get(key, [&] {
    const int pad = padFor(sigma);
    QImage m(int(std::ceil(size.width())) + 2 * pad, int(std::ceil(size.height())) + 2 * pad, QImage::Format_Alpha8);
    m.fill(0);
    {
      QPainter mp(&m);
      mp.setRenderHint(QPainter::TextAntialiasing);
      mp.setFont(font);
      mp.setPen(Qt::black);
      mp.drawText(QRectF(pad, pad, size.width(), size.height()), flags, text);
    }
    blur(m, sigma);
    return m;
  });
  return tint(mask, shadow.color);
}

}  // namespace glow_paint
