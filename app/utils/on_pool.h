#pragma once

#include <QtConcurrent>

#include <numeric>
#include <vector>

// Runs f(0) .. f(count - 1) on the global thread pool and returns when all are
// done; a single call runs on the calling thread.
template <typename F>
void onPool(int count, F&& f) {
  if (count <= 1) {
    if (count == 1)
      f(0);
    return;
  }
  std::vector<int> ids(static_cast<size_t>(count));
  std::iota(ids.begin(), ids.end(), 0);
  QtConcurrent::blockingMap(ids, [&f](int i) { f(i); });
}
