#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

// A Bluetooth device the channel can reach; the name may be empty.
struct BluetoothDevice {
  QString name;
  QString address;
  bool operator==(const BluetoothDevice&) const = default;
};

// The channel failed in a way it cannot express as a plain false.
class BluetoothError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The byte channel to receipt printers. The operations may throw BluetoothError.
class BluetoothChannel : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  virtual QCoro::Task<bool> adapterOn() = 0;
  // Paired or nearby named devices, in the order the platform gives them.
  virtual QCoro::Task<QList<BluetoothDevice>> devices() = 0;
  // The address of the printer the channel is connected to now, if any.
  virtual QCoro::Task<std::optional<QString>> connectedTo() = 0;
  // Connects to the address, closing a connection to any other device first.
  virtual QCoro::Task<bool> connectTo(QString address) = 0;
  // Writes the whole buffer to the connected printer; false when not all of it went.
  virtual QCoro::Task<bool> write(QByteArray bytes) = 0;
};
