#pragma once

#include <cstddef>

// Large fresh buffers (a stored catalogue text, the catalogue's arrays).
// Faulting in fresh memory page by page costs more than filling it (tens of
// microseconds a page on virtual machines); a large block asked to be backed
// by huge pages takes a few faults instead.
namespace huge_pages {

// Asks for huge pages over the whole 2 MiB pages inside [data, data + bytes),
// before they are first touched; a no-op where the system has none.
void advise(const void* data, size_t bytes);

// Reserves room for `n` elements (untouched) and asks huge pages for it.
template <typename Container>
void reserve(Container& c, size_t n) {
  c.reserve(decltype(c.size())(n));
  advise(c.data(), n * sizeof(*c.data()));
}

}  // namespace huge_pages
