/*
 * Finds a product's position by barcode, SKU or id, using sorted vectors from build() and hash
 * tables for products entered later. The code vector holds hashes without texts, so byCode
 * compares the candidates with the store, whose positions must match the list given to build(). A
 * build drops the later entries, so they have to be entered after it.
 */
#include "data/search/catalog_codes.h"

#include <QHashFunctions>

#include <algorithm>

namespace {

// The fixed seed makes build() and byCode() agree on a code's hash. Different codes may share one,
// so a match is always confirmed by text.
inline uint32_t hashOf(QByteArrayView s) { return uint32_t(qHash(s, 0)); }

}  // namespace

void CatalogCodes::build(const ProductKeyList& keys) {
  enteredCodes_.clear();
  enteredIds_.clear();
  struct Entry {
    uint32_t hash;
    uint32_t pos;
    bool sku;
  };
  huge_pages::scratch_vector<Entry> all;
  all.reserve(keys.size() * 2);
  for (uint32_t pos = 0; pos < keys.size(); ++pos) {
    if (!keys[pos].barcode.isEmpty())
      all.push_back({hashOf(keys[pos].barcode), pos, false});
    if (!keys[pos].sku.isEmpty())
      all.push_back({hashOf(keys[pos].sku), pos, true});
  }
  // By hash, barcodes before SKUs, each in list order.
  std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
    if (a.hash != b.hash)
      return a.hash < b.hash;
    if (a.sku != b.sku)
      return !a.sku;
    return a.pos < b.pos;
  });
  const auto codeOf = [&](const Entry& e) -> const QByteArray& { return e.sku ? keys[e.pos].sku : keys[e.pos].barcode; };
  codes_.clear();
  std::vector<const Entry*> winners;
  for (size_t i = 0; i < all.size();) {
    size_t j = i;
    while (j < all.size() && all[j].hash == all[i].hash)
      ++j;
    // Within one hash, each distinct code keeps its winner.
    winners.clear();
    // With barcode "A" at 3 and 7 and SKU "A" at 1, the order is 3, 7, 1: 7 replaces 3, and the
    // SKU changes nothing. Two equal SKUs at 1 and 4 keep 1.
    for (size_t k = i; k < j; ++k) {
      const Entry& e = all[k];
      auto same = std::find_if(winners.begin(), winners.end(), [&](const Entry* w) { return codeOf(*w) == codeOf(e); });
      if (same == winners.end())
        winners.push_back(&e);
      else if (!e.sku && !(*same)->sku)
        *same = &e;  // a later barcode wins; an equal SKU never replaces an entry
    }
    // The top bit marks a SKU, which leaves 31 bits for the position.
    for (const Entry* w : winners)
      codes_.push_back({w->hash, w->pos | (w->sku ? kSku : 0u)});
    i = j;
  }
  codes_.shrink_to_fit();

  ids_.clear();
  ids_.reserve(keys.size());
  for (uint32_t pos = 0; pos < keys.size(); ++pos)
    ids_.push_back({keys[pos].id, pos});
  // Stability keeps equal ids in list order, so unique() leaves the first: (5,0), (2,1), (5,2)
  // ends as (2,1), (5,0).
  std::stable_sort(ids_.begin(), ids_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  ids_.erase(std::unique(ids_.begin(), ids_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
             ids_.end());
  ids_.shrink_to_fit();
}

void CatalogCodes::enterBarcode(const QByteArray& barcode, int pos) {
  if (!barcode.isEmpty())
    enteredCodes_.insert(barcode, pos);
}

void CatalogCodes::enterId(qint64 id, int pos) {
  // An id that is already known keeps its position.
  if (byId(id) < 0)
    enteredIds_.insert(id, pos);
}

std::optional<int> CatalogCodes::byCode(const QByteArray& code, const ProductStore& store) const {
  const auto carries = [&](int pos) {
    const ProductKeys k = store.keys(pos);
    return k.barcode == code || k.sku == code;
  };
  // An entered code settles the lookup alone: if its product no longer carries the code, the
  // answer is none and the built entries are not tried.
  if (const auto it = enteredCodes_.constFind(code); it != enteredCodes_.constEnd())
    return carries(*it) ? std::optional<int>(*it) : std::nullopt;
  const uint32_t h = hashOf(code);
  // Position 0 sorts before or equal to any entry of this hash, so the scan starts at the first
  // one and passes over collisions.
  for (auto e = std::lower_bound(codes_.begin(), codes_.end(), std::pair<uint32_t, uint32_t>(h, 0));
       e != codes_.end() && e->first == h; ++e) {
    const int pos = int(e->second & ~kSku);
    const ProductKeys k = store.keys(pos);
    if ((e->second & kSku ? k.sku : k.barcode) == code)
      return pos;
  }
  return std::nullopt;
}

int CatalogCodes::byId(qint64 id) const {
  const auto it = std::lower_bound(ids_.begin(), ids_.end(), std::pair<qint64, uint32_t>(id, 0),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (it != ids_.end() && it->first == id)
    return int(it->second);
  return enteredIds_.value(id, -1);
}

size_t CatalogCodes::memoryBytes() const {
  return codes_.capacity() * sizeof(codes_[0]) + ids_.capacity() * sizeof(ids_[0]) +
         size_t(enteredCodes_.size() + enteredIds_.size()) * 48;
}
