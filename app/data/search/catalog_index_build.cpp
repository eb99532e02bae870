// Building the search index: products numbered in name order, their haystacks,
// the name ranges, the exact codes and the packed gram lists.
#include "data/search/catalog_index.h"

#include "data/search/catalog_grams.h"
#include "data/search/utf8_order.h"
#include "base/huge_pages.h"
#include "data/search/on_pool.h"
#include "data/search/parallel_sort.h"

#include <QString>
#include <QtConcurrent>

#include <algorithm>
#include <cstring>

using namespace catalog_grams;

namespace {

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

// Sorts indices by text, ties by index; `utf16Order` orders as QString does, else by bytes.
template <typename Text>
huge_pages::scratch_vector<uint32_t> sortedBy(int n, Text text, bool utf16Order) {
  huge_pages::scratch_vector<SortKey> keys(static_cast<size_t>(n));
  parallel::forChunks(n, poolJobs(n, 4096), [&](int, int begin, int end) {
    for (int i = begin; i < end; ++i)
      keys[size_t(i)] = SortKey(text(uint32_t(i)), uint32_t(i), utf16Order);
  });
  parallel::sort(keys, [&](const SortKey& a, const SortKey& b) {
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
  parallel::forChunks(n, poolJobs(n, 8192), [&](int, int begin, int end) {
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
  parallel::forChunks(n, chunks, [&](int c, int begin, int end) {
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
  parallel::sort(exact_, std::less<>());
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
