#pragma once

#include <cstddef>
#include <new>
#include <vector>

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

// A block of `bytes`: from 2 MiB on, a mapping of its own that starts on a huge
// page and asks to be backed by them; below that, from the heap. Never null
// (throws std::bad_alloc). Given back with the same size.
// `scratch`: a short-lived block, whose size from 256 KiB on is rounded up to
// whole huge pages, so that all of it is backed by them.
void* allocate(size_t bytes, bool scratch = false);
void deallocate(void* data, size_t bytes, bool scratch = false) noexcept;

// Gives the whole pages inside [data, data + bytes) back to the system; they
// read as zeros when touched again. For the unused tail of a block.
void release(void* data, size_t bytes) noexcept;

template <typename T, bool Scratch = false>
struct Allocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = Allocator<U, Scratch>;
  };
  Allocator() = default;
  template <typename U>
  Allocator(const Allocator<U, Scratch>&) noexcept {}
  T* allocate(size_t n) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    return static_cast<T*>(huge_pages::allocate(n * sizeof(T), Scratch));
  }
  void deallocate(T* p, size_t n) noexcept { huge_pages::deallocate(p, n * sizeof(T), Scratch); }
  template <typename U>
  bool operator==(const Allocator<U, Scratch>&) const noexcept {
    return true;
  }
};

// A vector whose large buffers lie on huge pages.
template <typename T>
using vector = std::vector<T, Allocator<T>>;
// A short-lived vector whose buffers from 256 KiB on lie on huge pages.
template <typename T>
using scratch_vector = std::vector<T, Allocator<T, true>>;

}  // namespace huge_pages
