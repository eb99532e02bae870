#include "data/search/on_pool.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace on_pool_detail {

namespace {

// Shared with the helpers, which may start after the call has returned: such a
// late helper finds every job taken and leaves without touching the caller's job.
struct Jobs {
  int count = 0;
  void (*call)(void*, int) = nullptr;
  void* f = nullptr;
  std::atomic<int> next{0};
  int done = 0;
  std::mutex m;
  std::condition_variable allDone;
  std::exception_ptr failure;  // the first job that threw; the caller rethrows it

  void work() {
    int finished = 0;
    std::exception_ptr failed;
    for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      try {
        call(f, i);
      } catch (...) {
        if (!failed)
          failed = std::current_exception();
      }
      ++finished;
    }
    if (finished == 0)
      return;
    std::lock_guard lock(m);
    if (failed && !failure)
      failure = failed;
    done += finished;
    if (done == count)
      allDone.notify_all();
  }
};

}  // namespace

void run(int count, void (*call)(void*, int), void* f) {
  auto jobs = std::make_shared<Jobs>();
  jobs->count = count;
  jobs->call = call;
  jobs->f = f;
  const int helpers = std::min(count, std::max(1, QThread::idealThreadCount())) - 1;
  for (int h = 0; h < helpers; ++h)
    QThreadPool::globalInstance()->start([jobs] { jobs->work(); });
  jobs->work();
  std::unique_lock lock(jobs->m);
  jobs->allDone.wait(lock, [&] { return jobs->done == jobs->count; });
  if (jobs->failure)
    std::rethrow_exception(jobs->failure);
}

}  // namespace on_pool_detail

int poolJobs(long long work, long long minPerJob, int perThread) {
  const long long most = (long long)std::max(1, QThread::idealThreadCount()) * std::max(1, perThread);
  return int(std::clamp(work / std::max(1LL, minPerJob), 1LL, most));
}
