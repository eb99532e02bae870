#include "plugin_registration.h"
#include "services.h"

#include <QApplication>
#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Prints a PDF through the system print dialog: every page is rendered at the
// printer's resolution and drawn on a roll page of the receipt's width.
class PrintingService final : public services::Printing {
public:
  QString printPdf(const QByteArray& pdf, const QString& jobName, double rollWidthMm) override {
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
      return QStringLiteral("The receipt could not be read.");

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    const QSizeF first = document.pagePointSize(0);
    const double heightMm = first.height() / 72.0 * 25.4;
    printer.setPageSize(QPageSize(QSizeF(rollWidthMm, heightMm), QPageSize::Millimeter, QStringLiteral("Roll")));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);

    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
      return QStringLiteral("Printing is not available.");
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(jobName);
    if (dialog.exec() != QDialog::Accepted)
      return QStringLiteral("cancelled");

    QPainter painter;
    if (!painter.begin(&printer))
      return QStringLiteral("The printer could not be started.");
    for (int i = 0; i < document.pageCount(); ++i) {
      if (i > 0)
        printer.newPage();
      const QRect target = painter.viewport();
      const QSizeF pts = document.pagePointSize(i);
      const QSize px(target.width(), int(target.width() * pts.height() / pts.width()));
      painter.drawImage(QRect(QPoint(0, 0), px), document.render(i, px));
    }
    painter.end();
    return {};
  }
};

}  // namespace

extern "C" void tl_printing_plugin_register(TlPluginRegistrar* registrar) {
  static PrintingService service;
  tl_registrar_publish(registrar, services::kPrinting, static_cast<services::Printing*>(&service));
}
