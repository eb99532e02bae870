/*
 * Scans for Bluetooth LE devices, holds one link and sends bytes over it in chunks. Each
 * asynchronous step makes a local Outcome, connects the Qt signals that mean success or failure to
 * it, starts the operation and awaits the first report. connectTo() walks from link to service
 * list to service details and fills service_ and characteristic_ only when it finds a writable
 * characteristic. write() and writeOne() depend on that state, which linkUp() checks before use.
 * Qt objects can disappear while a coroutine is suspended, so they are held in QPointers and
 * tested again after waits.
 */
#include "platform/bluetooth_channel_qt.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QCoroSignal>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QTimer>

#include <optional>

namespace ble {

int chunkSize(int mtu) {
  constexpr int kHeader = 3;
  constexpr int kMinMtu = 23;
  constexpr int kMaxPayload = 512;  // the longest attribute value
  // An MTU of 247 gives 244 bytes and 517 gives 512 because of the cap. Zero or a negative MTU is
  // raised to 23 and gives 20, so the result is always at least 1.
  return std::min(std::max(mtu, kMinMtu) - kHeader, kMaxPayload);
}

QCoro::Task<bool> writeChunked(QByteArray bytes, int chunk, ChunkWriter writeChunk) {
  // A step of zero or less would never move the loop past the end of the data.
  if (chunk < 1)
    co_return false;
  // 50 bytes with a chunk of 20 go out as 20, 20 and 10, since mid() shortens the last piece.
  // Empty input writes nothing and counts as success.
  for (qsizetype at = 0; at < bytes.size(); at += chunk) {
    if (!co_await writeChunk(bytes.mid(at, chunk)))
      co_return false;
  }
  co_return true;
}

}  // namespace ble

namespace {

// Settles once with the first outcome any watched signal reports, or with
// false when the time runs out. Outcomes that arrive before the await are kept.
class Outcome : public QObject {
  Q_OBJECT
public:
  explicit Outcome(int timeoutMs) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { settle(false); });
    timer_.start(timeoutMs);
  }
  void settle(bool ok) {
    if (result_)
      return;
    // The result is stored before the signal goes out, because the emission can resume wait(),
    // which reads result_ straight away.
    result_ = ok;
    timer_.stop();
    Q_EMIT settled(ok);
  }
  QCoro::Task<bool> wait() {
    if (!result_)
      co_await qCoro(this, &Outcome::settled);
    co_return *result_;
  }

Q_SIGNALS:
  void settled(bool ok);

private:
  QTimer timer_;
  std::optional<bool> result_;
};

bool writable(const QLowEnergyCharacteristic& c) {
  return c.properties() & (QLowEnergyCharacteristic::Write | QLowEnergyCharacteristic::WriteNoResponse);
}

}  // namespace

QtBluetoothChannel::QtBluetoothChannel(QObject* parent) : BluetoothChannel(parent) {}

QtBluetoothChannel::~QtBluetoothChannel() { close(); }

QCoro::Task<bool> QtBluetoothChannel::adapterOn() { co_return true; }

QCoro::Task<QList<BluetoothDevice>> QtBluetoothChannel::devices() {
  QBluetoothDeviceDiscoveryAgent agent;
  agent.setLowEnergyDiscoveryTimeout(kScanMs);
  // The agent normally ends the scan itself after kScanMs. This longer limit, 20 seconds in total,
  // only matters if it reports nothing.
  Outcome done(kScanMs + kStepTimeoutMs);
  // Passing done as the context ties the connection to its lifetime. It is declared after the
  // agent and so destroyed first, which keeps the agent's own teardown from calling into a dead
  // Outcome.
  connect(&agent, &QBluetoothDeviceDiscoveryAgent::finished, &done, [&done] { done.settle(true); });
  connect(&agent, &QBluetoothDeviceDiscoveryAgent::canceled, &done, [&done] { done.settle(false); });
  connect(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, &done, [&done] { done.settle(false); });
  agent.start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
  if (!co_await done.wait()) {
    agent.stop();
    throw BluetoothError("Bluetooth scan failed: " + agent.errorString().toStdString());
  }
  QList<BluetoothDevice> found;
  for (const QBluetoothDeviceInfo& info : agent.discoveredDevices()) {
    if (info.name().trimmed().isEmpty())
      continue;  // nameless LE advertisers are not printers anyone could pick
    BluetoothDevice device;
    device.name = info.name();
    device.address = info.address().toString();
    found.append(device);
  }
  co_return found;
}

bool QtBluetoothChannel::linkUp() const {
  // The QPointers turn null when Qt deletes their objects, and the state leaves DiscoveredState
  // when the link drops, so a lost connection shows here without any bookkeeping.
  return controller_ && service_ && characteristic_.isValid() &&
         controller_->state() == QLowEnergyController::DiscoveredState;
}

QCoro::Task<std::optional<QString>> QtBluetoothChannel::connectedTo() {
  if (!linkUp())
    co_return std::nullopt;
  // A copy: QCoro's return_value moves from a non-const lvalue, member or not.
  co_return std::optional<QString>(address_);
}

void QtBluetoothChannel::close() {
  // Works from any state, including a half-built connection, and may be called repeatedly.
  // Deletion is deferred because the caller may have been resumed from inside a signal of these
  // very objects.
  characteristic_ = QLowEnergyCharacteristic();
  if (service_)
    service_->deleteLater();
  if (controller_) {
    controller_->disconnectFromDevice();
    controller_->deleteLater();
  }
  service_ = nullptr;
  controller_ = nullptr;
  address_.clear();
}

QCoro::Task<bool> QtBluetoothChannel::connectTo(QString address) {
  // Asking again for the connected device keeps the link; hex digits in the address may differ in
  // case.
  if (linkUp() && address_.compare(address, Qt::CaseInsensitive) == 0)
    co_return true;
  // The old link goes before the new address is checked, so a malformed address also leaves the
  // channel disconnected.
  close();
  const QBluetoothAddress target(address);
  if (target.isNull())
    co_return false;

  QBluetoothDeviceInfo info(target, QString(), 0);
  info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
  // The local pointer keeps following this controller even if close() resets controller_ during a
  // wait.
  QPointer<QLowEnergyController> controller = QLowEnergyController::createCentral(info, this);
  controller_ = controller;
  address_ = address;

  {
    // The block ends the Outcome's life with its step, which removes its connections before the
    // next step listens to the same controller.
    Outcome up(kStepTimeoutMs);
    connect(controller, &QLowEnergyController::connected, &up, [&up] { up.settle(true); });
    connect(controller, &QLowEnergyController::disconnected, &up, [&up] { up.settle(false); });
    connect(controller, &QLowEnergyController::errorOccurred, &up, [&up] { up.settle(false); });
    controller->connectToDevice();
    if (!co_await up.wait() || !controller) {
      close();
      co_return false;
    }
  }
  {
    Outcome listed(kStepTimeoutMs);
    connect(controller, &QLowEnergyController::discoveryFinished, &listed, [&listed] { listed.settle(true); });
    connect(controller, &QLowEnergyController::disconnected, &listed, [&listed] { listed.settle(false); });
    connect(controller, &QLowEnergyController::errorOccurred, &listed, [&listed] { listed.settle(false); });
    controller->discoverServices();
    if (!co_await listed.wait() || !controller) {
      close();
      co_return false;
    }
  }
  const QList<QBluetoothUuid> uuids = controller->services();
  for (const QBluetoothUuid& uuid : uuids) {
    // Each pass may have suspended, so the controller can be gone by the next one.
    if (!controller)
      break;
    QPointer<QLowEnergyService> service = controller->createServiceObject(uuid, this);
    if (!service)
      continue;
    Outcome detailed(kStepTimeoutMs);
    connect(service, &QLowEnergyService::stateChanged, &detailed, [&detailed](QLowEnergyService::ServiceState s) {
      // The state passes through discovery in progress first; only the finished state settles the
      // wait.
      if (s == QLowEnergyService::RemoteServiceDiscovered)
        detailed.settle(true);
    });
    connect(service, &QLowEnergyService::errorOccurred, &detailed, [&detailed] { detailed.settle(false); });
    connect(controller, &QLowEnergyController::disconnected, &detailed, [&detailed] { detailed.settle(false); });
    service->discoverDetails();
    const bool ok = co_await detailed.wait();
    // A service deleted during the wait is skipped before its pointer is used.
    if (!service)
      continue;
    if (ok) {
      for (const QLowEnergyCharacteristic& c : service->characteristics()) {
        if (writable(c)) {
          service_ = service;
          characteristic_ = c;
          co_return true;
        }
      }
    }
    // Services that failed or offer nothing writable are released here; the chosen one returned
    // above and stays alive.
    service->deleteLater();
  }
  close();
  co_return false;
}

QCoro::Task<bool> QtBluetoothChannel::writeOne(QByteArray chunk) {
  if (!linkUp())
    co_return false;
  QPointer<QLowEnergyService> service = service_;
  // A characteristic that offers both modes is written with a response, so each chunk is
  // acknowledged before the next is sent.
  const bool confirmed = characteristic_.properties() & QLowEnergyCharacteristic::Write;
  if (!confirmed) {
    service->writeCharacteristic(characteristic_, chunk, QLowEnergyService::WriteWithoutResponse);
    // No acknowledgement arrives in this mode, so success means only that the link is still up
    // after the write was issued.
    co_return linkUp();
  }
  Outcome written(kStepTimeoutMs);
  connect(service, &QLowEnergyService::characteristicWritten, &written, [&written] { written.settle(true); });
  connect(service, &QLowEnergyService::errorOccurred, &written, [&written] { written.settle(false); });
  connect(controller_, &QLowEnergyController::disconnected, &written, [&written] { written.settle(false); });
  service->writeCharacteristic(characteristic_, chunk, QLowEnergyService::WriteWithResponse);
  co_return co_await written.wait();
}

QCoro::Task<bool> QtBluetoothChannel::write(QByteArray bytes) {
  if (!linkUp())
    co_return false;
  // The MTU is read for each write, as it can be negotiated after connecting.
  const int chunk = ble::chunkSize(controller_->mtu());
  co_return co_await ble::writeChunked(bytes, chunk, [this](QByteArray piece) { return writeOne(piece); });
}

#include "bluetooth_channel_qt.moc"
