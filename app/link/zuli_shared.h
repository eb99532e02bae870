#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <memory>

// Tells its listeners that a shared operation has finished.
class ZuliDone : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void finished();
};

// A number raised by 1 each time what it counts changes; its listeners redraw on it.
class ZuliVersion : public QObject {
  Q_OBJECT
public:
  int value() const { return value_; }
  void raise() {
    ++value_;
    Q_EMIT changed(value_);
  }
Q_SIGNALS:
  void changed(int value);

private:
  int value_ = 0;
};

// The result of one operation that several callers wait for: the first caller runs
// it, every caller (also a later one) gets the same result.
template <typename T>
struct ZuliShared {
  bool done = false;
  T value{};
  ZuliDone signal;

  void finish(T result) {
    value = std::move(result);
    done = true;
    Q_EMIT signal.finished();
  }
};

template <typename T>
QCoro::Task<T> zuliWait(std::shared_ptr<ZuliShared<T>> shared) {
  if (!shared->done)
    co_await qCoro(&shared->signal, &ZuliDone::finished);
  co_return shared->value;
}
