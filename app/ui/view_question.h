#pragma once

#include <QCoreApplication>
#include <QVariant>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

// A question a controller puts to its view (a dialog, a sheet, a page): the
// controller co_awaits ask(), the view answers once through answer(). A newer
// question, or the controller going away, ends the wait with none. The waiter is
// always resumed from the event loop, never inside answer() or a destructor, so
// it can check its guard safely.
class ViewQuestion {
  struct State {
    std::optional<QVariant> value;
    std::coroutine_handle<> waiter;
    bool done = false;
  };

public:
  class Awaiter {
  public:
    explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { state_->waiter = waiter; }
    std::optional<QVariant> await_resume() { return std::move(state_->value); }

  private:
    std::shared_ptr<State> state_;
  };

  ViewQuestion() = default;
  ViewQuestion(const ViewQuestion&) = delete;
  ViewQuestion& operator=(const ViewQuestion&) = delete;
  ~ViewQuestion() { finish(std::nullopt); }

  // Starts a question; an earlier one still open ends with none.
  Awaiter ask() {
    finish(std::nullopt);
    state_ = std::make_shared<State>();
    return Awaiter(state_);
  }
  bool open() const { return state_ && !state_->done; }
  // Answers the open question; later answers are ignored.
  void answer(std::optional<QVariant> value) { finish(std::move(value)); }

private:
  void finish(std::optional<QVariant> value) {
    if (!state_ || state_->done)
      return;
    auto state = std::exchange(state_, nullptr);
    state->done = true;
    state->value = std::move(value);
    if (auto waiter = std::exchange(state->waiter, {}))
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [waiter, state] { waiter.resume(); }, Qt::QueuedConnection);
  }

  std::shared_ptr<State> state_;
};
