/*
 * Takes UTC time from the system and builds ticks and sleeps on QTimer, so both need a running
 * event loop in the calling thread.
 */
#include "platform/clock.h"

#include <QCoroTimer>
#include <QTimer>

namespace {

class QtPeriodicTimer final : public PeriodicTimer {
public:
  QtPeriodicTimer(int ms, std::function<void()> tick) {
    timer_.setInterval(ms);
    // The connection belongs to timer_, so destroying this object also ends the ticks.
    QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
    timer_.start();
  }

private:
  QTimer timer_;
};

}  // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

std::unique_ptr<PeriodicTimer> SystemClock::every(int ms, std::function<void()> tick) {
  return std::make_unique<QtPeriodicTimer>(ms, std::move(tick));
}

QCoro::Task<> SystemClock::sleep(int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
}
