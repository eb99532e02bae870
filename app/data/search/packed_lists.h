#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/huge_pages.h"

// Sorted lists of numbers, one per key, packed as variable-length gaps. A long
// list carries a skip entry every kSkipEvery numbers so a cursor can jump ahead.
class PackedLists {
public:
  static constexpr uint32_t kSkipEvery = 64;

  // From lists laid end to end: key k's numbers are numbers[start[k] .. start[k + 1]).
  void build(std::span<const uint32_t> start, std::span<const uint32_t> numbers);

  class Cursor {
  public:
    bool valid() const { return valid_; }
    uint32_t value() const { return value_; }
    uint32_t size() const { return size_; }
    void next();
    // Moves to the first number not below `target`; false when none is left.
    bool seek(uint32_t target);
    bool sameList(const Cursor& o) const { return begin_ == o.begin_; }
    const void* list() const { return begin_; }

  private:
    friend class PackedLists;
    const uint8_t* begin_ = nullptr;  // the list's gaps
    const uint8_t* p_ = nullptr;      // the next gap
    const uint8_t* skips_ = nullptr;  // skip entries: number, then offset of the next gap
    uint32_t skipCount_ = 0;
    uint32_t size_ = 0;
    uint32_t read_ = 0;  // numbers read so far
    uint32_t value_ = 0;
    bool valid_ = false;
  };

  Cursor cursor(uint32_t key) const;
  size_t memoryBytes() const { return offsets_.capacity() * 4 + bytes_.capacity(); }

private:
  huge_pages::vector<uint32_t> offsets_;  // key -> its list in bytes_
  huge_pages::vector<uint8_t> bytes_;
};
