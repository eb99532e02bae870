#include "data/catalog_index.h"

#include <QHashFunctions>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <numeric>

namespace {

constexpr int kBits = 6;
constexpr uint32_t kTriKeys = 1u << (3 * kBits);
constexpr uint32_t kBiKeys = 1u << (2 * kBits);

// Folds a code unit into 6 bits: 0 for white space (never inside a word), the
// lower-case letters and digits one code each, everything else hashed into the
// rest. Collisions only add candidates, which the substring test removes.
inline uint32_t gramCode(char16_t u) {
  if (u >= u'a' && u <= u'z')
    return 1 + (u - u'a');
  if (u >= u'0' && u <= u'9')
    return 27 + (u - u'0');
  if (u == u' ' || QChar::isSpace(char32_t(u)))
    return 0;
  return 37 + ((uint32_t(u) * 2654435761u) >> 16) % 27;
}

inline uint32_t triKey(uint32_t a, uint32_t b, uint32_t c) {
  return (a << (2 * kBits)) | (b << kBits) | c;
}

inline uint32_t biKey(uint32_t a, uint32_t b) {
  return (a << kBits) | b;
}

inline quint64 charsOf(QStringView s) {
  quint64 m = 0;
  for (QChar c : s)
    if (const uint32_t code = gramCode(c.unicode()))
      m |= quint64(1) << code;
  return m;
}

// Calls tri(key) and bi(key) for every trigram and bigram that lies inside a word.
template <typename Tri, typename Bi>
void forGrams(QStringView h, Tri&& tri, Bi&& bi) {
  uint32_t a = 0, b = 0;
  for (QChar ch : h) {
    const uint32_t c = gramCode(ch.unicode());
    if (b && c) {
      bi(biKey(b, c));
      if (a)
        tri(triKey(a, b, c));
    }
    a = b;
    b = c;
  }
}

// The first sixteen code units packed so that comparing the keys compares the
// texts' beginnings code unit by code unit; most names differ within them, so
// sorting rarely has to reach the strings themselves.
struct SortKey {
  quint64 part[4];
  uint32_t index;

  SortKey(QStringView s, uint32_t i) : index(i) {
    for (int w = 0; w < 4; ++w) {
      quint64 k = 0;
      for (int j = 0; j < 4; ++j) {
        const qsizetype at = w * 4 + j;
        k = (k << 16) | (at < s.size() ? s[at].unicode() : 0);
      }
      part[w] = k;
    }
  }
  // -1, 0 or 1 by the packed beginnings alone.
  int compareStart(const SortKey& o) const {
    for (int w = 0; w < 4; ++w)
      if (part[w] != o.part[w])
        return part[w] < o.part[w] ? -1 : 1;
    return 0;
  }
};

// Sorts indices by text (code unit order), ties by index.
template <typename Text>
std::vector<uint32_t> sortedBy(int n, Text text) {
  std::vector<SortKey> keys;
  keys.reserve(size_t(n));
  for (int i = 0; i < n; ++i)
    keys.emplace_back(text(uint32_t(i)), uint32_t(i));
  std::sort(keys.begin(), keys.end(), [&text](const SortKey& a, const SortKey& b) {
    int c = a.compareStart(b);
    if (c == 0)
      c = text(a.index).compare(text(b.index));
    return c != 0 ? c < 0 : a.index < b.index;
  });
  std::vector<uint32_t> out;
  out.reserve(size_t(n));
  for (const SortKey& k : keys)
    out.push_back(k.index);
  return out;
}

// Runs f(chunk, begin, end) over [0, n) in chunks on the thread pool.
template <typename F>
int parallelChunks(int n, int minPerChunk, F&& f) {
  const int threads = std::max(1, QThread::idealThreadCount());
  const int chunks = std::clamp(n / std::max(1, minPerChunk), 1, threads);
  if (chunks == 1) {
    f(0, 0, n);
    return 1;
  }
  std::vector<int> ids(static_cast<size_t>(chunks));
  std::iota(ids.begin(), ids.end(), 0);
  QtConcurrent::blockingMap(ids, [&](int c) { f(c, int(qint64(n) * c / chunks), int(qint64(n) * (c + 1) / chunks)); });
  return chunks;
}

// Advances the cursor to the first entry not below d (galloping); false when none is left.
inline bool seek(const uint32_t*& p, const uint32_t* end, uint32_t d) {
  if (p == end)
    return false;
  if (*p >= d)
    return true;
  const uint32_t* lo = p;
  size_t step = 1;
  while (size_t(end - lo) > step && lo[step] < d) {
    lo += step;
    step <<= 1;
  }
  p = std::lower_bound(lo + 1, lo + std::min(size_t(end - lo), step + 1), d);
  return p != end;
}

}  // namespace

namespace {

// Appends the text in lower case, as QString::toLower gives it; most product
// texts are plain ASCII and need no allocation for that.
qsizetype appendLower(QString& out, QStringView s) {
  const qsizetype start = out.size();
  if (std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 128; })) {
    out.resize(start + s.size());
    QChar* to = out.data() + start;
    for (QChar c : s) {
      const char16_t u = c.unicode();
      *to++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
    }
  } else {
    out += s.toString().toLower();
  }
  return out.size() - start;
}

}  // namespace

void CatalogIndex::fill(Doc& d, QString& hay, QString& names, const SearchKeys& k) {
  d.start = hay.size();
  const qsizetype nameLength = appendLower(hay, k.name);
  hay += QLatin1Char(' ');
  const qsizetype brandLength = appendLower(hay, k.brand);
  hay += QLatin1Char(' ');
  const qsizetype skuLength = appendLower(hay, k.sku);
  hay += QLatin1Char(' ');
  const qsizetype barcodeStart = hay.size();
  appendLower(hay, k.barcode);
  d.length = int(hay.size() - d.start);
  d.nameLength = int(nameLength);
  d.skuStart = int(nameLength + 1 + brandLength + 1);
  d.skuLength = int(skuLength);
  d.barcodeLower = !k.barcode.isEmpty() && QStringView(hay).mid(barcodeStart) == k.barcode;
  d.chars = charsOf(QStringView(hay).mid(d.start, d.length));
  d.nameStart = names.size();
  names += k.name;
  d.nameSize = int(k.name.size());
}

bool CatalogIndex::isRank0(QStringView h, const Doc& d, QStringView q) {
  if (q.size() <= d.nameLength && h.startsWith(q))
    return true;
  if (d.skuLength == q.size() && h.mid(d.skuStart, d.skuLength) == q)
    return true;
  return d.barcodeLower && h.mid(d.skuStart + d.skuLength + 1) == q;
}

void CatalogIndex::build(const std::vector<SearchKeys>& keys) {
  const int n = int(keys.size());
  size_ = n;
  extras_.clear();

  // Number the products in name order (code unit by code unit, ties by position).
  const std::vector<uint32_t> order = sortedBy(n, [&keys](uint32_t i) { return QStringView(keys[i].name); });
  docs_.assign(size_t(n), Doc());
  docOfPos_.assign(size_t(n), -1);
  dead_.assign(size_t(n), 0);
  for (int d = 0; d < n; ++d) {
    docs_[size_t(d)].pos = int(order[size_t(d)]);
    docOfPos_[order[size_t(d)]] = d;
  }

  // Haystacks and names in doc order, made in chunks side by side.
  struct Part {
    QString hay, names;
  };
  std::vector<Part> parts(size_t(std::max(1, QThread::idealThreadCount())));
  std::vector<std::pair<int, int>> ranges(parts.size(), {0, 0});
  const int chunks = parallelChunks(n, 2048, [&](int c, int begin, int end) {
    Part& part = parts[size_t(c)];
    part.hay.reserve(qsizetype(end - begin) * 64);
    for (int d = begin; d < end; ++d) {
      Doc& doc = docs_[size_t(d)];
      fill(doc, part.hay, part.names, keys[size_t(doc.pos)]);
    }
    ranges[size_t(c)] = {begin, end};
  });
  qsizetype hayTotal = 0, namesTotal = 0;
  for (int c = 0; c < chunks; ++c) {
    hayTotal += parts[size_t(c)].hay.size();
    namesTotal += parts[size_t(c)].names.size();
  }
  text_.clear();
  names_.clear();
  text_.reserve(hayTotal);
  names_.reserve(namesTotal);
  for (int c = 0; c < chunks; ++c) {
    const qsizetype hayBase = text_.size(), nameBase = names_.size();
    for (int d = ranges[size_t(c)].first; d < ranges[size_t(c)].second; ++d) {
      docs_[size_t(d)].start += hayBase;
      docs_[size_t(d)].nameStart += nameBase;
    }
    text_ += parts[size_t(c)].hay;
    names_ += parts[size_t(c)].names;
    parts[size_t(c)] = Part();
  }

  // Docs by lower-cased name, for the ranges of names that start with a query.
  byLowerName_ = sortedBy(n, [this](uint32_t d) { return hay(docs_[d]).left(docs_[d].nameLength); });

  // Barcodes and SKUs that a whole query can equal.
  exact_.clear();
  for (int d = 0; d < n; ++d) {
    const Doc& doc = docs_[size_t(d)];
    const QStringView h = hay(doc);
    if (doc.skuLength > 0)
      exact_.push_back({qHash(h.mid(doc.skuStart, doc.skuLength), 0), uint32_t(d)});
    if (doc.barcodeLower)
      exact_.push_back({qHash(h.mid(doc.skuStart + doc.skuLength + 1), 0), uint32_t(d)});
  }
  std::sort(exact_.begin(), exact_.end());

  // Gram lists: counted per chunk, then filled per chunk into its own slice of
  // every list, so each list stays in doc (name) order.
  const int threads = std::max(1, QThread::idealThreadCount());
  const int gramChunks = std::clamp(n / 4096, 1, threads);
  std::vector<std::vector<uint32_t>> tri(static_cast<size_t>(gramChunks)), bi(static_cast<size_t>(gramChunks));
  const auto chunkRange = [&](int c) { return std::pair<int, int>(int(qint64(n) * c / gramChunks), int(qint64(n) * (c + 1) / gramChunks)); };
  const auto run = [&](auto&& f) {
    std::vector<int> ids(static_cast<size_t>(gramChunks));
    std::iota(ids.begin(), ids.end(), 0);
    if (gramChunks == 1)
      f(0);
    else
      QtConcurrent::blockingMap(ids, f);
  };
  run([&](int c) {
    std::vector<uint32_t>& tc = tri[size_t(c)];
    std::vector<uint32_t>& bc = bi[size_t(c)];
    tc.assign(kTriKeys, 0);
    bc.assign(kBiKeys, 0);
    std::vector<uint32_t> lastTri(kTriKeys, 0), lastBi(kBiKeys, 0);
    const auto [begin, end] = chunkRange(c);
    for (int d = begin; d < end; ++d) {
      const uint32_t mark = uint32_t(d) + 1;
      forGrams(
          hay(docs_[size_t(d)]),
          [&](uint32_t k) {
            if (lastTri[k] != mark) {
              lastTri[k] = mark;
              ++tc[k];
            }
          },
          [&](uint32_t k) {
            if (lastBi[k] != mark) {
              lastBi[k] = mark;
              ++bc[k];
            }
          });
    }
  });
  // Counts become each chunk's write cursor.
  const auto offsets = [&](std::vector<std::vector<uint32_t>>& counts, std::vector<uint32_t>& start,
                           std::vector<uint32_t>& post, uint32_t keyCount) {
    start.assign(keyCount + 1, 0);
    uint32_t total = 0;
    for (uint32_t k = 0; k < keyCount; ++k) {
      start[k] = total;
      for (int c = 0; c < gramChunks; ++c) {
        const uint32_t count = counts[size_t(c)][k];
        counts[size_t(c)][k] = total;
        total += count;
      }
    }
    start[keyCount] = total;
    post.assign(total, 0);
  };
  offsets(tri, triStart_, triPost_, kTriKeys);
  offsets(bi, biStart_, biPost_, kBiKeys);
  run([&](int c) {
    std::vector<uint32_t>& tc = tri[size_t(c)];
    std::vector<uint32_t>& bc = bi[size_t(c)];
    std::vector<uint32_t> lastTri(kTriKeys, 0), lastBi(kBiKeys, 0);
    const auto [begin, end] = chunkRange(c);
    for (int d = begin; d < end; ++d) {
      const uint32_t mark = uint32_t(d) + 1;
      forGrams(
          hay(docs_[size_t(d)]),
          [&](uint32_t k) {
            if (lastTri[k] != mark) {
              lastTri[k] = mark;
              triPost_[tc[k]++] = uint32_t(d);
            }
          },
          [&](uint32_t k) {
            if (lastBi[k] != mark) {
              lastBi[k] = mark;
              biPost_[bc[k]++] = uint32_t(d);
            }
          });
    }
  });
}

void CatalogIndex::update(int pos, const SearchKeys& keys) {
  if (pos < 0 || pos > size_)
    return;
  if (pos == size_)
    ++size_;
  else if (pos < int(docOfPos_.size()) && docOfPos_[size_t(pos)] >= 0) {
    dead_[size_t(docOfPos_[size_t(pos)])] = 1;
    docOfPos_[size_t(pos)] = -1;
  }
  auto it = std::find_if(extras_.begin(), extras_.end(), [pos](const Extra& e) { return e.doc.pos == pos; });
  if (it == extras_.end())
    it = extras_.insert(extras_.end(), Extra());
  *it = Extra();
  fill(it->doc, it->hay, it->name, keys);
  it->doc.pos = pos;
}

bool CatalogIndex::wantsRebuild() const {
  return extras_.size() > std::max<size_t>(256, size_t(size_) / 32);
}

QStringView CatalogIndex::name(const Hit& h) const {
  if (h.extra)
    return extras_[size_t(h.index)].name;
  const Doc& d = docs_[size_t(h.index)];
  return QStringView(names_).mid(d.nameStart, d.nameSize);
}

QList<int> CatalogIndex::search(QStringView query, int limit) const {
  QList<int> out;
  const QString q = query.trimmed().toString().toLower();
  if (q.size() < 2 || limit <= 0)
    return out;
  const QStringView qv(q);
  QList<QStringView> words;
  for (qsizetype i = 0; i < qv.size();) {
    while (i < qv.size() && qv[i].isSpace())
      ++i;
    qsizetype j = i;
    while (j < qv.size() && !qv[j].isSpace())
      ++j;
    if (j > i)
      words.append(qv.mid(i, j - i));
    i = j;
  }
  quint64 mask = 0;
  for (const QStringView& w : words)
    mask |= charsOf(w);
  const auto matches = [&](QStringView h, quint64 chars) {
    if ((chars & mask) != mask)
      return false;
    for (const QStringView& w : words)
      if (!h.contains(w))
        return false;
    return true;
  };

  // Rank 0 among the indexed products: a whole query that begins a name, or
  // equals a barcode or SKU, matches every one of its words by itself.
  std::vector<uint32_t> top;
  const auto lowerName = [this](uint32_t d) { return hay(docs_[d]).left(docs_[d].nameLength); };
  auto from = std::lower_bound(byLowerName_.begin(), byLowerName_.end(), qv,
                               [&](uint32_t d, QStringView v) { return lowerName(d).compare(v) < 0; });
  for (; from != byLowerName_.end() && lowerName(*from).startsWith(qv); ++from)
    if (!dead_[*from])
      top.push_back(*from);
  const quint64 h = qHash(qv, 0);
  for (auto e = std::lower_bound(exact_.begin(), exact_.end(), std::pair<quint64, uint32_t>(h, 0));
       e != exact_.end() && e->first == h; ++e)
    if (!dead_[e->second] && isRank0(hay(docs_[e->second]), docs_[e->second], qv))
      top.push_back(e->second);
  std::sort(top.begin(), top.end());
  top.erase(std::unique(top.begin(), top.end()), top.end());
  if (top.size() > size_t(limit))
    top.resize(size_t(limit));

  // Rank 1 in name order, until enough are found. The shortest gram list of the
  // words leads; the next shortest ones filter its entries.
  std::vector<uint32_t> rest;
  const size_t need = size_t(limit) - top.size();
  if (need > 0 && !docs_.empty()) {
    struct List {
      const uint32_t* p;
      const uint32_t* end;
    };
    std::vector<List> lists;
    for (const QStringView& w : words) {
      if (w.size() >= 3) {
        for (qsizetype i = 0; i + 2 < w.size(); ++i) {
          const uint32_t k = triKey(gramCode(w[i].unicode()), gramCode(w[i + 1].unicode()), gramCode(w[i + 2].unicode()));
          lists.push_back({triPost_.data() + triStart_[k], triPost_.data() + triStart_[k + 1]});
        }
      } else if (w.size() == 2) {
        const uint32_t k = biKey(gramCode(w[0].unicode()), gramCode(w[1].unicode()));
        lists.push_back({biPost_.data() + biStart_[k], biPost_.data() + biStart_[k + 1]});
      }
    }
    std::sort(lists.begin(), lists.end(), [](const List& a, const List& b) {
      return a.end - a.p != b.end - b.p ? a.end - a.p < b.end - b.p : a.p < b.p;
    });
    lists.erase(std::unique(lists.begin(), lists.end(), [](const List& a, const List& b) { return a.p == b.p && a.end == b.end; }),
                lists.end());
    if (lists.size() > 4)
      lists.resize(4);

    const auto consider = [&](uint32_t d) {
      if (dead_[d])
        return;
      const Doc& doc = docs_[d];
      const QStringView hd = hay(doc);
      if (matches(hd, doc.chars) && !isRank0(hd, doc, qv))
        rest.push_back(d);
    };
    if (lists.empty()) {
      for (uint32_t d = 0; d < docs_.size() && rest.size() < need; ++d)
        consider(d);
    } else {
      List& lead = lists.front();
      for (; lead.p != lead.end && rest.size() < need; ++lead.p) {
        const uint32_t d = *lead.p;
        bool inAll = true;
        bool exhausted = false;
        for (size_t i = 1; i < lists.size(); ++i) {
          if (!seek(lists[i].p, lists[i].end, d)) {
            exhausted = true;
            break;
          }
          if (*lists[i].p != d) {
            inAll = false;
            break;
          }
        }
        if (exhausted)
          break;
        if (inAll)
          consider(d);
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
  const auto before = [this](const Hit& a, const Hit& b) {
    if (a.rank != b.rank)
      return a.rank < b.rank;
    return name(a).compare(name(b)) < 0;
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
    out.append(all[i].extra ? extras_[size_t(all[i].index)].doc.pos : docs_[size_t(all[i].index)].pos);
  return out;
}

size_t CatalogIndex::memoryBytes() const {
  size_t bytes = size_t(text_.capacity() + names_.capacity()) * 2;
  bytes += docs_.capacity() * sizeof(Doc) + dead_.capacity() + docOfPos_.capacity() * sizeof(int);
  bytes += byLowerName_.capacity() * 4 + exact_.capacity() * sizeof(exact_[0]);
  bytes += (triStart_.capacity() + triPost_.capacity() + biStart_.capacity() + biPost_.capacity()) * 4;
  for (const Extra& e : extras_)
    bytes += sizeof(Extra) + size_t(e.hay.capacity() + e.name.capacity()) * 2;
  return bytes;
}
