#include "utils/receipt_doc.h"

#include "utils/sfnt_family.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QFontDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <initializer_list>
#include <memory>
#include <optional>

namespace {

QString g_fontFolder;
std::optional<ReceiptFonts> g_fonts;

// Device units per point: the writer draws at 720 dpi, fine enough that glyph
// positions and rule thicknesses keep their point values.
constexpr int kResolution = 720;
constexpr double kUnit = kResolution / 72.0;
constexpr double kValueGap = 4;  // points between a pair row's label and value

// The receipt faces are registered under family names of their own: a font of the
// same family installed on the machine can never stand in for one of them, so a
// receipt prints alike everywhere.
const QString kLatinFamily = QStringLiteral("Tillora Receipt Roboto");
const QString kDevanagariFamily = QStringLiteral("Tillora Receipt Devanagari");
constexpr qint64 kMaxFontBytes = 16 * 1024 * 1024;

// Registers the font files as faces of `family`, their ids added to `ids`. Throws
// ReceiptError at the first file that cannot be read.
void loadFaces(const QString& family, std::initializer_list<const char*> files, std::vector<int>& ids) {
  for (const char* file : files) {
    const QString path = QDir(g_fontFolder).filePath(QLatin1String(file));
    QFile f(path);
    const QByteArray data = f.open(QIODevice::ReadOnly) && f.size() <= kMaxFontBytes ? f.read(kMaxFontBytes) : QByteArray();
    const QByteArray renamed = sfnt::withFamily(data, family);
    const int id = renamed.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(renamed);
    if (id >= 0)
      ids.push_back(id);
    if (id < 0 || QFontDatabase::applicationFontFamilies(id) != QStringList{family})
      throw ReceiptError("The receipt font " + path.toStdString() + " cannot be read.");
  }
}

QFont fontFor(const ReceiptFonts& fonts, ReceiptDoc::Style style) {
  QFont font;
  // Characters the Roboto faces lack (Devanagari) come from the fallback face.
  font.setFamilies({style.bold ? fonts.bold : fonts.regular, fonts.fallback});
  font.setPointSizeF(style.size);
  font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
  font.setKerning(true);
  return font;
}

Qt::Alignment qtAlign(ReceiptDoc::Align a) {
  switch (a) {
  case ReceiptDoc::Align::Centre:
    return Qt::AlignHCenter;
  case ReceiptDoc::Align::Right:
    return Qt::AlignRight;
  default:
    return Qt::AlignLeft;
  }
}

// A laid-out paragraph in device units.
struct Para {
  std::unique_ptr<QTextLayout> layout;
  double height = 0;
  double naturalWidth = 0;
};

// Lays out at most ReceiptDoc::kMaxLines lines; gives where the text left off
// (its length when it all fit).
qsizetype layLines(Para& p, double width) {
  p.height = 0;
  p.naturalWidth = 0;
  qsizetype end = 0;
  p.layout->beginLayout();
  for (int n = 0; n < ReceiptDoc::kMaxLines; ++n) {
    QTextLine line = p.layout->createLine();
    if (!line.isValid())
      break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, p.height));
    p.height += line.height();
    p.naturalWidth = std::max(p.naturalWidth, line.naturalTextWidth());
    end = line.textStart() + line.textLength();
  }
  p.layout->endLayout();
  return end;
}

Para lay(const QString& text, const QFont& font, Qt::Alignment align, double width, QPaintDevice* device) {
  Para p;
  p.layout = std::make_unique<QTextLayout>(text, font, device);
  QTextOption option(align);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  p.layout->setTextOption(option);
  const qsizetype end = layLines(p, width);
  if (end >= text.size())
    return p;
  // Too many lines: the last one shown ends with an ellipsis in place of the rest.
  const QTextLine last = p.layout->lineAt(p.layout->lineCount() - 1);
  QString rest = text.mid(last.textStart(), last.textLength());
  while (!rest.isEmpty() && (rest.back().isSpace() || rest.back() == QChar::LineSeparator ||
                             rest.back() == QChar::ParagraphSeparator))
    rest.chop(1);
  const QString ending = QFontMetricsF(font, device).elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
  p.layout->setText(text.left(last.textStart()) + ending);
  layLines(p, width);
  return p;
}

}  // namespace

void ReceiptFonts::setFolder(const QString& folder) { g_fontFolder = folder; }

QString ReceiptFonts::folder() { return g_fontFolder; }

ReceiptFonts ReceiptFonts::get() {
  if (g_fonts)
    return *g_fonts;
  std::vector<int> ids;
  try {
    loadFaces(kLatinFamily, {"Roboto-Regular.ttf", "Roboto-Bold.ttf"}, ids);
    loadFaces(kDevanagariFamily, {"NotoSansDevanagari-Regular.ttf", "NotoSansDevanagari-Bold.ttf"}, ids);
  } catch (const ReceiptError&) {
    // Nothing stays registered, so the next receipt starts afresh.
    for (int id : ids)
      QFontDatabase::removeApplicationFont(id);
    throw;
  }
  const ReceiptFonts fonts{kLatinFamily, kLatinFamily, kDevanagariFamily};
  g_fonts = fonts;
  return fonts;
}

ReceiptDoc::ReceiptDoc(ReceiptFonts fonts, double pageWidthPt, QMarginsF marginsPt)
    : fonts_(std::move(fonts)), pageWidth_(pageWidthPt), margins_(marginsPt) {}

void ReceiptDoc::text(const QString& text, Style style, Align align) {
  blocks_.push_back({Block::Text, text, {}, style, align});
}

void ReceiptDoc::pair(const QString& label, const QString& value, Style style) {
  blocks_.push_back({Block::Pair, label, value, style, Align::Left});
}

void ReceiptDoc::rule() { blocks_.push_back({Block::Rule, {}, {}, {}, Align::Left, 7}); }

void ReceiptDoc::space(double pt) { blocks_.push_back({Block::Space, {}, {}, {}, Align::Left, pt}); }

void ReceiptDoc::bar(double heightPt) { blocks_.push_back({Block::Bar, {}, {}, {}, Align::Left, heightPt}); }

QByteArray ReceiptDoc::pdf(const QString& title) const {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(kResolution);
  writer.setTitle(title);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  const auto pageSize = [this](double heightPt) {
    return QPageSize(QSizeF(pageWidth_, heightPt), QPageSize::Point, QString(), QPageSize::ExactMatch);
  };
  writer.setPageSize(pageSize(100));

  // Measure first: the page is exactly as tall as its content.
  const double left = margins_.left() * kUnit;
  const double contentWidth = (pageWidth_ - margins_.left() - margins_.right()) * kUnit;
  struct Placed {
    const Block* block;
    Para label;
    Para value;
    double height = 0;
  };
  std::vector<Placed> placed;
  placed.reserve(blocks_.size());
  double total = 0;
  for (const Block& b : blocks_) {
    Placed p{&b, {}, {}, b.height * kUnit};
    if (b.kind == Block::Text) {
      p.label = lay(b.text, fontFor(fonts_, b.style), qtAlign(b.align), contentWidth, &writer);
      p.height = p.label.height;
    } else if (b.kind == Block::Pair) {
      const QFont font = fontFor(fonts_, b.style);
      const double gap = kValueGap * kUnit;
      p.value = lay(b.value, font, Qt::AlignRight, contentWidth, &writer);
      const double valueWidth = std::min(contentWidth, p.value.naturalWidth);
      if (valueWidth < contentWidth)
        p.value = lay(b.value, font, Qt::AlignRight, std::max(1.0, valueWidth + 1), &writer);
      p.label = lay(b.text, font, Qt::AlignLeft, std::max(1.0, contentWidth - valueWidth - gap), &writer);
      p.height = std::max(p.label.height, p.value.height);
    }
    total += p.height;
    placed.push_back(std::move(p));
  }
  const double heightPt = margins_.top() + total / kUnit + margins_.bottom();
  writer.setPageSize(pageSize(heightPt));

  QPainter painter;
  if (!painter.begin(&writer))
    throw ReceiptError("The receipt PDF cannot be started.");
  painter.setPen(Qt::black);
  double y = margins_.top() * kUnit;
  for (const Placed& p : placed) {
    switch (p.block->kind) {
    case Block::Text:
      p.label.layout->draw(&painter, QPointF(left, y));
      break;
    case Block::Pair: {
      p.label.layout->draw(&painter, QPointF(left, y + (p.height - p.label.height) / 2));
      const double valueWidth = p.value.layout->lineCount() ? p.value.layout->lineAt(0).width() : 0;
      p.value.layout->draw(&painter, QPointF(left + contentWidth - valueWidth, y + (p.height - p.value.height) / 2));
      break;
    }
    case Block::Rule: {
      // Explicit width: a hairline would vanish at one bit per dot.
      painter.setPen(QPen(Qt::black, 0.6 * kUnit, Qt::SolidLine, Qt::FlatCap));
      const double lineY = y + 3.5 * kUnit;
      painter.drawLine(QPointF(left, lineY), QPointF(left + contentWidth, lineY));
      painter.setPen(Qt::black);
      break;
    }
    case Block::Bar:
      painter.fillRect(QRectF(left, y, contentWidth, p.height), Qt::black);
      break;
    case Block::Space:
      break;
    }
    y += p.height;
  }
  if (!painter.end())
    throw ReceiptError("The receipt PDF cannot be finished.");
  buffer.close();
  if (buffer.data().isEmpty())
    throw ReceiptError("The receipt PDF is empty.");
  return buffer.data();
}
