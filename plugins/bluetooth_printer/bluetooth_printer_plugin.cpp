/*
 * Publishes a service that reports whether the machine has a Bluetooth adapter, asking Qt afresh
 * on every call.
 */
#include "plugin_registration.h"
#include "services.h"

#include <QBluetoothLocalDevice>

namespace {

class BluetoothPrinterService final : public services::BluetoothPrinter {
public:
  bool available() override { return !QBluetoothLocalDevice::allDevices().isEmpty(); }
};

}  // namespace

extern "C" void tl_bluetooth_printer_plugin_register(TlPluginRegistrar* registrar) {
  // Static, so the published pointer stays valid after this returns.
  static BluetoothPrinterService service;
  tl_registrar_publish(registrar, services::kBluetoothPrinter, static_cast<services::BluetoothPrinter*>(&service));
}
