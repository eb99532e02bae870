#pragma once

// Carries a plug-in's one callback to the coroutine that waits for it. The value is
// held by the callback's own copy of the slot, so a callback that comes after the
// wait ended (the waiter gone) lands harmlessly.
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class CallbackSignal : public QObject {
  Q_OBJECT
public:
  // Waits until the callback has come, or until the time limit when one is given.
  QCoro::Task<void> wait(bool alreadyCalled, std::optional<std::chrono::milliseconds> limit);
Q_SIGNALS:
  void called();
};

template <typename T>
class CallbackWaiter {
public:
  // The callback to hand to the plug-in.
  auto callback() {
    return [slot = slot_, signal = QPointer<CallbackSignal>(signal_.get())](T value) {
      *slot = std::move(value);
      if (signal)
        Q_EMIT signal->called();
    };
  }

  // The value the callback gave, or none when none came within the limit.
  QCoro::Task<std::optional<T>> result(std::optional<std::chrono::milliseconds> limit = std::nullopt) {
    co_await signal_->wait(slot_->has_value(), limit);
    co_return *slot_;
  }

private:
  std::shared_ptr<std::optional<T>> slot_ = std::make_shared<std::optional<T>>();
  std::unique_ptr<CallbackSignal> signal_ = std::make_unique<CallbackSignal>();
};
