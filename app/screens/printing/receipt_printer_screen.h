#pragma once

#include "platform/bluetooth_channel.h"
#include "utils/printer_settings.h"
#include "ui/rows_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The "Receipt printer" screen: paper width, where receipts print (the system
// print dialog or a Bluetooth printer), the printer search, a test receipt, and
// the shop's print station. Every choice is a `PrinterSettings` change at once.
class ReceiptPrinterScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ReceiptPrinterScreenController)
  Q_PROPERTY(int paper READ paper NOTIFY changed)
  Q_PROPERTY(QString selected READ selected NOTIFY changed)
  // [{title, subtitle, value, kind}] with kind "system", "bluetooth" or "saved".
  Q_PROPERTY(RowsModel* entries READ entriesModel CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  Q_PROPERTY(bool pairingHint READ pairingHint NOTIFY changed)
  Q_PROPERTY(bool shopAuto READ shopAuto NOTIFY changed)
  // "checking" until a good answer, then "on" or "off".
  Q_PROPERTY(QString stationState READ stationState NOTIFY changed)
  Q_PROPERTY(QString stationText READ stationText NOTIFY changed)
public:
  explicit ReceiptPrinterScreen(QObject* parent = nullptr);

  int paper() const;
  QString selected() const;
  QVariantList entries() const;
  RowsModel* entriesModel() { return &entriesModel_; }
  bool busy() const { return busy_; }
  QString note() const;
  bool pairingHint() const;
  bool shopAuto() const;
  QString stationState() const;
  QString stationText() const;
  const std::optional<QList<BluetoothDevice>>& paired() const { return paired_; }

  // Started when the screen opens, none awaited: the settings, a search, the station.
  Q_INVOKABLE void open();
  Q_INVOKABLE void pickPaper(int paper);
  Q_INVOKABLE void pickPrinter(const QString& value);
  Q_INVOKABLE void switchShopAuto(bool on);
  Q_INVOKABLE void findPrinters() { find(); }
  Q_INVOKABLE void printTest() { test(); }
  Q_INVOKABLE void refreshStation() { station(); }
  Q_INVOKABLE void printShopTest() { shopTest(); }

  QCoro::Task<> choosePaper(int paper);
  QCoro::Task<> choosePrinter(QString value);
  QCoro::Task<> find();
  QCoro::Task<> test();
  QCoro::Task<> station();
  QCoro::Task<> shopTest();

Q_SIGNALS:
  void changed();

private:
  std::optional<QList<BluetoothDevice>> paired_;
  bool busy_ = false;
  QString noteKey_;  // English; translated when read
  std::optional<QJsonObject> station_;
  int stationAsk_ = 0;

  // The lists on screen, following the screen's changes.
  RowsModel entriesModel_{this, QStringLiteral("value")};
};
