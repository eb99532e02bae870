#pragma once

#include "data/search/on_pool.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// Work on the thread pool cut into jobs: runs of a range, and sorting.
namespace parallel {

// Runs f(chunk, begin, end) over [0, n) cut into `chunks` on the thread pool.
template <typename F>
void forChunks(int n, int chunks, F&& f) {
  onPool(chunks, [&](int c) { f(c, int(static_cast<long long>(n) * c / chunks), int(static_cast<long long>(n) * (c + 1) / chunks)); });
}

// How many of the first k elements of the merge of sorted a and b come from a
// (elements of a first among equals).
template <typename It, typename Less>
size_t takenFromFirst(It a, size_t na, It b, size_t nb, size_t k, Less& less) {
  size_t lo = k > nb ? k - nb : 0, hi = std::min(k, na);
  while (lo < hi) {
    const size_t i = (lo + hi) / 2;
    if (less(b[std::ptrdiff_t(k - i - 1)], a[std::ptrdiff_t(i)]))
      hi = i;
    else
      lo = i + 1;
  }
  return lo;
}

// Sorts on the thread pool: pieces side by side, then merged in pairs, each
// merge cut into runs of the output that are merged side by side.
template <typename Vector, typename Less>
void sort(Vector& v, Less less) {
  const int pieces = poolJobs(static_cast<long long>(v.size()), 4096, 2);
  if (pieces == 1) {
    std::sort(v.begin(), v.end(), less);
    return;
  }
  const auto at = [](Vector& x, size_t k) { return x.begin() + std::ptrdiff_t(k); };
  std::vector<size_t> bounds;
  for (int i = 0; i <= pieces; ++i)
    bounds.push_back(v.size() * size_t(i) / size_t(pieces));
  onPool(pieces, [&](int i) { std::sort(at(v, bounds[size_t(i)]), at(v, bounds[size_t(i) + 1]), less); });
  Vector other(v.size());
  while (bounds.size() > 2) {
    // Pair p merges pieces 2p and 2p + 1 (a last piece alone is copied).
    std::vector<size_t> merged;
    for (size_t i = 0; i + 1 < bounds.size(); i += 2)
      merged.push_back(bounds[i]);
    merged.push_back(bounds.back());
    const int pairs = int(merged.size() - 1);
    const int runs = std::max(1, pieces / pairs);
    onPool(pairs * runs, [&](int job) {
      const size_t i = size_t(job / runs) * 2;
      const int run = job % runs;
      if (i + 2 >= bounds.size()) {
        if (run == 0)
          std::copy(at(v, bounds[i]), at(v, bounds[i + 1]), at(other, bounds[i]));
        return;
      }
      const auto a = at(v, bounds[i]), b = at(v, bounds[i + 1]);
      const size_t na = bounds[i + 1] - bounds[i], nb = bounds[i + 2] - bounds[i + 1];
      const size_t from = (na + nb) * size_t(run) / size_t(runs), to = (na + nb) * size_t(run + 1) / size_t(runs);
      const size_t ia = takenFromFirst(a, na, b, nb, from, less), ib = takenFromFirst(a, na, b, nb, to, less);
      std::merge(a + std::ptrdiff_t(ia), a + std::ptrdiff_t(ib), b + std::ptrdiff_t(from - ia), b + std::ptrdiff_t(to - ib),
                 at(other, bounds[i] + from), less);
    });
    v.swap(other);
    bounds = std::move(merged);
  }
}

}  // namespace parallel
