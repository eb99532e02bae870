#include "data/search/utf8_order.h"

#include <algorithm>
#include <cstring>

namespace utf8_order {

namespace {

// UTF-8 orders by code point, UTF-16 puts the characters past U+FFFF (lead bytes
// F0-F4) between U+D7FF and U+E000 (lead bytes ED and EE). Only where two lead
// bytes differ can the orders part.
inline int rank(unsigned char b) {
  if (b >= 0xEE && b <= 0xEF)
    return b + 0x07;
  if (b >= 0xF0)
    return b - 0x02;
  return b;
}

}  // namespace

int compare(QByteArrayView a, QByteArrayView b) {
  const qsizetype n = std::min(a.size(), b.size());
  const int c = n ? std::memcmp(a.data(), b.data(), size_t(n)) : 0;
  if (c == 0)
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  qsizetype i = 0;
  while (a[i] == b[i])
    ++i;
  return rank(uchar(a[i])) - rank(uchar(b[i]));
}

}  // namespace utf8_order
