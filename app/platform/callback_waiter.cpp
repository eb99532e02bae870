/*
 * Suspends a coroutine until the signal fires or the limit passes; a callback that already came
 * skips the wait, since its signal will not repeat.
 */
#include "platform/callback_waiter.h"

#include <QCoroSignal>

QCoro::Task<void> CallbackSignal::wait(bool alreadyCalled, std::optional<std::chrono::milliseconds> limit) {
  if (alreadyCalled)
    co_return;
  if (limit)
    co_await qCoro(this, &CallbackSignal::called, *limit);
  else
    co_await qCoro(this, &CallbackSignal::called);
}
