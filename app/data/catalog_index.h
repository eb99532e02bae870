#pragma once

#include "data/product.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// The name search of the catalogue. Every product gets a lower-cased haystack
// (name, brand, SKU and barcode joined with spaces); bigram and trigram lists
// over all haystacks give the few candidates a query's words can be in, and each
// candidate is then checked with a plain substring test, so the index only has
// to be a superset. Products changed after a build are scanned directly until
// the next rebuild.
class CatalogIndex {
public:
  void build(const QList<Product>& products);
  // The product at `pos` was replaced, or appended when pos equals size().
  void update(int pos, const Product& product);
  int size() const { return int(entries_.size()); }

  // Positions of the best matches: rank 0 (name starts with the whole query,
  // barcode or SKU equals it) before rank 1, then by name, at most `limit`.
  QList<int> search(QStringView query, int limit) const;

  // Bytes held by the index, for measurement.
  size_t memoryBytes() const;

private:
  struct Entry {
    qsizetype start = 0;  // haystack in text_
    int length = 0;
    int nameLength = 0;   // the lower-cased name is the haystack's prefix
    int skuStart = 0;     // lower-cased SKU, relative to start
    int skuLength = 0;
    int nameKey = -1;     // dense rank of the name at the last build; -1 when changed since
    quint64 chars = 0;    // which character classes occur, a cheap first filter
    QString name;         // as stored, for ordering
    QString barcode;      // as stored, for rank 0
  };

  void setEntry(Entry& e, const Product& product);
  void rebuild();
  QStringView haystack(const Entry& e) const { return QStringView(text_).mid(e.start, e.length); }
  bool matches(const Entry& e, const QList<QStringView>& words, quint64 mask) const;
  int rank(const Entry& e, QStringView q) const;

  QString text_;  // all haystacks back to back
  qsizetype garbage_ = 0;
  std::vector<Entry> entries_;
  std::vector<bool> stale_;  // not (or no longer) covered by the lists
  std::vector<int> staleList_;
  int indexed_ = 0;          // positions below this were indexed at the last build

  std::vector<uint32_t> triStart_, triPost_;  // CSR: list of key k is post[start[k] .. start[k+1])
  std::vector<uint32_t> biStart_, biPost_;
};
