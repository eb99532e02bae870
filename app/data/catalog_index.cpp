#include "data/catalog_index.h"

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
  for (QChar c : s) {
    const uint32_t code = gramCode(c.unicode());
    if (code)
      m |= quint64(1) << code;
  }
  return m;
}

// Calls f(key) for every distinct-in-a-row trigram and bigram of the haystack
// that lies inside one word.
template <typename Tri, typename Bi>
void forGrams(QStringView h, Tri tri, Bi bi) {
  const qsizetype n = h.size();
  uint32_t a = 0, b = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const uint32_t c = gramCode(h[i].unicode());
    if (b && c)
      bi(biKey(b, c));
    if (a && b && c)
      tri(triKey(a, b, c));
    a = b;
    b = c;
  }
}

void buildLists(const std::vector<QStringView>& hays, bool trigram, std::vector<uint32_t>& start,
                std::vector<uint32_t>& post) {
  const uint32_t keys = trigram ? kTriKeys : kBiKeys;
  std::vector<uint32_t> count(keys + 1, 0);
  std::vector<uint32_t> last(keys, 0);  // position + 1 of the last entry counted under a key
  const auto none = [](uint32_t) {};
  for (uint32_t p = 0; p < hays.size(); ++p) {
    const auto add = [&](uint32_t k) {
      if (last[k] != p + 1) {
        last[k] = p + 1;
        ++count[k];
      }
    };
    if (trigram)
      forGrams(hays[p], add, none);
    else
      forGrams(hays[p], none, add);
  }
  start.assign(keys + 1, 0);
  for (uint32_t k = 0; k < keys; ++k)
    start[k + 1] = start[k] + count[k];
  post.assign(start[keys], 0);
  std::vector<uint32_t> cursor(start.begin(), start.end() - 1);
  for (uint32_t p = 0; p < hays.size(); ++p) {
    const auto put = [&](uint32_t k) {
      if (cursor[k] == start[k] || post[cursor[k] - 1] != p)
        post[cursor[k]++] = p;
    };
    if (trigram)
      forGrams(hays[p], put, none);
    else
      forGrams(hays[p], none, put);
  }
}

}  // namespace

void CatalogIndex::setEntry(Entry& e, const Product& product) {
  const QJsonObject& json = product.json;
  e.name = Product::asText(json.value(QLatin1String("name")));
  e.barcode = Product::asText(json.value(QLatin1String("barcode")));
  const QString brand = Product::asText(json.value(QLatin1String("brand")));
  const QString sku = Product::asText(json.value(QLatin1String("sku")));

  const QString lname = e.name.toLower();
  const QString lbrand = brand.toLower();
  const QString lsku = sku.toLower();
  const QString lbarcode = e.barcode.toLower();
  e.start = text_.size();
  text_ += lname;
  text_ += QLatin1Char(' ');
  text_ += lbrand;
  text_ += QLatin1Char(' ');
  text_ += lsku;
  text_ += QLatin1Char(' ');
  text_ += lbarcode;
  e.length = int(text_.size() - e.start);
  e.nameLength = int(lname.size());
  e.skuStart = int(lname.size() + 1 + lbrand.size() + 1);
  e.skuLength = int(lsku.size());
  e.chars = charsOf(haystack(e));
  e.nameKey = -1;
}

void CatalogIndex::build(const QList<Product>& products) {
  text_.clear();
  garbage_ = 0;
  entries_.assign(size_t(products.size()), Entry());
  for (qsizetype i = 0; i < products.size(); ++i)
    setEntry(entries_[size_t(i)], products[i]);
  rebuild();
}

void CatalogIndex::rebuild() {
  if (garbage_ > 0) {
    QString compact;
    compact.reserve(text_.size() - garbage_);
    for (Entry& e : entries_) {
      const QStringView h = haystack(e);
      e.start = compact.size();
      compact += h;
    }
    text_ = std::move(compact);
    garbage_ = 0;
  }

  const int n = int(entries_.size());
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [this](int a, int b) { return entries_[a].name < entries_[b].name; });
  int key = -1;
  for (int i = 0; i < n; ++i) {
    if (i == 0 || entries_[order[i - 1]].name != entries_[order[i]].name)
      ++key;
    entries_[order[i]].nameKey = key;
  }

  std::vector<QStringView> hays;
  hays.reserve(size_t(n));
  for (const Entry& e : entries_)
    hays.push_back(haystack(e));
  buildLists(hays, true, triStart_, triPost_);
  buildLists(hays, false, biStart_, biPost_);

  stale_.assign(size_t(n), false);
  staleList_.clear();
  indexed_ = n;
}

void CatalogIndex::update(int pos, const Product& product) {
  if (pos < 0 || pos > int(entries_.size()))
    return;
  if (pos == int(entries_.size())) {
    entries_.emplace_back();
    stale_.push_back(true);
  } else {
    garbage_ += entries_[size_t(pos)].length;
    if (!stale_[size_t(pos)])
      stale_[size_t(pos)] = true;
    else
      staleList_.erase(std::remove(staleList_.begin(), staleList_.end(), pos), staleList_.end());
  }
  setEntry(entries_[size_t(pos)], product);
  staleList_.push_back(pos);
  // Scanning changed products directly stays cheap while they are few.
  if (staleList_.size() > std::max<size_t>(512, entries_.size() / 32))
    rebuild();
}

bool CatalogIndex::matches(const Entry& e, const QList<QStringView>& words, quint64 mask) const {
  if ((e.chars & mask) != mask)
    return false;
  const QStringView h = haystack(e);
  for (const QStringView& w : words)
    if (!h.contains(w))
      return false;
  return true;
}

int CatalogIndex::rank(const Entry& e, QStringView q) const {
  const QStringView h = haystack(e);
  if (q.size() <= e.nameLength && h.startsWith(q))
    return 0;
  if (e.barcode == q)
    return 0;
  if (e.skuLength == q.size() && h.mid(e.skuStart, e.skuLength) == q)
    return 0;
  return 1;
}

QList<int> CatalogIndex::search(QStringView query, int limit) const {
  QList<int> out;
  const QString q = query.trimmed().toString().toLower();
  if (q.size() < 2 || limit <= 0)
    return out;

  QList<QStringView> words;
  const QStringView qv(q);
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

  // The shortest list among the words' trigrams (bigrams when no word has three
  // characters) holds every indexed match; the second shortest narrows it.
  const uint32_t* best = nullptr;
  const uint32_t* bestEnd = nullptr;
  const uint32_t* next = nullptr;
  const uint32_t* nextEnd = nullptr;
  bool useLists = false;
  const auto consider = [&](const std::vector<uint32_t>& start, const std::vector<uint32_t>& post, uint32_t k) {
    const uint32_t* b = post.data() + start[k];
    const uint32_t* e = post.data() + start[k + 1];
    if (b == best)
      return;
    if (!best || e - b < bestEnd - best) {
      next = best;
      nextEnd = bestEnd;
      best = b;
      bestEnd = e;
    } else if (!next || e - b < nextEnd - next) {
      next = b;
      nextEnd = e;
    }
  };
  for (const QStringView& w : words) {
    if (w.size() < 3)
      continue;
    useLists = true;
    for (qsizetype i = 0; i + 2 < w.size(); ++i)
      consider(triStart_, triPost_,
               triKey(gramCode(w[i].unicode()), gramCode(w[i + 1].unicode()), gramCode(w[i + 2].unicode())));
  }
  if (!useLists) {
    for (const QStringView& w : words) {
      if (w.size() != 2)
        continue;
      useLists = true;
      consider(biStart_, biPost_, biKey(gramCode(w[0].unicode()), gramCode(w[1].unicode())));
    }
  }

  struct Hit {
    int rank;
    int pos;
  };
  std::vector<Hit> hits;
  const auto take = [&](int pos) {
    const Entry& e = entries_[size_t(pos)];
    if (matches(e, words, mask))
      hits.push_back({rank(e, qv), pos});
  };
  if (useLists) {
    // Skip the second list when it is much longer than the first.
    if (next && (nextEnd - next) > 16 * (bestEnd - best))
      next = nullptr;
    for (const uint32_t* p = best; p != bestEnd; ++p) {
      if (next) {
        while (next != nextEnd && *next < *p)
          ++next;
        if (next == nextEnd)
          break;
        if (*next != *p)
          continue;
      }
      if (!stale_[*p])
        take(int(*p));
    }
  } else {
    for (int pos = 0; pos < indexed_; ++pos)
      if (!stale_[size_t(pos)])
        take(pos);
  }
  for (int pos : staleList_)
    take(pos);

  const auto before = [this](const Hit& a, const Hit& b) {
    if (a.rank != b.rank)
      return a.rank < b.rank;
    const Entry& ea = entries_[size_t(a.pos)];
    const Entry& eb = entries_[size_t(b.pos)];
    if (ea.nameKey >= 0 && eb.nameKey >= 0)
      return ea.nameKey < eb.nameKey;
    return ea.name < eb.name;
  };
  const size_t n = std::min(hits.size(), size_t(limit));
  std::partial_sort(hits.begin(), hits.begin() + qsizetype(n), hits.end(), before);
  out.reserve(qsizetype(n));
  for (size_t i = 0; i < n; ++i)
    out.append(hits[i].pos);
  return out;
}

size_t CatalogIndex::memoryBytes() const {
  size_t bytes = size_t(text_.capacity()) * 2 + entries_.capacity() * sizeof(Entry);
  for (const Entry& e : entries_)
    bytes += size_t(e.name.capacity() + e.barcode.capacity()) * 2;
  bytes += (triStart_.capacity() + triPost_.capacity() + biStart_.capacity() + biPost_.capacity()) * 4;
  return bytes;
}
