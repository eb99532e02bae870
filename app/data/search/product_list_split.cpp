#include "data/search/product_list_split.h"

#include "data/search/on_pool.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace product_list {

namespace {

// The bytes of a 64-byte block that matter to the outline, one bit each.
struct Bits {
  uint64_t quote = 0, backslash = 0, open = 0, close = 0;
};

#if defined(__SSE2__)
inline uint64_t maskOf(const __m128i v[4], char c) {
  const __m128i x = _mm_set1_epi8(c);
  uint64_t m = 0;
  for (int i = 0; i < 4; ++i)
    m |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v[i], x)))) << (16 * i);
  return m;
}
#endif

Bits bitsOf(const char* p) {
  Bits b;
#if defined(__SSE2__)
  __m128i v[4], lowered[4];
  const __m128i caseBit = _mm_set1_epi8(0x20);
  for (int i = 0; i < 4; ++i) {
    v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    lowered[i] = _mm_or_si128(v[i], caseBit);  // '[' and ']' become '{' and '}'
  }
  b.quote = maskOf(v, '"');
  b.backslash = maskOf(v, '\\');
  b.open = maskOf(lowered, '{');
  b.close = maskOf(lowered, '}');
#else
  for (int i = 0; i < 64; ++i) {
    const uint64_t bit = uint64_t(1) << i;
    switch (p[i]) {
    case '"': b.quote |= bit; break;
    case '\\': b.backslash |= bit; break;
    case '{':
    case '[': b.open |= bit; break;
    case '}':
    case ']': b.close |= bit; break;
    default: break;
    }
  }
#endif
  return b;
}

// Walks [begin, end) in 64-byte blocks (the last one padded with spaces) and
// calls f(bits, inString, base): the block's bits and which of its bytes lie
// inside a string, for a walk that starts outside one. `escaped`: whether the
// first byte follows an odd run of backslashes. A backslash escapes the next
// byte wherever it stands (outside strings JSON has none), in every slice alike.
template <typename F>
void walk(const char* begin, const char* end, bool escaped, F&& f) {
  uint64_t carryEscape = escaped ? 1 : 0;
  uint64_t carryString = 0;
  for (const char* p = begin; p < end; p += 64) {
    Bits b;
    if (end - p >= 64) {
      b = bitsOf(p);
    } else {
      char last[64];
      std::memset(last, ' ', sizeof last);
      std::memcpy(last, p, size_t(end - p));
      b = bitsOf(last);
    }
    // Escaped bytes: each backslash not itself escaped escapes the byte after it.
    uint64_t esc = carryEscape;
    carryEscape = 0;
    for (uint64_t rest = b.backslash; rest; rest &= rest - 1) {
      const int i = std::countr_zero(rest);
      if (esc >> i & 1)
        continue;
      if (i == 63)
        carryEscape = 1;
      else
        esc |= uint64_t(1) << (i + 1);
    }
    // Inside a string: an odd number of unescaped quotes up to here.
    uint64_t s = b.quote & ~esc;
    s ^= s << 1;
    s ^= s << 2;
    s ^= s << 4;
    s ^= s << 8;
    s ^= s << 16;
    s ^= s << 32;
    s ^= carryString;
    carryString = uint64_t(int64_t(s) >> 63);
    b.open &= ~esc;
    b.close &= ~esc;
    f(b, s, p);
  }
}

// Whether the byte at `begin` follows an odd run of backslashes.
bool escapedAt(const char* from, const char* begin) {
  const char* b = begin;
  while (b > from && b[-1] == '\\')
    --b;
  return (begin - b) % 2 != 0;
}

// What a slice does to the state of the text, for either state it may start in.
struct Effect {
  bool flipsString = false;  // an odd number of unescaped quotes
  int depth[2] = {0, 0};     // change of nesting, starting outside [0] or inside [1] a string
};

Effect effectOf(const char* begin, const char* end, bool escaped) {
  Effect e;
  uint64_t last = 0;
  walk(begin, end, escaped, [&](const Bits& b, uint64_t inside, const char*) {
    // A bracket is outside a string for the start state that equals `inside` there.
    e.depth[0] += std::popcount(b.open & ~inside) - std::popcount(b.close & ~inside);
    e.depth[1] += std::popcount(b.open & inside) - std::popcount(b.close & inside);
    last = inside;
  });
  e.flipsString = last >> 63;
  return e;
}

// A slice read with its true starting state: the ends of the products in it,
// and the list's closing bracket when it lies there.
struct Outline {
  std::vector<const char*> ends;  // just past each product's closing bracket
  const char* listEnd = nullptr;
};

Outline outlineOf(const char* begin, const char* end, bool escaped, bool inString, int depth) {
  Outline o;
  if (depth <= 0)
    return o;  // past the list
  const uint64_t flip = inString ? ~uint64_t(0) : 0;
  walk(begin, end, escaped, [&](const Bits& b, uint64_t inside, const char* base) {
    if (depth <= 0)
      return;
    inside ^= flip;
    const uint64_t open = b.open & ~inside, close = b.close & ~inside;
    for (uint64_t rest = open | close; rest; rest &= rest - 1) {
      const int i = std::countr_zero(rest);
      if (base + i >= end)
        return;
      if (open >> i & 1) {
        ++depth;
      } else if (--depth == 1) {
        o.ends.push_back(base + i + 1);
      } else if (depth == 0) {
        o.listEnd = base + i;
        return;
      }
    }
  });
  return o;
}

}  // namespace

std::optional<Split> split(const char* from, const char* end, size_t groupBytes, int slices) {
  const size_t size = size_t(end - from);
  slices = int(std::clamp<size_t>(size_t(std::max(slices, 1)), 1, std::max<size_t>(size, 1)));
  std::vector<const char*> bounds(size_t(slices) + 1);
  std::vector<char> escaped(static_cast<size_t>(slices));
  for (int s = 0; s <= slices; ++s)
    bounds[size_t(s)] = from + size * size_t(s) / size_t(slices);
  for (int s = 1; s < slices; ++s)
    escaped[size_t(s)] = escapedAt(from, bounds[size_t(s)]);

  // Each slice's effect, then the state each one starts in (inside the list: depth 1).
  std::vector<Effect> effects(static_cast<size_t>(slices));
  onPool(slices, [&](int s) { effects[size_t(s)] = effectOf(bounds[size_t(s)], bounds[size_t(s) + 1], escaped[size_t(s)]); });
  std::vector<std::pair<bool, int>> starts(static_cast<size_t>(slices));
  bool inString = false;
  int depth = 1;
  for (int s = 0; s < slices; ++s) {
    starts[size_t(s)] = {inString, depth};
    const Effect& e = effects[size_t(s)];
    depth += e.depth[inString ? 1 : 0];
    inString ^= e.flipsString;
  }
  std::vector<Outline> outlines(static_cast<size_t>(slices));
  onPool(slices, [&](int s) {
    outlines[size_t(s)] =
        outlineOf(bounds[size_t(s)], bounds[size_t(s) + 1], escaped[size_t(s)], starts[size_t(s)].first, starts[size_t(s)].second);
  });

  // Products follow each other as {..},{..} up to the closing bracket.
  Split out;
  Group group{from, from, 0};
  const char* start = from;
  for (const Outline& o : outlines) {
    for (const char* e : o.ends) {
      if (*start != '{' || e[-1] != '}' || e >= end)
        return std::nullopt;
      group.end = e;
      ++group.count;
      ++out.total;
      if (*e == ']') {
        out.groups.push_back(group);
        out.past = e + 1;
        return out;
      }
      if (*e != ',')
        return std::nullopt;
      start = e + 1;
      if (size_t(group.end - group.begin) >= groupBytes) {
        out.groups.push_back(group);
        group = Group{start, start, 0};
      }
    }
    if (o.listEnd) {
      // Reached only by a list without products: any product ends right before it.
      if (out.total != 0 || o.listEnd != from || *o.listEnd != ']')
        return std::nullopt;
      out.past = o.listEnd + 1;
      return out;
    }
  }
  return std::nullopt;  // the list does not end
}

}  // namespace product_list
