#pragma once

#include "platform/bluetooth_channel.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

// Sending bytes to a Bluetooth receipt printer and listing the printers.
namespace bt_io {

// The channel in use: the one set, else the platform's, made on first use.
BluetoothChannel* channel();
// Replaces the channel (tests); null brings back the platform's.
void setChannel(BluetoothChannel* channel);

// Writes the bytes to the printer at `address`, connecting first unless the
// channel is already connected to exactly that printer (a connection to any
// other printer is replaced). True when all bytes were written. Not retried.
// Sends run one after another, in the order they were asked for.
QCoro::Task<bool> btSend(QString address, QByteArray bytes);
// The devices the channel offers, in its order; a nameless one under its address.
QCoro::Task<QList<BluetoothDevice>> btPaired();

}  // namespace bt_io
