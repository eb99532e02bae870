#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

// A running periodic timer; stops when destroyed.
class PeriodicTimer {
public:
  virtual ~PeriodicTimer() = default;
};

// Time and timers, behind one seam so tests can drive them.
class Clock {
public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;  // UTC
  // Calls `tick` every `ms` milliseconds until the returned timer is dropped.
  virtual std::unique_ptr<PeriodicTimer> every(int ms, std::function<void()> tick) = 0;
  // Completes after `ms` milliseconds.
  virtual QCoro::Task<> sleep(int ms) = 0;
};

class SystemClock final : public Clock {
public:
  QDateTime now() const override;
  std::unique_ptr<PeriodicTimer> every(int ms, std::function<void()> tick) override;
  QCoro::Task<> sleep(int ms) override;
};
