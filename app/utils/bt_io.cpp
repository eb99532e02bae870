#include "utils/bt_io.h"

#include "platform/bluetooth_channel_qt.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <deque>

namespace bt_io {

namespace {
QPointer<BluetoothChannel> g_override;
QPointer<BluetoothChannel> g_platform;

// Sends to the printer run one after another: a printer takes one connection and one
// stream at a time, and a second send during a connect or a write would break the
// first off or mix the two receipts' bytes.
class SendQueue {
public:
  // co_await takes the turn: at once when no send runs, else after every earlier one.
  struct Turn {
    SendQueue& queue;
    bool await_ready() const noexcept { return !queue.busy_; }
    void await_suspend(std::coroutine_handle<> waiter) { queue.waiting_.push_back(waiter); }
    void await_resume() noexcept { queue.busy_ = true; }
  };
  // Ends the turn when it goes out of scope, also when the send throws.
  struct Release {
    SendQueue& queue;
    ~Release() { queue.next(); }
  };

  Turn turn() { return Turn{*this}; }

private:
  void next() {
    busy_ = false;
    if (waiting_.empty())
      return;
    const std::coroutine_handle<> waiter = waiting_.front();
    waiting_.pop_front();
    busy_ = true;  // handed over: nobody slips in before the waiter runs
    // Resumed from the event loop, not inside the send that just ended.
    QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
  }

  bool busy_ = false;
  std::deque<std::coroutine_handle<>> waiting_;
};

SendQueue& sendQueue() {
  static SendQueue queue;
  return queue;
}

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
  co_await sendQueue().turn();
  const SendQueue::Release release{sendQueue()};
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
