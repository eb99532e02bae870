#include "data/search/packed_lists.h"

#include "base/huge_pages.h"
#include "data/search/on_pool.h"

#include <algorithm>
#include <cstring>

// A list: the count as a varint; when it is longer than kSkipEvery, the number of
// skip entries as a varint and the entries (each 8 bytes: the number reached
// after every kSkipEvery numbers and the offset of the gap after it); then the
// gaps as varints, the first one from zero.

namespace {

inline size_t varintSize(uint32_t v) {
  size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

inline uint8_t* putVarint(uint8_t* p, uint32_t v) {
  while (v >= 0x80) {
    *p++ = uint8_t(v) | 0x80;
    v >>= 7;
  }
  *p++ = uint8_t(v);
  return p;
}

inline uint32_t getVarint(const uint8_t*& p) {
  uint32_t v = *p++;
  if (v < 0x80)
    return v;
  v &= 0x7f;
  int shift = 7;
  while (true) {
    const uint32_t b = *p++;
    v |= (b & 0x7f) << shift;
    if (b < 0x80)
      return v;
    shift += 7;
  }
}

inline void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

size_t listSize(const uint32_t* begin, const uint32_t* end) {
  const uint32_t n = uint32_t(end - begin);
  size_t bytes = varintSize(n);
  const uint32_t skips = n > PackedLists::kSkipEvery ? (n - 1) / PackedLists::kSkipEvery : 0;
  if (n > PackedLists::kSkipEvery)
    bytes += varintSize(skips) + size_t(skips) * 8;
  uint32_t last = 0;
  for (const uint32_t* p = begin; p != end; ++p) {
    bytes += varintSize(*p - last);
    last = *p;
  }
  return bytes;
}

void writeList(uint8_t* out, const uint32_t* begin, const uint32_t* end) {
  const uint32_t n = uint32_t(end - begin);
  out = putVarint(out, n);
  uint8_t* skips = nullptr;
  if (n > PackedLists::kSkipEvery) {
    const uint32_t count = (n - 1) / PackedLists::kSkipEvery;
    out = putVarint(out, count);
    skips = out;
    out += size_t(count) * 8;
  }
  uint8_t* const gaps = out;
  uint32_t last = 0;
  for (uint32_t i = 0; i < n; ++i) {
    out = putVarint(out, begin[i] - last);
    last = begin[i];
    if (skips && (i + 1) % PackedLists::kSkipEvery == 0 && i + 1 < n) {
      put32(skips, last);
      put32(skips + 4, uint32_t(out - gaps));
      skips += 8;
    }
  }
}

}  // namespace

void PackedLists::build(std::span<const uint32_t> start, std::span<const uint32_t> numbers) {
  const uint32_t keys = start.empty() ? 0 : uint32_t(start.size() - 1);
  offsets_.assign(size_t(keys) + 1, 0);
  // Sizes in ranges of keys side by side, then the lists written the same way;
  // the ranges hold about as many numbers each.
  const int parts = poolJobs((long long)numbers.size(), 32768);
  const auto firstKey = [&](int c) {
    if (c >= parts)
      return keys;
    const uint32_t number = uint32_t((long long)numbers.size() * c / parts);
    return uint32_t(std::lower_bound(start.begin(), start.begin() + keys, number) - start.begin());
  };
  const auto ranges = [&](auto&& f) { onPool(parts, [&](int c) { f(firstKey(c), firstKey(c + 1)); }); };
  huge_pages::scratch_vector<uint32_t> sizes(keys, 0);
  ranges([&](uint32_t from, uint32_t to) {
    for (uint32_t k = from; k < to; ++k)
      if (start[k + 1] > start[k])
        sizes[k] = uint32_t(listSize(numbers.data() + start[k], numbers.data() + start[k + 1]));
  });
  uint32_t total = 0;
  for (uint32_t k = 0; k < keys; ++k) {
    offsets_[k] = total;
    total += sizes[k];
  }
  offsets_[keys] = total;
  bytes_ = huge_pages::vector<uint8_t>();
  bytes_.resize(total);
  ranges([&](uint32_t from, uint32_t to) {
    for (uint32_t k = from; k < to; ++k)
      if (start[k + 1] > start[k])
        writeList(bytes_.data() + offsets_[k], numbers.data() + start[k], numbers.data() + start[k + 1]);
  });
}

PackedLists::Cursor PackedLists::cursor(uint32_t key) const {
  Cursor c;
  if (key + 1 >= offsets_.size() || offsets_[key] == offsets_[key + 1])
    return c;
  const uint8_t* p = bytes_.data() + offsets_[key];
  c.size_ = getVarint(p);
  if (c.size_ > kSkipEvery) {
    c.skipCount_ = getVarint(p);
    c.skips_ = p;
    p += size_t(c.skipCount_) * 8;
  }
  c.begin_ = p;
  c.p_ = p;
  c.next();
  return c;
}

void PackedLists::Cursor::next() {
  if (read_ >= size_) {
    valid_ = false;
    return;
  }
  value_ += getVarint(p_);
  ++read_;
  valid_ = true;
}

bool PackedLists::Cursor::seek(uint32_t target) {
  if (!valid_)
    return false;
  if (value_ >= target)
    return true;
  // The last skip entry below the target, when it lies ahead of the cursor.
  if (skipCount_ > 0) {
    uint32_t lo = 0, hi = skipCount_;
    while (lo < hi) {
      const uint32_t mid = (lo + hi) / 2;
      if (get32(skips_ + size_t(mid) * 8) < target)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo > 0) {
      const uint32_t reached = (lo) * kSkipEvery;  // numbers read up to that entry
      if (reached > read_) {
        const uint8_t* e = skips_ + size_t(lo - 1) * 8;
        value_ = get32(e);
        p_ = begin_ + get32(e + 4);
        read_ = reached;
      }
    }
  }
  while (value_ < target) {
    next();
    if (!valid_)
      return false;
  }
  return true;
}
