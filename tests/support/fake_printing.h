#pragma once

// Stand-ins for the system's print and share services, and the process-wide printer
// settings set as a test needs them.
#include "services.h"
#include "utils/printer_settings.h"

#include <QCoroTask>
#include <QFile>
#include <QList>
#include <QStringList>

class FakePrinting final : public services::Printing {
public:
  struct Call {
    QByteArray pdf;
    QString jobName;
    double rollWidthMm;
    double marginMm;
  };
  services::PrintOutcome outcome{services::PrintOutcome::Status::Printed, {}};
  QList<Call> calls;
  // When set, the dialog stays open: a test ends it through `pending`.
  bool staysOpen = false;
  std::function<void(services::PrintOutcome)> pending;

  void printPdf(const QByteArray& pdf, const QString& jobName, double rollWidthMm, double marginMm,
                std::function<void(services::PrintOutcome)> done) override {
    calls.append({pdf, jobName, rollWidthMm, marginMm});
    if (staysOpen)
      pending = std::move(done);
    else
      done(outcome);
  }
};

class FakeShare final : public services::Share {
public:
  QString error;  // returned by every share
  QStringList paths;
  QList<QByteArray> contents;  // the file as it was when shared
  QString mimeType;

  QString shareFile(const QString& path, const QString& mime) override {
    paths << path;
    QFile f(path);
    contents << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    mimeType = mime;
    return error;
  }
};

// The printer the process-wide settings hold: a Bluetooth address and name, or none
// for the system print dialog, and the paper width in millimetres.
inline void choosePrinter(const QString& mac, const QString& name, int paper) {
  QCoro::waitFor(printer::settings().load());
  PrinterSettings::Change change;
  change.mac = mac;
  change.name = name;
  change.paper = paper;
  QCoro::waitFor(printer::settings().set(change));
}
