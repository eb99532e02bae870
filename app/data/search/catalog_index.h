#pragma once

#include "data/search/packed_lists.h"
#include "data/search/product_store.h"
#include "base/huge_pages.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// The name search of the catalogue. Every product has a lower-cased haystack in
// UTF-8 (name, brand, SKU and barcode joined with spaces). The indexed products
// are numbered in name order, so the packed bigram and trigram lists of those
// numbers yield candidates already sorted by name and a search can stop at the
// limit. The lists only need to hold a superset: each candidate is checked with a
// plain substring test. Products changed after a build are scanned directly.
class CatalogIndex {
public:
  // The name of the product at a position, as stored (for ordering changed products).
  using NameOf = std::function<QByteArray(int pos)>;

  void build(const ProductKeyList& keys, NameOf nameOf);
  // The product at `pos` was replaced, or appended when pos equals size().
  void update(int pos, const ProductKeys& keys);
  // So many products changed since the build that a new build pays off.
  bool wantsRebuild() const;
  int size() const { return size_; }

  // Positions of the best matches: rank 0 (the lower-cased name starts with the
  // whole query, the barcode or the lower-cased SKU equals it) before rank 1,
  // each by name, at most `limit`.
  QList<int> search(QStringView query, int limit) const;

  // Bytes held by the index, for measurement.
  size_t memoryBytes() const;

private:
  struct Doc {
    uint32_t start = 0;       // haystack in its text
    uint32_t length = 0;
    uint32_t nameLength = 0;  // the lower-cased name is the haystack's prefix
    uint32_t skuStart = 0;    // lower-cased SKU within the haystack
    uint32_t skuLength = 0;   // top bit: the stored barcode is its own lower case
    uint32_t pos = 0;
    uint64_t chars = 0;       // byte classes present: a cheap first filter
    bool barcodeLower() const { return skuLength & 0x80000000u; }
    uint32_t skuSize() const { return skuLength & 0x7fffffffu; }
  };
  // A product changed since the build, with its own texts.
  struct Extra {
    Doc doc;
    QByteArray hay;
    QByteArray name;
  };
  struct Hit {
    int rank;
    bool extra;
    int index;  // doc or extra
  };

  static void fill(Doc& d, QByteArray& hay, const ProductKeys& k);
  // The parts of a build that follow the haystacks.
  void buildNameRanges();
  void buildExactCodes();
  void buildGramLists();
  QByteArrayView hay(const Doc& d) const { return QByteArrayView(text_.constData() + d.start, d.length); }
  QByteArray name(const Hit& h) const;
  static bool isRank0(QByteArrayView hay, const Doc& d, QByteArrayView q);

  int size_ = 0;
  NameOf nameOf_;
  // Indexed products; a doc is the number of a product in name order.
  QByteArray text_;
  huge_pages::vector<Doc> docs_;
  std::vector<uint8_t> dead_;       // replaced since the build
  std::vector<int> docOfPos_;       // position -> doc, -1 when not indexed
  std::vector<uint32_t> byLowerName_;                // docs by lower-cased name, for prefix ranges
  std::vector<std::pair<uint32_t, uint32_t>> exact_;  // hash of barcode or lower-cased SKU -> doc
  PackedLists tri_, bi_;
  std::vector<Extra> extras_;
};
