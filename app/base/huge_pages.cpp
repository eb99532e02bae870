/*
 * Hands out large buffers as anonymous mappings that start on a 2 MiB boundary, and takes the
 * other blocks from the heap. Nothing about a block is recorded: mappedLength() works out again
 * from the size and the scratch flag whether it was mapped and how long it is. So deallocate()
 * must get the same pair as allocate(), or it would free the block the wrong way.
 */
#include "base/huge_pages.h"

#include <cstdint>
#include <cstdlib>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#define HAVE_MMAN 1
#endif

namespace huge_pages {

namespace {
constexpr uintptr_t kHuge = 2 * 1024 * 1024;

#ifdef HAVE_MMAN
uintptr_t pageSize() {
  static const uintptr_t size = uintptr_t(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
  return size;
}
// `to` must be a power of two for the mask to work: roundUp(5000, 4096) gives 8192.
uintptr_t roundUp(uintptr_t n, uintptr_t to) { return (n + to - 1) & ~(to - 1); }
#endif
}  // namespace

void advise(const void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Rounded inwards: a range from 1 MiB to 5 MiB advises only 2 MiB to 4 MiB.
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (to > from)
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

#ifdef HAVE_MMAN
namespace {
constexpr size_t kScratchFrom = 256 * 1024;
// The length of the mapping of a block; 0 when it comes from the heap.
uintptr_t mappedLength(size_t bytes, bool scratch) {
  // A scratch block of 300 KiB maps 2 MiB; without the flag it would come from the heap.
  if (scratch && bytes >= kScratchFrom)
    return roundUp(bytes, kHuge);
  return bytes >= kHuge ? roundUp(bytes, pageSize()) : 0;
}
}  // namespace
#endif

void* allocate(size_t bytes, bool scratch) {
#ifdef HAVE_MMAN
  if (const uintptr_t length = mappedLength(bytes, scratch)) {
    // Mapped with a huge page's room in front, then cut to start on one.
    void* raw = mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
      throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = roundUp(start, kHuge);
    if (aligned > start)
      munmap(raw, aligned - start);
    // Front and tail add up to the extra 2 MiB: a mapping that begins 0.5 MiB past a boundary
    // loses 1.5 MiB in front and 0.5 MiB behind.
    const uintptr_t tail = start + length + kHuge - (aligned + length);
    if (tail > 0)
      munmap(reinterpret_cast<void*>(aligned + length), tail);
    advise(reinterpret_cast<void*>(aligned), length);
    return reinterpret_cast<void*>(aligned);
  }
#endif
  // malloc(0) may return null, so one byte is asked for and null can only mean failure.
  if (void* p = std::malloc(bytes > 0 ? bytes : 1))
    return p;
  throw std::bad_alloc();
}

void deallocate(void* data, size_t bytes, bool scratch) noexcept {
  if (!data)
    return;
#ifdef HAVE_MMAN
  if (const uintptr_t length = mappedLength(bytes, scratch)) {
    munmap(data, length);
    return;
  }
#else
  (void)scratch;
#endif
  std::free(data);
}

void release(void* data, size_t bytes) noexcept {
#ifdef HAVE_MMAN
  // Rounding outwards instead would wipe live bytes that share an edge page with the range.
  const uintptr_t from = roundUp(reinterpret_cast<uintptr_t>(data), pageSize());
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(pageSize() - 1);
  if (to > from)
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace huge_pages
