#pragma once

#include "platform/bluetooth_channel.h"

#include <QLowEnergyCharacteristic>
#include <QPointer>

#include <functional>

class QLowEnergyController;
class QLowEnergyService;

namespace ble {

// Payload bytes per write on a link with this ATT MTU: 3 bytes of each packet
// are its header; an unknown MTU counts as the 23-byte minimum.
int chunkSize(int mtu);

using ChunkWriter = std::function<QCoro::Task<bool>(QByteArray)>;
// Writes `bytes` in pieces of at most `chunk` bytes, in order, and stops at
// the first piece that fails. Thermal printers drop over-long writes.
QCoro::Task<bool> writeChunked(QByteArray bytes, int chunk, ChunkWriter writeChunk);

}  // namespace ble

// The byte channel over Bluetooth Low Energy: listing scans for about five
// seconds, connecting picks the first characteristic that accepts writes.
class QtBluetoothChannel final : public BluetoothChannel {
  Q_OBJECT
public:
  explicit QtBluetoothChannel(QObject* parent = nullptr);
  ~QtBluetoothChannel() override;

  // LE needs no classic pairing switch; the adapter counts as on.
  QCoro::Task<bool> adapterOn() override;
  QCoro::Task<QList<BluetoothDevice>> devices() override;
  QCoro::Task<std::optional<QString>> connectedTo() override;
  QCoro::Task<bool> connectTo(QString address) override;
  QCoro::Task<bool> write(QByteArray bytes) override;

  static constexpr int kScanMs = 5000;
  static constexpr int kStepTimeoutMs = 15000;

private:
  bool linkUp() const;
  void close();
  QCoro::Task<bool> writeOne(QByteArray chunk);

  QPointer<QLowEnergyController> controller_;
  QPointer<QLowEnergyService> service_;
  QLowEnergyCharacteristic characteristic_;
  QString address_;
};
