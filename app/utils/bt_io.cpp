#include "utils/bt_io.h"

#include "platform/bluetooth_channel_qt.h"

#include <QCoreApplication>
#include <QPointer>

namespace bt_io {

namespace {
QPointer<BluetoothChannel> g_override;
QPointer<BluetoothChannel> g_platform;
}  // namespace

BluetoothChannel* channel() {
  if (g_override)
    return g_override;
  if (!g_platform)
    g_platform = new QtBluetoothChannel(QCoreApplication::instance());
  return g_platform;
}

void setChannel(BluetoothChannel* channel) { g_override = channel; }

QCoro::Task<bool> btSend(QString address, QByteArray bytes) {
  QPointer<BluetoothChannel> ch = channel();
  const std::optional<QString> current = co_await ch->connectedTo();
  if (!ch)
    co_return false;
  // Bytes meant for the chosen printer never go to whichever one happens to be connected.
  if (!current || current->compare(address, Qt::CaseInsensitive) != 0) {
    if (!co_await ch->connectTo(address) || !ch)
      co_return false;
  }
  co_return co_await ch->write(bytes);
}

QCoro::Task<QList<BluetoothDevice>> btPaired() {
  QList<BluetoothDevice> devices = co_await channel()->devices();
  for (BluetoothDevice& d : devices)
    if (d.name.isEmpty())
      d.name = d.address;
  co_return devices;
}

}  // namespace bt_io
