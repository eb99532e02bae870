#include "plugin_registration.h"
#include "services.h"

#include <QApplication>
#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace {

// Receipt pages are drawn as images at this resolution at most: enough for any
// receipt printer, and a long receipt stays a few megabytes.
constexpr double kMaxImageDpi = 300;

services::PrintOutcome failed(const QString& why) {
  return {services::PrintOutcome::Status::Failed, why};
}

// Prints a PDF through the system print dialog on a roll page: the page is the
// roll's width and as tall as the receipt scaled to the printable width.
class PrintingService final : public services::Printing {
public:
  services::PrintOutcome printPdf(const QByteArray& pdf, const QString& jobName, double rollWidthMm,
                                  double marginMm) override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
      return failed(QStringLiteral("no widget application for the print dialog"));
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
      return failed(QStringLiteral("the PDF cannot be read"));

    const double printableMm = rollWidthMm - 2 * marginMm;
    const QSizeF first = document.pagePointSize(0);
    if (printableMm <= 0 || first.width() <= 0)
      return failed(QStringLiteral("bad page format"));
    const double heightMm = printableMm * first.height() / first.width() + 2 * marginMm;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageSize(QPageSize(QSizeF(rollWidthMm, heightMm), QPageSize::Millimeter, QStringLiteral("Roll"),
                                  QPageSize::ExactMatch));
    printer.setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);

    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(jobName);
    if (dialog.exec() != QDialog::Accepted)
      return {services::PrintOutcome::Status::Cancelled, {}};

    QPainter painter;
    if (!painter.begin(&printer))
      return failed(QStringLiteral("the printer cannot be started"));
    const QRectF paintable = printer.pageLayout().paintRectPixels(printer.resolution());
    for (int i = 0; i < document.pageCount(); ++i) {
      if (i > 0 && !printer.newPage())
        return failed(QStringLiteral("the printer refused a page"));
      const QSizeF pts = document.pagePointSize(i);
      const QSizeF target(paintable.width(), paintable.width() * pts.height() / pts.width());
      const double dpi = std::min<double>(printer.resolution(), kMaxImageDpi);
      const QSize px(qRound(pts.width() / 72 * dpi), qRound(pts.height() / 72 * dpi));
      const QImage image = document.render(i, px);
      if (image.isNull())
        return failed(QStringLiteral("a page cannot be rendered"));
      painter.drawImage(QRectF(QPointF(0, 0), target), image);
    }
    if (!painter.end())
      return failed(QStringLiteral("the print job failed"));
    return {services::PrintOutcome::Status::Printed, {}};
  }
};

}  // namespace

extern "C" void tl_printing_plugin_register(TlPluginRegistrar* registrar) {
  static PrintingService service;
  tl_registrar_publish(registrar, services::kPrinting, static_cast<services::Printing*>(&service));
}
