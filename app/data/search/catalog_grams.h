#pragma once

#include <QByteArrayView>
#include <QHashFunctions>

#include <cstdint>
#include <vector>

// The grams the catalogue search indexes: trigrams and bigrams of characters
// inside words, each folded into a small key.
namespace catalog_grams {

constexpr int kBits = 6;
constexpr uint32_t kTriKeys = 1u << (3 * kBits);
constexpr uint32_t kBiKeys = 1u << (2 * kBits);

// Folds a byte into 6 bits: 0 for ASCII white space (never inside a word), the
// lower-case letters and digits one code each, every other byte hashed into the
// rest. Collisions only add candidates, which the substring test removes.
struct GramCodes {
  uint8_t code[256];
  GramCodes() {
    for (int b = 0; b < 256; ++b) {
      if (b >= 'a' && b <= 'z')
        code[b] = uint8_t(1 + (b - 'a'));
      else if (b >= '0' && b <= '9')
        code[b] = uint8_t(27 + (b - '0'));
      else if (b == ' ' || (b >= '\t' && b <= '\r'))
        code[b] = 0;
      else
        code[b] = uint8_t(37 + ((uint32_t(b) * 2654435761u) >> 16) % 27);
    }
  }
};
inline const GramCodes kCodes;

inline uint32_t gramCode(char b) { return kCodes.code[uint8_t(b)]; }
inline uint32_t triKey(uint32_t a, uint32_t b, uint32_t c) { return (a << (2 * kBits)) | (b << kBits) | c; }
inline uint32_t biKey(uint32_t a, uint32_t b) { return (a << kBits) | b; }

inline uint64_t charsOf(QByteArrayView s) {
  uint64_t m = 0;
  for (char c : s)
    if (const uint32_t code = gramCode(c))
      m |= uint64_t(1) << code;
  return m;
}

// Calls f(code) for every character of a UTF-8 text: an ASCII byte by its byte
// code, any other character (a whole UTF-8 sequence) hashed into the codes past
// the letters and digits. Grams of characters rather than bytes keep scripts
// whose characters share their leading bytes (Devanagari: E0 A4/A5) selective.
template <typename F>
inline void forSymbols(QByteArrayView h, F&& f) {
  const auto* p = reinterpret_cast<const uint8_t*>(h.data());
  const auto* const end = p + h.size();
  while (p < end) {
    const uint8_t b = *p;
    if (b < 0x80) {
      f(uint32_t(kCodes.code[b]));
      ++p;
      continue;
    }
    // A lead byte and its continuation bytes; a stray byte stands alone.
    const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    uint32_t cp = b;
    int n = 1;
    while (n < length && p + n < end && (p[n] & 0xC0) == 0x80)
      cp = (cp << 6) | (p[n++] & 0x3F);
    f(37 + ((cp * 2654435761u) >> 16) % 27);
    p += n;
  }
}

// Calls tri(key) and bi(key) for every trigram and bigram of characters that lies inside a word.
template <typename Tri, typename Bi>
void forGrams(QByteArrayView h, Tri&& tri, Bi&& bi) {
  uint32_t a = 0, b = 0;
  forSymbols(h, [&](uint32_t c) {
    if (b && c) {
      bi(biKey(b, c));
      if (a)
        tri(triKey(a, b, c));
    }
    a = b;
    b = c;
  });
}

// The distinct gram keys of one text: a small open-addressed set. Each slot holds
// the text's number beside the key, so emptying the set for the next text is
// taking the next number.
class KeySet {
public:
  // Empties the set, with room for the grams of a text of `bytes` bytes.
  void reset(size_t bytes) {
    ++text_;
    size_t want = 64;
    while (want < bytes * 2)
      want <<= 1;
    if (slots_.size() < want || text_ == 0) {
      slots_.assign(std::max(want, slots_.size()), 0);
      text_ = 1;
    }
  }
  // True when the key was not in the set; it is from then on.
  bool insert(uint32_t key) {
    const uint64_t entry = (uint64_t(text_) << 32) | key;
    const uint32_t mask = uint32_t(slots_.size() - 1);
    for (uint32_t i = ((key * 2654435761u) >> 11) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == entry)
        return false;
      if (uint32_t(slots_[i] >> 32) != text_) {
        slots_[i] = entry;
        return true;
      }
    }
  }

private:
  std::vector<uint64_t> slots_;
  uint32_t text_ = 0;
};

// The hash under which a barcode or SKU is found.
inline uint32_t hashOf(QByteArrayView s) { return uint32_t(qHash(s, 0)); }

}  // namespace catalog_grams
