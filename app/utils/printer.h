#pragma once

#include "platform/bluetooth_channel.h"
#include "utils/printer_settings.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <stdexcept>

// How a print ended. A cancelled print dialog is neither a success nor a failure.
struct PrintResult {
  enum class Status { Sent, Cancelled, Failed };
  Status status = Status::Sent;
  QString message;  // translated, for a failure

  static PrintResult sent() { return {Status::Sent, {}}; }
  static PrintResult cancelled() { return {Status::Cancelled, {}}; }
  static PrintResult failed(QString message) { return {Status::Failed, std::move(message)}; }
  // The snack-bar text: the failure, "Sent to the printer" (translated), or none when cancelled.
  QString snackText() const;
};

// A receipt PDF that cannot be turned into printer bytes.
class RasterError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

namespace printer {

// Dots across the paper: 384 for 58 mm, 576 for 80 mm.
int dotsFor(int paper);

// Every page of the PDF rasterised at the printer's 203.2 dpi and encoded as
// ESC/POS raster images. Throws RasterError when the PDF cannot be rendered.
QCoro::Task<QByteArray> pdfToEscPos(QByteArray pdf, int paper);
QByteArray pdfToEscPosNow(const QByteArray& pdf, int paper);

// Prints PDF bytes on the chosen printer: the Bluetooth receipt printer when
// one is chosen, else the system print dialog.
QCoro::Task<PrintResult> printReceipt(QByteArray pdf, QString jobName);
// Prints PDF bytes through the system print dialog on the paper's roll.
QCoro::Task<PrintResult> printPdf(QByteArray pdf, QString jobName);

// The printers the Bluetooth channel offers; empty on any failure.
QCoro::Task<QList<BluetoothDevice>> pairedPrinters();
// Whether the channel reports Bluetooth as on; false on any failure.
QCoro::Task<bool> bluetoothOn();

}  // namespace printer
