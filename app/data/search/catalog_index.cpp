/*
 * Answers catalogue queries from two sources, the products numbered at the last build and the list
 * of those changed since. An update marks the old doc dead and keeps the new texts in the list,
 * leaving the built arrays as they are. A search lowers and splits the query, gathers rank 0 docs
 * by prefix range and hash, fills what is left of the limit from the gram lists, then merges in
 * the changed products. Results are positions, so each doc number is mapped back through its pos.
 */
#include "data/search/catalog_index.h"

#include "data/search/catalog_grams.h"
#include "data/search/utf8_order.h"

#include <QString>

#include <algorithm>
#include <cstring>

using namespace catalog_grams;

namespace {

// Whether `word` occurs in `hay`.
inline bool contains(QByteArrayView hay, QByteArrayView word) {
  // Without this test the last possible start below would lie before the text.
  if (word.size() > hay.size())
    return false;
  if (word.isEmpty())
    return true;
  const char first = word[0];
  const char* p = hay.data();
  const char* const last = hay.data() + (hay.size() - word.size());
  while (p <= last) {
    // The count covers only starts where the whole word still fits, so the compare that follows
    // stays inside the text.
    p = static_cast<const char*>(std::memchr(p, first, size_t(last - p + 1)));
    if (!p)
      return false;
    if (std::memcmp(p + 1, word.data() + 1, size_t(word.size() - 1)) == 0)
      return true;
    ++p;
  }
  return false;
}

}  // namespace

// The name test also checks the length, because the haystack runs on into the brand: with name
// "red" and brand "bull", the query "red b" begins the haystack but not the name.
bool CatalogIndex::isRank0(QByteArrayView h, const Doc& d, QByteArrayView q) {
  if (q.size() <= qsizetype(d.nameLength) && h.startsWith(q))
    return true;
  if (d.skuSize() == q.size() && h.sliced(d.skuStart, d.skuSize()) == q)
    return true;
  // The barcode is everything after the SKU and one space. Without the flag it differs from its
  // stored form in case, or is empty, and gives no rank 0.
  return d.barcodeLower() && h.sliced(d.skuStart + d.skuSize() + 1) == q;
}

// A position past the end is ignored. One appended after the build has no doc, and updating a
// position again overwrites its one entry in extras_.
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
  // fill appends to the haystack it is given, so the entry has to be emptied first. It leaves pos
  // alone, which is set afterwards.
  fill(it->doc, it->hay, keys);
  it->doc.pos = uint32_t(pos);
  it->name = keys.name;
}

bool CatalogIndex::wantsRebuild() const {
  // The floor of 256 holds up to about 8192 products; with 100000 the limit is 3125.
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
  // The length counts UTF-16 units, so one character stored as a surrogate pair passes.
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
  // Every word must occur, in any order and any field. The mask rejects a text that lacks some
  // character class of the query before any substring test runs.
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
  // In byte order the names with this prefix directly follow the lower bound, which is what lets a
  // binary search find their end.
  const auto to = std::partition_point(from, byLowerName_.end(), [&](uint32_t d) { return lowerName(d).startsWith(qv); });
  // The heap's front is the largest doc kept. With limit 2 and docs 9, 4, 6, the 6 displaces 9 and
  // leaves 4 and 6.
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
  // Equal hashes may come from different texts, so isRank0 compares the text itself. The find
  // drops a doc already kept for its name, or listed under both SKU and barcode.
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
  // top never holds more than limit, so this cannot wrap.
  const size_t need = size_t(limit) - top.size();
  if (need > 0 && !docs_.empty()) {
    std::vector<PackedLists::Cursor> lists;
    bool empty = false;
    std::vector<uint32_t> codes;
    for (const QByteArray& w : words) {
      codes.clear();
      forSymbols(w, [&](uint32_t c) { codes.push_back(c); });
      // "milk" gives "mil" and "ilk". A word of one character adds no list and is left to the
      // substring test.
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
    // Ties are ordered by list address so that cursors on the same list become neighbours, as
    // unique needs.
    std::sort(lists.begin(), lists.end(), [](const PackedLists::Cursor& a, const PackedLists::Cursor& b) {
      return a.size() != b.size() ? a.size() < b.size() : std::less<const void*>()(a.list(), b.list());
    });
    lists.erase(std::unique(lists.begin(), lists.end(),
                            [](const PackedLists::Cursor& a, const PackedLists::Cursor& b) { return a.sameList(b); }),
                lists.end());
    // Dropping the longer lists only lets more candidates through to the substring test.
    if (lists.size() > 8)
      lists.resize(8);

    // This runs only when top is below the limit, so nothing was evicted and every live rank 0 doc
    // is already there; skipping them avoids duplicates.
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
      // With lead 3, 10 and another list 5, 10, the other answers 5, the lead seeks 5 and lands on
      // 10, and both hold 10.
      while (lead.valid() && rest.size() < need) {
        uint32_t d = lead.value();
        bool inAll = true;
        bool exhausted = false;
        for (size_t i = 1; i < lists.size(); ++i) {
          // A list with nothing at or after d rules out all later docs too.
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
  // Both lists are already in name order, so no names need fetching.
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
  // This has to be the order in which docs were numbered, since merge requires both inputs sorted
  // by it. On equal names the indexed product comes first.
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

// Counts capacity rather than size, so reserved room is included.
size_t CatalogIndex::memoryBytes() const {
  size_t bytes = size_t(text_.capacity());
  bytes += docs_.capacity() * sizeof(Doc) + dead_.capacity() + docOfPos_.capacity() * sizeof(int);
  bytes += byLowerName_.capacity() * 4 + exact_.capacity() * sizeof(exact_[0]);
  bytes += tri_.memoryBytes() + bi_.memoryBytes();
  for (const Extra& e : extras_)
    bytes += sizeof(Extra) + size_t(e.hay.capacity() + e.name.capacity());
  return bytes;
}
