#pragma once

#include "data/search/product_store.h"

#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The catalogue's code index (barcodes, then SKUs) and its id index, compact:
// sorted hashes with positions; a candidate's code is read from its product.
class CatalogCodes {
public:
  // Barcodes win over SKUs, a later barcode over an earlier one, an earlier SKU
  // over a later one; an id leads to its first product.
  void build(const ProductKeyList& keys);
  // An upserted product: its barcode replaces any entry; a new position is found by its id.
  void enterBarcode(const QByteArray& barcode, int pos);
  void enterId(qint64 id, int pos);

  // The position entered under a code, whose product must still carry it; none when absent.
  std::optional<int> byCode(const QByteArray& code, const ProductStore& store) const;
  // The first position of an id; -1 when absent.
  int byId(qint64 id) const;

  size_t memoryBytes() const;

private:
  static constexpr uint32_t kSku = 0x80000000u;
  std::vector<std::pair<uint32_t, uint32_t>> codes_;  // hash -> position, top bit: a SKU entry
  std::vector<std::pair<qint64, uint32_t>> ids_;      // id -> first position
  QHash<QByteArray, int> enteredCodes_;               // barcodes of upserted products
  QHash<qint64, int> enteredIds_;
};
