#pragma once

#include "data/product_record.h"
#include "base/huge_pages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QJsonObject>
#include <QList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace simdjson::dom {
class object;
class element;
}  // namespace simdjson::dom

// The texts of a product that the code index and the search read, as UTF-8,
// read the way Product's getters read them.
struct ProductKeys {
  qint64 id = 0;
  QByteArray name;
  QByteArray brand;
  QByteArray sku;
  QByteArray barcode;
};

// The keys of a whole catalogue, kept while its lookups are made.
using ProductKeyList = huge_pages::scratch_vector<ProductKeys>;

// The catalogue's products as compact records: every key name is kept once in a
// shared table and every value is typed (whole numbers, decimals, texts in
// UTF-8, lists and objects nested), members in the order QJsonObject keeps them.
// A product's JSON object is made again only when asked for. Records are never
// changed in place: a changed product gets a new record, so a snapshot taken for
// a save stays valid while the catalogue goes on changing.
class ProductStore {
public:
  // What a save reads on another thread: the records as they were when it was taken.
  class Snapshot {
  public:
    int size() const { return int(locs_.size()); }
    // The product's JSON text as QJsonDocument::Compact writes its object.
    void writeJson(int index, QByteArray& out) const;

  private:
    friend class ProductStore;
    std::vector<std::shared_ptr<const char[]>> chunks_;
    std::vector<uint32_t> locs_;
    std::vector<QByteArray> names_;
  };

  ProductStore();

  int size() const { return int(locs_.size()); }
  void clear();

  // Empty stores that name keys as this one does and know no others: a product
  // with a key this store has not met is refused (append gives none), so their
  // records can be taken over by this store with absorb(). Each has room laid
  // out for about `room[i]` bytes of records, all in one block: parts filled
  // side by side then take little more memory than their records.
  std::vector<ProductStore> parts(const std::vector<size_t>& room) const;
  // Appends every product of a part made by parts() of this store, emptying it.
  void absorb(ProductStore&& part);

  // Appends a product and gives its keys; none when the element is not an object
  // (or, in a part, has a key the part does not know). The keys' texts stored as
  // UTF-8 are not copied: they point into the product's record, and are only
  // valid while the record is kept (by this store, or one that absorbs it).
  std::optional<ProductKeys> append(const simdjson::dom::element& element);
  ProductKeys append(const QJsonObject& json);
  ProductKeys replace(int index, const QJsonObject& json);

  QJsonObject json(int index) const;
  // The product's record, held by itself (no object is made).
  ProductRecord record(int index) const;
  void writeJson(int index, QByteArray& out) const;
  ProductKeys keys(int index) const;
  // The name as Product::name reads it, in UTF-8.
  QByteArray name(int index) const;

  Snapshot snapshot() const;
  // Bytes held, for measurement.
  size_t memoryBytes() const;

private:
  struct Chunk {
    std::shared_ptr<char[]> data;
    uint32_t capacity = 0;
    uint32_t used = 0;
  };
  class Writer;
  class Reader;
  friend class ProductRecord;

  ProductStore(const ProductStore& keysOf, bool closed);

  static constexpr uint32_t kUnknownKey = 0xffffffffu;
  // The key's id; a new key gets the next id, or kUnknownKey when the key table is closed.
  uint32_t keyId(QByteArrayView name);
  void rehashKeys();
  void noteKey(uint32_t id, const char* value, ProductKeys& keys, bool borrow = false) const;
  ProductKeys keysAt(const char* record, bool borrow) const;
  uint32_t commit(const QByteArray& record);
  const char* at(uint32_t loc) const;

  std::vector<Chunk> chunks_;
  std::vector<uint32_t> locs_;
  std::vector<QByteArray> names_;          // key names by id
  // The key names as records handed out hold them; made again once a key is added.
  mutable std::shared_ptr<const std::vector<QByteArray>> sharedNames_;
  std::vector<int32_t> slots_;             // open addressing by key name hash: id or -1
  bool closed_ = false;                    // no new keys (a part)
  uint32_t idKey_, nameKey_, brandKey_, skuKey_, barcodeKey_;
  QByteArray scratch_;
  std::vector<uint32_t> lastKeys_;  // the last product's key ids, when in order and distinct
};
