/*
 * Fits a PDF to a receipt roll and paints it as one image per page. setUp() comes first: it checks
 * the document and derives the page size from the first page's proportions. printPages() then
 * takes the paintable width from the printer's current layout, so changes made to the printer in
 * between are respected.
 */
#include "roll_print.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>

#include <algorithm>

namespace roll_print {

namespace {

// Receipt pages are drawn as images at this resolution at most: enough for any
// receipt printer, and a long receipt stays a few megabytes.
constexpr double kMaxImageDpi = 300;

}  // namespace

QString setUp(QPrinter& printer, QPdfDocument& document, const QString& jobName, double rollWidthMm,
              double marginMm) {
  if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
    return QStringLiteral("the PDF cannot be read");
  const double printableMm = rollWidthMm - 2 * marginMm;
  const QSizeF first = document.pagePointSize(0);
  if (printableMm <= 0 || first.width() <= 0 || first.height() <= 0)
    return QStringLiteral("bad page format");
  // An 80 mm roll with 4 mm margins leaves 72 mm; a first page of 200 x 500 points then gives 72 *
  // 500 / 200 + 8 = 188 mm.
  const double heightMm = printableMm * first.height() / first.width() + 2 * marginMm;

  printer.setDocName(jobName);
  // ExactMatch keeps Qt from swapping the size for a standard one that is merely close.
  printer.setPageSize(QPageSize(QSizeF(rollWidthMm, heightMm), QPageSize::Millimeter, QStringLiteral("Roll"),
                                QPageSize::ExactMatch));
  printer.setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
  return {};
}

QString printPages(QPrinter& printer, QPdfDocument& document) {
  QPainter painter;
  if (!painter.begin(&printer))
    return QStringLiteral("the printer cannot be started");
  const QRectF paintable = printer.pageLayout().paintRectPixels(printer.resolution());
  for (int i = 0; i < document.pageCount(); ++i) {
    // begin() has already started the first page, so newPage() is called just between pages.
    if (i > 0 && !printer.newPage())
      return QStringLiteral("the printer refused a page");
    const QSizeF pts = document.pagePointSize(i);
    if (pts.width() <= 0 || pts.height() <= 0)
      return QStringLiteral("a page has no size");
    const QSizeF target(paintable.width(), paintable.width() * pts.height() / pts.width());
    const double dpi = std::min<double>(printer.resolution(), kMaxImageDpi);
    // PDF points are 1/72 inch: at 300 dpi a page 216 points wide becomes 900 pixels. drawImage()
    // stretches the image to the target, so the cap affects sharpness, not printed size.
    const QSize px(qRound(pts.width() / 72 * dpi), qRound(pts.height() / 72 * dpi));
    const QImage image = document.render(i, px);
    if (image.isNull())
      return QStringLiteral("a page cannot be rendered");
    painter.drawImage(QRectF(QPointF(0, 0), target), image);
  }
  if (!painter.end())
    return QStringLiteral("the print job failed");
  return {};
}

}  // namespace roll_print
