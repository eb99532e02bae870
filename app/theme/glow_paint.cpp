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

// The mask blurred and tinted, ready to draw at `origin`.
QImage tint(const QImage& mask, const QColor& color) {
  QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
  const int ca = color.alpha();
  for (int y = 0; y < mask.height(); ++y) {
    const uchar* m = mask.constScanLine(y);
    auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < mask.width(); ++x) {
      const int a = m[x] * ca / 255;
      o[x] = qRgba(color.red() * a / 255, color.green() * a / 255, color.blue() * a / 255, a);
    }
  }
  return out;
}

// Blurred shadows already made, by everything that shapes them: a box of the same
// size and shadow (list rows, cards, fields) or a repaint is drawn without blurring
// again. Items paint on the render threads, so the cache is locked.
class ShadowCache {
public:
  template <typename Make>
  QImage get(const QByteArray& key, Make make) {
    {
      QMutexLocker lock(&mutex_);
      if (const QImage* found = cache_.object(key))
        return *found;
    }
    QImage made = make();
    QMutexLocker lock(&mutex_);
    cache_.insert(key, new QImage(made), std::max<qsizetype>(1, made.sizeInBytes() / 1024));
    return made;
  }

private:
  QMutex mutex_;
  QCache<QByteArray, QImage> cache_{8 * 1024};  // in KiB
};

ShadowCache& shadows() {
  static ShadowCache cache;
  return cache;
}

QByteArray keyOf(std::initializer_list<double> numbers, const QColor& color, const QString& text = {}) {
  QByteArray key;
  for (double n : numbers)
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
  const QRgb rgba = color.rgba();
  key.append(reinterpret_cast<const char*>(&rgba), sizeof rgba);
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
    boxPass(a, b, w, h, r, true);
    boxPass(b, a, w, h, r, false);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.scanLine(y)[x] = uchar(std::clamp(a[size_t(y) * w + x], 0, 255));
}

void paintBox(QPainter* p, const QRectF& box, const hud::BoxDecoration& d) {
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  for (const auto& s : d.shadows) {
    const QRectF r = box.adjusted(-s.spreadRadius, -s.spreadRadius, s.spreadRadius, s.spreadRadius)
                         .translated(s.offset);
    if (r.width() <= 0 || r.height() <= 0 || s.color.alpha() == 0)
      continue;
    const double sigma = hud::sigmaFor(s.blurRadius);
    const int pad = int(std::ceil(3 * sigma));
    const double corner = d.radius + s.spreadRadius;
    const QImage shadow = shadows().get(keyOf({r.width(), r.height(), corner, sigma}, s.color), [&] {
      QImage mask(int(std::ceil(r.width())) + 2 * pad, int(std::ceil(r.height())) + 2 * pad, QImage::Format_Alpha8);
      mask.fill(0);
      {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.fillPath(rounded(QRectF(pad, pad, r.width(), r.height()), corner), Qt::black);
      }
      blur(mask, sigma);
      return tint(mask, s.color);
    });
    p->drawImage(r.topLeft() - QPointF(pad, pad), shadow);
  }
  QLinearGradient g(box.left() + d.begin.x() * box.width(), box.top() + d.begin.y() * box.height(),
                    box.left() + d.end.x() * box.width(), box.top() + d.end.y() * box.height());
  g.setColorAt(0, d.gradientStart);
  g.setColorAt(1, d.gradientEnd);
  p->fillPath(rounded(box, d.radius), g);
  if (d.borderWidth > 0 && d.borderColor.alpha() > 0) {
    const double half = d.borderWidth / 2;
    p->setPen(QPen(d.borderColor, d.borderWidth));
    p->setBrush(Qt::NoBrush);
    p->drawPath(rounded(box.adjusted(half, half, -half, -half), d.radius - half));
  }
  p->restore();
}

void paintTextShadow(QPainter* p, const QRectF& rect, const QString& text, const QFont& font, int flags,
                     const hud::BoxShadow& shadow) {
  if (text.isEmpty() || rect.isEmpty() || shadow.color.alpha() == 0)
    return;
  const double sigma = hud::sigmaFor(shadow.blurRadius);
  const int pad = int(std::ceil(3 * sigma));
  const QByteArray key = keyOf({rect.width(), rect.height(), sigma, double(flags)}, shadow.color,
                               font.key() + QLatin1Char('\n') + text);
  const QImage image = shadows().get(key, [&] {
    QImage mask(int(std::ceil(rect.width())) + 2 * pad, int(std::ceil(rect.height())) + 2 * pad,
                QImage::Format_Alpha8);
    mask.fill(0);
    {
      QPainter mp(&mask);
      mp.setRenderHint(QPainter::TextAntialiasing);
      mp.setFont(font);
      mp.setPen(Qt::black);
      mp.drawText(QRectF(pad, pad, rect.width(), rect.height()), flags, text);
    }
    blur(mask, sigma);
    return tint(mask, shadow.color);
  });
  p->drawImage(rect.topLeft() + shadow.offset - QPointF(pad, pad), image);
}

}  // namespace glow_paint

GlowBox::GlowBox(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void GlowBox::setDecoration(const QVariantMap& d) {
  const auto next = hud::BoxDecoration::fromVariant(d);
  if (next.toVariant() == decoration_.toVariant())
    return;
  decoration_ = next;
  Q_EMIT decorationChanged();
  update();
}

void GlowBox::paint(QPainter* p) {
  const double b = bleed();
  const QRectF box = boundingRect().adjusted(b, b, -b, -b);
  if (box.width() > 0 && box.height() > 0)
    glow_paint::paintBox(p, box, decoration_);
}

TextGlow::TextGlow(QQuickItem* parent) : QQuickPaintedItem(parent) {}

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

double TextGlow::bleed() const { return std::ceil(3 * hud::sigmaFor(blur_)); }

void TextGlow::paint(QPainter* p) {
  const double b = bleed();
  glow_paint::paintTextShadow(p, boundingRect().adjusted(b, b, -b, -b), text_, font_, alignment_,
                              {color_, blur_, 0, {}});
}
