#pragma once

// A running app for the printing tests: fake device stores, the HTTPS test
// backend, fake print and share services, and a fake Bluetooth channel.
#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/session.h"
#include "fake_bluetooth_channel.h"
#include "services.h"
#include "support/fake_platform.h"
#include "support/test_support.h"
#include "test_backend.h"
#include "ui/snack_bar.h"
#include "utils/bt_io.h"
#include "utils/printer_settings.h"
#include "utils/receipt_doc.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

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

  services::PrintOutcome printPdf(const QByteArray& pdf, const QString& jobName, double rollWidthMm,
                                  double marginMm) override {
    calls.append({pdf, jobName, rollWidthMm, marginMm});
    return outcome;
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

struct PrintTestApp {
  FakePlatform device;
  TestBackend backend;
  FakePrinting printing;
  FakeShare share;
  FakeBluetoothChannel channel;
  std::unique_ptr<Api> api;
  std::unique_ptr<Session> session;
  std::unique_ptr<Catalog> catalog;
  std::unique_ptr<BillQueue> queue;
  std::unique_ptr<BusinessApp> app;

  PrintTestApp() {
    ReceiptFonts::setFolder(QDir(test_support::sourceDir()).filePath(QStringLiteral("assets/fonts")));
    device.services.insert(QString::fromLatin1(services::kPrinting), static_cast<services::Printing*>(&printing));
    device.services.insert(QString::fromLatin1(services::kShare), static_cast<services::Share*>(&share));
    api = std::make_unique<Api>(backend.baseUrl(), backend.caCertificates());
    session = std::make_unique<Session>(api.get(), &device.prefs, &device.credentials);
    catalog = std::make_unique<Catalog>(&device.prefs);
    queue = std::make_unique<BillQueue>(&device.prefs);
    app = std::make_unique<BusinessApp>(device.platform(), api.get(), session.get(), catalog.get(), queue.get());
    bt_io::setChannel(&channel);
  }
  ~PrintTestApp() {
    bt_io::setChannel(nullptr);
    QTest::qWait(20);  // let fire-and-forget requests settle before the backend goes
  }

  bool signIn(const QString& user, const QString& password) {
    QCoro::waitFor(session->init());
    return QCoro::waitFor(session->login(user, password)).ok;
  }

  // The process-wide printer settings, set as a test needs them.
  static void choose(const QString& mac, const QString& name, int paper) {
    QCoro::waitFor(printer::settings().load());
    PrinterSettings::Change change;
    change.mac = mac;
    change.name = name;
    change.paper = paper;
    QCoro::waitFor(printer::settings().set(change));
  }
};

// Snack bar texts shown while it lives.
struct SnackLog {
  QSignalSpy spy{&SnackBar::instance(), &SnackBar::shown};
  QStringList texts() const {
    QStringList out;
    for (const auto& args : spy)
      out << args.value(0).toString();
    return out;
  }
};
