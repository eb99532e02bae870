#pragma once

#include <type_traits>

namespace on_pool_detail {
void run(int count, void (*call)(void*, int), void* f);
}

// Runs f(0) .. f(count - 1) on the global thread pool and returns when all are
// done. The calling thread takes jobs too, and jobs go to whichever thread is
// free: a caller that is itself a pool thread never leaves one job waiting for a
// second round, and a busy pool never stalls the call.
template <typename F>
void onPool(int count, F&& f) {
  if (count <= 1) {
    if (count == 1)
      f(0);
    return;
  }
  using Fn = std::remove_reference_t<F>;
  on_pool_detail::run(count, [](void* p, int i) { (*static_cast<Fn*>(p))(i); }, const_cast<void*>(static_cast<const void*>(&f)));
}

// How many jobs to cut `work` units into for onPool: a few for each pool
// thread, so that a thread that runs slowly (its core busy with other work)
// simply takes fewer of them; none smaller than `minPerJob` units.
int poolJobs(long long work, long long minPerJob, int perThread = 4);
