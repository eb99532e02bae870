/*
 * Takes a receipt PDF to paper by one of two ways. printReceipt() loads the settings and, with a
 * Bluetooth printer chosen, rasterises the PDF and sends the bytes through bt_io; otherwise it
 * hands the PDF to printPdf() and the system dialog. Both report through PrintResult, whose
 * failure text is already translated.
 */
#include "utils/printer.h"

#include "i18n/i18n.h"
#include "platform/callback_waiter.h"
#include "platform/running_app.h"
#include "services.h"
#include "utils/bt_io.h"
#include "utils/escpos.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QPdfDocument>

#include <algorithm>

QString PrintResult::snackText() const {
  switch (status) {
  case Status::Sent:
    return i18n::t(QStringLiteral("Sent to the printer"));
  case Status::Failed:
    return message;
  case Status::Cancelled:
    break;
  }
  return {};
}

namespace printer {

namespace {

// QT_TR_NOOP only marks the text for translation; i18n::t looks it up when a result is made, so
// the language is the one in use then.
const QString kUnreachable = QString::fromUtf8(QT_TR_NOOP("Could not reach the printer — is it switched on, paired and near?"));
const QString kNoPrinting = QString::fromUtf8(QT_TR_NOOP("Printing is not available on this device — share the PDF instead."));

// The cast is unchecked: whatever is registered under kPrinting must be a services::Printing.
services::Printing* printingService() {
  return static_cast<services::Printing*>(running_app::service(services::kPrinting));
}

}  // namespace

int dotsFor(int paper) { return paper >= 80 ? 576 : 384; }

QByteArray pdfToEscPosNow(const QByteArray& pdf, int paper) {
  const int dots = dotsFor(paper);
  // The printable width is 48 mm on narrow paper and 72 mm on wide: 384 / (48 / 25.4) and 576 /
  // (72 / 25.4) both give 203.2.
  const double dpi = dots / ((paper >= 80 ? 72.0 : 48.0) / 25.4);
  QBuffer buffer;
  buffer.setData(pdf);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument document;
  document.load(&buffer);  // a complete in-memory PDF loads at once
  if (document.status() != QPdfDocument::Status::Ready)
    throw RasterError("The receipt PDF cannot be read.");
  QByteArray out;
  for (int page = 0; page < document.pageCount(); ++page) {
    const QSizeF pts = document.pagePointSize(page);
    // PDF points are 1/72 inch, so a 48 mm page of 136.06 points becomes 384 pixels, exactly the
    // dots of the narrow paper.
    const QSize px(qRound(pts.width() / 72.0 * dpi), qRound(pts.height() / 72.0 * dpi));
    if (px.isEmpty())
      throw RasterError("A receipt page has no size.");
    QImage image = document.render(page, px);
    if (image.isNull())
      throw RasterError("A receipt page cannot be rendered.");
    // Converted where it lies: a tall receipt's page is not held twice.
    image.convertTo(QImage::Format_RGBA8888);
    // A new writer for each page, so every page starts with its own initialise and ends with its
    // own cut.
    escpos::RasterWriter writer(out, image.width(), image.height(), dots);
    // A page of 300 rows goes out as bands of 128, 128 and 44.
    for (int y0 = 0; y0 < image.height(); y0 += escpos::kBandRows)
      writer.band(image.constScanLine(y0), std::min(escpos::kBandRows, image.height() - y0));
    writer.finish();
  }
  return out;
}

QCoro::Task<QByteArray> pdfToEscPos(QByteArray pdf, int paper) { co_return pdfToEscPosNow(pdf, paper); }

QCoro::Task<PrintResult> printPdf(QByteArray pdf, QString jobName) {
  services::Printing* service = printingService();
  if (!service)
    co_return PrintResult::failed(i18n::t(kNoPrinting));
  const bool wide = settings().wide();
  CallbackWaiter<services::PrintOutcome> waiter;
  service->printPdf(pdf, jobName, wide ? 80.0 : 57.0, 5.0, waiter.callback());
  // No time limit: the dialog stays open as long as the user needs it.
  const services::PrintOutcome outcome = *co_await waiter.result();
  switch (outcome.status) {
  case services::PrintOutcome::Status::Printed:
    co_return PrintResult::sent();
  case services::PrintOutcome::Status::Cancelled:
    co_return PrintResult::cancelled();
  case services::PrintOutcome::Status::Failed:
    break;
  }
  // The service's own error goes to the log only; the user gets the fixed hint to share the PDF.
  qWarning("Printing failed: %s", qPrintable(outcome.error));
  co_return PrintResult::failed(i18n::t(kNoPrinting));
}

QCoro::Task<PrintResult> printReceipt(QByteArray pdf, QString jobName) {
  PrinterSettings& s = settings();
  // Must come before bluetoothReady(): until the stored address is read it is empty, and the
  // receipt would go to the dialog.
  co_await s.load();
  if (!s.bluetoothReady())
    co_return co_await printPdf(pdf, jobName);
  const QString mac = s.mac();
  bool ok = false;
  try {
    const QByteArray bytes = pdfToEscPosNow(pdf, s.paper());
    ok = co_await bt_io::btSend(mac, bytes);
  } catch (const std::exception& e) {
    qWarning("Receipt printer: %s", e.what());
    ok = false;
  }
  co_return ok ? PrintResult::sent() : PrintResult::failed(i18n::t(kUnreachable));
}

QCoro::Task<QList<BluetoothDevice>> pairedPrinters() {
  QList<BluetoothDevice> list;
  try {
    list = co_await bt_io::btPaired();
  } catch (const std::exception&) {
    list.clear();
  }
  co_return list;
}

QCoro::Task<bool> bluetoothOn() {
  bool on = false;
  try {
    on = co_await bt_io::channel()->adapterOn();
  } catch (const std::exception&) {
    on = false;
  }
  co_return on;
}

}  // namespace printer
