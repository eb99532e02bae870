#pragma once

// A Bluetooth channel without an adapter: printers are addresses that accept
// connections; writes go through the real chunking, one link packet at a time,
// into the connected printer's received bytes.
#include "platform/bluetooth_channel.h"
#include "platform/bluetooth_channel_qt.h"

#include <QCoroTimer>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <coroutine>
#include <utility>

class FakeBluetoothChannel final : public BluetoothChannel {
public:
  bool on = true;
  bool failAdapter = false;  // adapterOn() throws
  bool failList = false;     // devices() throws
  int listDelayMs = 0;       // devices() answers after this long
  int connectDelayMs = 0;    // connectTo() answers after this long
  QList<BluetoothDevice> nearby;
  QSet<QString> reachable;             // addresses that accept a connection
  std::optional<QString> connected;    // the printer connected now
  bool failWrites = false;             // every packet is refused
  qsizetype dropAfter = -1;            // the link drops once this many bytes went over it
  int mtu = 23;
  QHash<QString, QByteArray> received;  // bytes each printer got
  QStringList log;                      // "connect A", "close A", "write N"
  QList<int> packets;                   // sizes of the packets sent
  // A printer that answers every connect and every packet (write with response):
  // each waits until the test calls answerAll().
  bool waitForAnswers = false;

  int waiting() const { return int(waiters_.size()); }
  // The printer answers everything that waits now.
  void answerAll() {
    const QList<std::coroutine_handle<>> now = std::exchange(waiters_, {});
    for (std::coroutine_handle<> h : now)
      h.resume();
  }

  QCoro::Task<bool> adapterOn() override {
    if (failAdapter)
      throw BluetoothError("adapter gone");
    co_return on;
  }

  QCoro::Task<QList<BluetoothDevice>> devices() override {
    if (listDelayMs > 0)
      co_await QCoro::sleepFor(std::chrono::milliseconds(listDelayMs));
    if (failList)
      throw BluetoothError("scan failed");
    co_return QList<BluetoothDevice>(nearby);  // a copy: co_return moves from lvalues
  }

  QCoro::Task<std::optional<QString>> connectedTo() override { co_return std::optional<QString>(connected); }

  QCoro::Task<bool> connectTo(QString address) override {
    if (connected && *connected == address)
      co_return true;
    if (connected) {
      log << QString::fromUtf8("close ") + *connected;
      connected.reset();
    }
    log << QString::fromUtf8("connect ") + address;
    co_await Answer{*this};
    if (connectDelayMs > 0)
      co_await QCoro::sleepFor(std::chrono::milliseconds(connectDelayMs));
    if (!reachable.contains(address))
      co_return false;
    connected = address;
    co_return true;
  }

  QCoro::Task<bool> write(QByteArray bytes) override {
    if (!connected)
      co_return false;
    log << QString::fromUtf8("write %1").arg(bytes.size());
    co_return co_await ble::writeChunked(bytes, ble::chunkSize(mtu), [this](QByteArray packet) { return send(packet); });
  }

private:
  struct Answer {
    FakeBluetoothChannel& channel;
    bool await_ready() const noexcept { return !channel.waitForAnswers; }
    void await_suspend(std::coroutine_handle<> h) { channel.waiters_.append(h); }
    void await_resume() const noexcept {}
  };

  QCoro::Task<bool> send(QByteArray packet) {
    if (!connected || failWrites)
      co_return false;
    co_await Answer{*this};
    if (!connected)
      co_return false;
    QByteArray& got = received[*connected];
    if (dropAfter >= 0 && got.size() + packet.size() > dropAfter) {
      connected.reset();  // out of range mid-send
      co_return false;
    }
    packets << int(packet.size());
    got += packet;
    co_return true;
  }

  QList<std::coroutine_handle<>> waiters_;
};
