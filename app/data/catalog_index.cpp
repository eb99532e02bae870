#include "data/catalog_index.h"

#include "data/utf8_order.h"
#include "utils/huge_pages.h"
#include "utils/on_pool.h"

#include <QHashFunctions>
#include <QString>
#include <QtConcurrent>

#include <algorithm>
#include <cstring>

namespace {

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
const GramCodes kCodes;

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

// Whether `word` occurs in `hay`.
inline bool contains(QByteArrayView hay, QByteArrayView word) {
  if (word.size() > hay.size())
    return false;
  if (word.isEmpty())
    return true;
  const char first = word[0];
  const char* p = hay.data();
  const char* const last = hay.data() + (hay.size() - word.size());
  while (p <= last) {
    p = static_cast<const char*>(std::memchr(p, first, size_t(last - p + 1)));
    if (!p)
      return false;
    if (std::memcmp(p + 1, word.data() + 1, size_t(word.size() - 1)) == 0)
      return true;
    ++p;
  }
  return false;
}

inline uint32_t hashOf(QByteArrayView s) { return uint32_t(qHash(s, 0)); }

// The first 24 bytes packed so that comparing the keys compares the texts'
// beginnings in UTF-16 order; most names differ within them.
struct SortKey {
  quint64 part[3];
  uint32_t index;

  SortKey() = default;
  SortKey(QByteArrayView s, uint32_t i, bool utf16Order) : index(i) {
    for (int w = 0; w < 3; ++w) {
      quint64 k = 0;
      for (int j = 0; j < 8; ++j) {
        const qsizetype at = w * 8 + j;
        uint32_t b = at < s.size() ? uint8_t(s[at]) : 0;
        // Lead bytes from EE up move where UTF-16 puts them (see utf8_order).
        if (utf16Order && b >= 0xEE)
          b = b <= 0xEF ? b + 0x07 : b - 0x02;
        // A byte present sorts after the end of a shorter text.
        k = (k << 8) | b;
      }
      part[w] = k;
    }
  }
  int compareStart(const SortKey& o) const {
    for (int w = 0; w < 3; ++w)
      if (part[w] != o.part[w])
        return part[w] < o.part[w] ? -1 : 1;
    return 0;
  }
};

// Runs f(chunk, begin, end) over [0, n) cut into `chunks` on the thread pool.
template <typename F>
void parallelChunks(int n, int chunks, F&& f) {
  onPool(chunks, [&](int c) { f(c, int(qint64(n) * c / chunks), int(qint64(n) * (c + 1) / chunks)); });
}

// How many of the first k elements of the merge of sorted a and b come from a
// (elements of a first among equals).
template <typename It, typename Less>
size_t takenFromFirst(It a, size_t na, It b, size_t nb, size_t k, Less& less) {
  size_t lo = k > nb ? k - nb : 0, hi = std::min(k, na);
  while (lo < hi) {
    const size_t i = (lo + hi) / 2;
    if (less(b[qsizetype(k - i - 1)], a[qsizetype(i)]))
      hi = i;
    else
      lo = i + 1;
  }
  return lo;
}

// Sorts on the thread pool: pieces side by side, then merged in pairs, each
// merge cut into runs of the output that are merged side by side.
template <typename Vector, typename Less>
void parallelSort(Vector& v, Less less) {
  const int pieces = poolJobs(qint64(v.size()), 4096, 2);
  if (pieces == 1) {
    std::sort(v.begin(), v.end(), less);
    return;
  }
  const auto at = [](Vector& x, size_t k) { return x.begin() + qsizetype(k); };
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
      std::merge(a + qsizetype(ia), a + qsizetype(ib), b + qsizetype(from - ia), b + qsizetype(to - ib),
                 at(other, bounds[i] + from), less);
    });
    v.swap(other);
    bounds = std::move(merged);
  }
}

// Sorts indices by text, ties by index; `utf16Order` orders as QString does, else by bytes.
template <typename Text>
huge_pages::scratch_vector<uint32_t> sortedBy(int n, Text text, bool utf16Order) {
  huge_pages::scratch_vector<SortKey> keys(static_cast<size_t>(n));
  parallelChunks(n, poolJobs(n, 4096), [&](int, int begin, int end) {
    for (int i = begin; i < end; ++i)
      keys[size_t(i)] = SortKey(text(uint32_t(i)), uint32_t(i), utf16Order);
  });
  parallelSort(keys, [&](const SortKey& a, const SortKey& b) {
    int c = a.compareStart(b);
    if (c == 0) {
      const QByteArrayView x = text(a.index), y = text(b.index);
      c = utf16Order ? utf8_order::compare(x, y) : x.compare(y) < 0 ? -1 : x.compare(y) > 0 ? 1 : 0;
      if (!utf16Order && c == 0)
        c = x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
    }
    return c != 0 ? c < 0 : a.index < b.index;
  });
  huge_pages::scratch_vector<uint32_t> out(static_cast<size_t>(n));
  parallelChunks(n, poolJobs(n, 8192), [&](int, int begin, int end) {
    for (int i = begin; i < end; ++i)
      out[size_t(i)] = keys[size_t(i)].index;
  });
  return out;
}

inline bool isAscii(QByteArrayView s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return uint8_t(c) < 128; });
}

inline char* lowerAscii(char* to, QByteArrayView s) {
  for (char c : s)
    *to++ = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
  return to;
}

// Appends the text in lower case, as QString::toLower gives it; most product
// texts are plain ASCII and are lowered byte by byte.
qsizetype appendLower(QByteArray& out, QByteArrayView s) {
  const qsizetype start = out.size();
  if (isAscii(s)) {
    out.resize(start + s.size());
    lowerAscii(out.data() + start, s);
  } else {
    out += QString::fromUtf8(s).toLower().toUtf8();
  }
  return out.size() - start;
}

}  // namespace

void CatalogIndex::fill(Doc& d, QByteArray& hay, const ProductKeys& k) {
  d.start = uint32_t(hay.size());
  qsizetype nameLength, brandLength, skuLength, barcodeStart;
  const QByteArrayView fields[4] = {k.name, k.brand, k.sku, k.barcode};
  const qsizetype plain = fields[0].size() + fields[1].size() + fields[2].size() + fields[3].size() + 3;
  if (std::all_of(std::begin(fields), std::end(fields), [](QByteArrayView f) { return isAscii(f); })) {
    // Written in place: the lower case of ASCII is as long as the text.
    hay.resize(d.start + plain);
    char* to = hay.data() + d.start;
    for (int f = 0; f < 4; ++f) {
      if (f > 0)
        *to++ = ' ';
      to = lowerAscii(to, fields[f]);
    }
    nameLength = fields[0].size();
    brandLength = fields[1].size();
    skuLength = fields[2].size();
    barcodeStart = hay.size() - fields[3].size();
  } else {
    nameLength = appendLower(hay, k.name);
    hay += ' ';
    brandLength = appendLower(hay, k.brand);
    hay += ' ';
    skuLength = appendLower(hay, k.sku);
    hay += ' ';
    barcodeStart = hay.size();
    appendLower(hay, k.barcode);
  }
  d.length = uint32_t(hay.size() - d.start);
  d.nameLength = uint32_t(nameLength);
  d.skuStart = uint32_t(nameLength + 1 + brandLength + 1);
  const bool barcodeLower = !k.barcode.isEmpty() && QByteArrayView(hay).sliced(barcodeStart) == k.barcode;
  d.skuLength = uint32_t(skuLength) | (barcodeLower ? 0x80000000u : 0u);
  d.chars = charsOf(QByteArrayView(hay).sliced(d.start, d.length));
}

bool CatalogIndex::isRank0(QByteArrayView h, const Doc& d, QByteArrayView q) {
  if (q.size() <= qsizetype(d.nameLength) && h.startsWith(q))
    return true;
  if (d.skuSize() == q.size() && h.sliced(d.skuStart, d.skuSize()) == q)
    return true;
  return d.barcodeLower() && h.sliced(d.skuStart + d.skuSize() + 1) == q;
}

void CatalogIndex::build(const ProductKeyList& keys, NameOf nameOf) {
  const int n = int(keys.size());
  size_ = n;
  nameOf_ = std::move(nameOf);
  extras_.clear();
  extras_.shrink_to_fit();
  if (n == 0) {
    text_.clear();
    docs_.clear();
    dead_.clear();
    docOfPos_.clear();
    byLowerName_.clear();
    exact_.clear();
    tri_ = PackedLists();
    bi_ = PackedLists();
    return;
  }

  // Number the products in name order (UTF-16 code units, ties by position).
  const huge_pages::scratch_vector<uint32_t> order =
      sortedBy(n, [&keys](uint32_t i) { return QByteArrayView(keys[i].name); }, true);
  docs_ = huge_pages::vector<Doc>(size_t(n));
  docOfPos_.assign(size_t(n), -1);
  dead_.assign(size_t(n), 0);
  for (int d = 0; d < n; ++d) {
    docs_[size_t(d)].pos = order[size_t(d)];
    docOfPos_[order[size_t(d)]] = d;
  }

  // Haystacks in doc order, made in chunks side by side.
  const int chunks = poolJobs(n, 1024);
  std::vector<QByteArray> parts(static_cast<size_t>(chunks));
  std::vector<std::pair<int, int>> ranges(parts.size(), {0, 0});
  parallelChunks(n, chunks, [&](int c, int begin, int end) {
    QByteArray& part = parts[size_t(c)];
    qsizetype bytes = 0;
    for (int d = begin; d < end; ++d) {
      const ProductKeys& k = keys[docs_[size_t(d)].pos];
      bytes += k.name.size() + k.brand.size() + k.sku.size() + k.barcode.size() + 3;
    }
    part.reserve(bytes + bytes / 16);
    for (int d = begin; d < end; ++d) {
      Doc& doc = docs_[size_t(d)];
      fill(doc, part, keys[doc.pos]);
    }
    ranges[size_t(c)] = {begin, end};
  });
  std::vector<qsizetype> bases(size_t(chunks) + 1, 0);
  for (int c = 0; c < chunks; ++c)
    bases[size_t(c) + 1] = bases[size_t(c)] + parts[size_t(c)].size();
  text_.clear();
  text_.squeeze();
  huge_pages::reserve(text_, size_t(bases.back()));
  text_.resize(bases.back());
  // Each chunk's haystacks are copied to their place side by side.
  onPool(chunks, [&](int c) {
    QByteArray& part = parts[size_t(c)];
    const uint32_t base = uint32_t(bases[size_t(c)]);
    for (int d = ranges[size_t(c)].first; d < ranges[size_t(c)].second; ++d)
      docs_[size_t(d)].start += base;
    std::memcpy(text_.data() + base, part.constData(), size_t(part.size()));
    part = QByteArray();
  });

  // The name ranges and exact codes are made beside the gram lists.
  QFuture<void> beside = QtConcurrent::run([this] {
    buildNameRanges();
    buildExactCodes();
  });
  // (Waited for however the gram lists end: it works on this index.)
  const struct Wait {
    QFuture<void>& f;
    ~Wait() { f.waitForFinished(); }
  } wait{beside};
  buildGramLists();
}

void CatalogIndex::buildNameRanges() {
  const int n = size_;
  // Docs by lower-cased name, for the ranges of names that start with a query.
  const auto byLowerName = sortedBy(n, [this](uint32_t d) { return hay(docs_[d]).first(docs_[d].nameLength); }, false);
  byLowerName_.assign(byLowerName.begin(), byLowerName.end());
}

void CatalogIndex::buildExactCodes() {
  const int n = size_;
  // Barcodes and SKUs that a whole query can equal.
  exact_.clear();
  exact_.reserve(size_t(n) * 2);
  for (int d = 0; d < n; ++d) {
    const Doc& doc = docs_[size_t(d)];
    const QByteArrayView h = hay(doc);
    if (doc.skuSize() > 0)
      exact_.push_back({hashOf(h.sliced(doc.skuStart, doc.skuSize())), uint32_t(d)});
    if (doc.barcodeLower())
      exact_.push_back({hashOf(h.sliced(doc.skuStart + doc.skuSize() + 1)), uint32_t(d)});
  }
  parallelSort(exact_, std::less<>());
  exact_.shrink_to_fit();
}

void CatalogIndex::buildGramLists() {
  const int n = size_;
  // Gram lists: counted per chunk, then filled per chunk into its own slice of
  // every list, so each list stays in doc (name) order; then packed.
  const int gramChunks = poolJobs(n, 2048, 1);
  // Each chunk's counts of every key, side by side in one block.
  huge_pages::scratch_vector<uint32_t> tri(size_t(gramChunks) * kTriKeys), bi(size_t(gramChunks) * kBiKeys);
  const auto chunkRange = [&](int c) {
    return std::pair<int, int>(int(qint64(n) * c / gramChunks), int(qint64(n) * (c + 1) / gramChunks));
  };
  // Calls onTri(key, doc) and onBi(key, doc) once for each distinct gram of every doc of chunk c.
  const auto forDistinctGrams = [&](int c, auto&& onTri, auto&& onBi) {
    KeySet tris, bis;
    const auto [begin, end] = chunkRange(c);
    for (int d = begin; d < end; ++d) {
      const QByteArrayView h = hay(docs_[size_t(d)]);
      tris.reset(size_t(h.size()));
      bis.reset(size_t(h.size()));
      forGrams(
          h,
          [&](uint32_t k) {
            if (tris.insert(k))
              onTri(k, uint32_t(d));
          },
          [&](uint32_t k) {
            if (bis.insert(k))
              onBi(k, uint32_t(d));
          });
    }
  };
  onPool(gramChunks, [&](int c) {
    forDistinctGrams(
        c, [tc = tri.data() + size_t(c) * kTriKeys](uint32_t k, uint32_t) { ++tc[k]; },
        [bc = bi.data() + size_t(c) * kBiKeys](uint32_t k, uint32_t) { ++bc[k]; });
  });
  // Counts become each chunk's write cursor.
  const auto offsets = [&](huge_pages::scratch_vector<uint32_t>& counts, huge_pages::scratch_vector<uint32_t>& start,
                           huge_pages::scratch_vector<uint32_t>& post, uint32_t keyCount) {
    // In ranges of keys side by side: each range's total, then its cursors from
    // the totals of the ranges before it.
    start.resize(keyCount + 1);
    const int ranges = poolJobs(keyCount, 8192);
    std::vector<uint32_t> rangeSum(size_t(ranges) + 1, 0);
    const auto keysOf = [&](int r) {
      return std::pair<uint32_t, uint32_t>(uint32_t(qint64(keyCount) * r / ranges), uint32_t(qint64(keyCount) * (r + 1) / ranges));
    };
    onPool(ranges, [&](int r) {
      const auto [from, to] = keysOf(r);
      uint32_t sum = 0;
      for (int c = 0; c < gramChunks; ++c) {
        const uint32_t* count = counts.data() + size_t(c) * keyCount;
        for (uint32_t k = from; k < to; ++k)
          sum += count[k];
      }
      rangeSum[size_t(r) + 1] = sum;
    });
    for (int r = 0; r < ranges; ++r)
      rangeSum[size_t(r) + 1] += rangeSum[size_t(r)];
    onPool(ranges, [&](int r) {
      uint32_t sum = rangeSum[size_t(r)];
      const auto [from, to] = keysOf(r);
      for (uint32_t k = from; k < to; ++k) {
        start[k] = sum;
        for (int c = 0; c < gramChunks; ++c)
          sum += std::exchange(counts[size_t(c) * keyCount + k], sum);
      }
    });
    start[keyCount] = rangeSum[size_t(ranges)];
    post.resize(start[keyCount]);
  };
  huge_pages::scratch_vector<uint32_t> triStart, triPost, biStart, biPost;
  offsets(tri, triStart, triPost, kTriKeys);
  offsets(bi, biStart, biPost, kBiKeys);
  onPool(gramChunks, [&](int c) {
    forDistinctGrams(
        c,
        [&, tc = tri.data() + size_t(c) * kTriKeys](uint32_t k, uint32_t d) { triPost[tc[k]++] = d; },
        [&, bc = bi.data() + size_t(c) * kBiKeys](uint32_t k, uint32_t d) { biPost[bc[k]++] = d; });
  });
  tri = {};
  bi = {};
  tri_.build(triStart, triPost);
  bi_.build(biStart, biPost);
}

void CatalogIndex::update(int pos, const ProductKeys& keys) {
  if (pos < 0 || pos > size_)
    return;
  if (pos == size_)
    ++size_;
  else if (pos < int(docOfPos_.size()) && docOfPos_[size_t(pos)] >= 0) {
    dead_[size_t(docOfPos_[size_t(pos)])] = 1;
    docOfPos_[size_t(pos)] = -1;
  }
  auto it = std::find_if(extras_.begin(), extras_.end(), [pos](const Extra& e) { return int(e.doc.pos) == pos; });
  if (it == extras_.end())
    it = extras_.insert(extras_.end(), Extra());
  *it = Extra();
  fill(it->doc, it->hay, keys);
  it->doc.pos = uint32_t(pos);
  it->name = keys.name;
}

bool CatalogIndex::wantsRebuild() const {
  return extras_.size() > std::max<size_t>(256, size_t(size_) / 32);
}

QByteArray CatalogIndex::name(const Hit& h) const {
  if (h.extra)
    return extras_[size_t(h.index)].name;
  return nameOf_ ? nameOf_(int(docs_[size_t(h.index)].pos)) : QByteArray();
}

QList<int> CatalogIndex::search(QStringView query, int limit) const {
  QList<int> out;
  const QString lowered = query.trimmed().toString().toLower();
  if (lowered.size() < 2 || limit <= 0)
    return out;
  const QByteArray q = lowered.toUtf8();
  std::vector<QByteArray> words;
  for (qsizetype i = 0; i < lowered.size();) {
    while (i < lowered.size() && lowered[i].isSpace())
      ++i;
    qsizetype j = i;
    while (j < lowered.size() && !lowered[j].isSpace())
      ++j;
    if (j > i)
      words.push_back(QStringView(lowered).sliced(i, j - i).toUtf8());
    i = j;
  }
  uint64_t mask = 0;
  for (const QByteArray& w : words)
    mask |= charsOf(w);
  const auto matches = [&](QByteArrayView h, uint64_t chars) {
    if ((chars & mask) != mask)
      return false;
    for (const QByteArray& w : words)
      if (!contains(h, w))
        return false;
    return true;
  };

  // Rank 0 among the indexed products: a whole query that begins a name, or
  // equals a barcode or SKU, matches every one of its words by itself.
  std::vector<uint32_t> top;
  const auto lowerName = [this](uint32_t d) { return hay(docs_[d]).first(docs_[d].nameLength); };
  const QByteArrayView qv(q);
  // The names that start with the query are one range of byLowerName_; only the
  // first `limit` of them in doc (name) order are kept, in a heap of that size.
  const auto from = std::lower_bound(byLowerName_.begin(), byLowerName_.end(), qv,
                                     [&](uint32_t d, QByteArrayView v) { return lowerName(d).compare(v) < 0; });
  const auto to = std::partition_point(from, byLowerName_.end(), [&](uint32_t d) { return lowerName(d).startsWith(qv); });
  const auto keep = [&](uint32_t d) {
    if (top.size() < size_t(limit)) {
      top.push_back(d);
      std::push_heap(top.begin(), top.end());
    } else if (d < top.front()) {
      std::pop_heap(top.begin(), top.end());
      top.back() = d;
      std::push_heap(top.begin(), top.end());
    }
  };
  for (auto it = from; it != to; ++it)
    if (!dead_[*it])
      keep(*it);
  const uint32_t h = hashOf(qv);
  for (auto e = std::lower_bound(exact_.begin(), exact_.end(), std::pair<uint32_t, uint32_t>(h, 0));
       e != exact_.end() && e->first == h; ++e)
    if (!dead_[e->second] && isRank0(hay(docs_[e->second]), docs_[e->second], qv) &&
        std::find(top.begin(), top.end(), e->second) == top.end())
      keep(e->second);
  std::sort(top.begin(), top.end());

  // Rank 1 in name order, until enough are found. The shortest gram list of the
  // words leads; the next shortest ones filter its entries.
  std::vector<uint32_t> rest;
  const size_t need = size_t(limit) - top.size();
  if (need > 0 && !docs_.empty()) {
    std::vector<PackedLists::Cursor> lists;
    bool empty = false;
    std::vector<uint32_t> codes;
    for (const QByteArray& w : words) {
      codes.clear();
      forSymbols(w, [&](uint32_t c) { codes.push_back(c); });
      if (codes.size() >= 3) {
        for (size_t i = 0; i + 2 < codes.size(); ++i) {
          lists.push_back(tri_.cursor(triKey(codes[i], codes[i + 1], codes[i + 2])));
          empty = empty || !lists.back().valid();
        }
      } else if (codes.size() == 2) {
        lists.push_back(bi_.cursor(biKey(codes[0], codes[1])));
        empty = empty || !lists.back().valid();
      }
    }
    std::sort(lists.begin(), lists.end(), [](const PackedLists::Cursor& a, const PackedLists::Cursor& b) {
      return a.size() != b.size() ? a.size() < b.size() : std::less<const void*>()(a.list(), b.list());
    });
    lists.erase(std::unique(lists.begin(), lists.end(),
                            [](const PackedLists::Cursor& a, const PackedLists::Cursor& b) { return a.sameList(b); }),
                lists.end());
    if (lists.size() > 8)
      lists.resize(8);

    const auto consider = [&](uint32_t d) {
      if (dead_[d])
        return;
      const Doc& doc = docs_[d];
      const QByteArrayView hd = hay(doc);
      if (matches(hd, doc.chars) && !isRank0(hd, doc, qv))
        rest.push_back(d);
    };
    if (empty) {
      // A word has a gram that no product holds.
    } else if (lists.empty()) {
      for (uint32_t d = 0; d < docs_.size() && rest.size() < need; ++d)
        consider(d);
    } else {
      // Leapfrog: a list that has no entry for the lead's number moves the lead
      // past every number it lacks.
      PackedLists::Cursor& lead = lists.front();
      while (lead.valid() && rest.size() < need) {
        uint32_t d = lead.value();
        bool inAll = true;
        bool exhausted = false;
        for (size_t i = 1; i < lists.size(); ++i) {
          if (!lists[i].seek(d)) {
            exhausted = true;
            break;
          }
          if (lists[i].value() != d) {
            inAll = false;
            d = lists[i].value();
            break;
          }
        }
        if (exhausted)
          break;
        if (inAll) {
          consider(d);
          lead.next();
        } else if (!lead.seek(d)) {
          break;
        }
      }
    }
  }

  // Products changed since the build, checked one by one.
  std::vector<Hit> changed;
  for (size_t i = 0; i < extras_.size(); ++i) {
    const Extra& e = extras_[i];
    if (matches(e.hay, e.doc.chars))
      changed.push_back({isRank0(e.hay, e.doc, qv) ? 0 : 1, true, int(i)});
  }
  if (changed.empty()) {
    const size_t n = std::min(top.size() + rest.size(), size_t(limit));
    out.reserve(qsizetype(n));
    for (uint32_t d : top)
      if (size_t(out.size()) < n)
        out.append(int(docs_[d].pos));
    for (uint32_t d : rest)
      if (size_t(out.size()) < n)
        out.append(int(docs_[d].pos));
    return out;
  }
  const auto before = [this](const Hit& a, const Hit& b) {
    if (a.rank != b.rank)
      return a.rank < b.rank;
    return utf8_order::compare(name(a), name(b)) < 0;
  };
  std::sort(changed.begin(), changed.end(), before);
  std::vector<Hit> indexed;
  indexed.reserve(top.size() + rest.size());
  for (uint32_t d : top)
    indexed.push_back({0, false, int(d)});
  for (uint32_t d : rest)
    indexed.push_back({1, false, int(d)});
  std::vector<Hit> all;
  all.reserve(indexed.size() + changed.size());
  std::merge(indexed.begin(), indexed.end(), changed.begin(), changed.end(), std::back_inserter(all), before);
  const size_t n = std::min(all.size(), size_t(limit));
  out.reserve(qsizetype(n));
  for (size_t i = 0; i < n; ++i)
    out.append(all[i].extra ? int(extras_[size_t(all[i].index)].doc.pos) : int(docs_[size_t(all[i].index)].pos));
  return out;
}

size_t CatalogIndex::memoryBytes() const {
  size_t bytes = size_t(text_.capacity());
  bytes += docs_.capacity() * sizeof(Doc) + dead_.capacity() + docOfPos_.capacity() * sizeof(int);
  bytes += byLowerName_.capacity() * 4 + exact_.capacity() * sizeof(exact_[0]);
  bytes += tri_.memoryBytes() + bi_.memoryBytes();
  for (const Extra& e : extras_)
    bytes += sizeof(Extra) + size_t(e.hay.capacity() + e.name.capacity());
  return bytes;
}
