/*
 * Runs one job at a time and signals its start and end.
 */
#include "utils/print_run.h"

#include <QPointer>

void PrintRun::start(std::function<QCoro::Task<>()> job) {
  if (running_ || !job)
    return;
  auto task = run(std::move(job));
}

QCoro::Task<> PrintRun::run(std::function<QCoro::Task<>()> job) {
  QPointer<PrintRun> self(this);
  running_ = true;
  Q_EMIT runningChanged();
  co_await job();
  // The object may have been destroyed during the job.
  if (!self)
    co_return;
  running_ = false;
  Q_EMIT runningChanged();
}
