#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <utility>
#include <vector>

// The texts of one product that the search reads, as stored.
struct SearchKeys {
  QString name;
  QString brand;
  QString sku;
  QString barcode;
};

// The name search of the catalogue. Every product has a lower-cased haystack
// (name, brand, SKU and barcode joined with spaces). The indexed products are
// numbered in name order, so bigram and trigram lists of those numbers yield
// candidates already sorted by name and a search can stop at the limit. The
// lists only need to hold a superset: each candidate is checked with a plain
// substring test. Products changed after a build are scanned directly.
class CatalogIndex {
public:
  void build(const std::vector<SearchKeys>& keys);
  // The product at `pos` was replaced, or appended when pos equals size().
  void update(int pos, const SearchKeys& keys);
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
    qsizetype start = 0;  // haystack in its text
    int length = 0;
    int nameLength = 0;   // the lower-cased name is the haystack's prefix
    int skuStart = 0;     // lower-cased SKU within the haystack
    int skuLength = 0;
    bool barcodeLower = false;  // the stored barcode is its own lower case (so it may equal a query)
    quint64 chars = 0;    // character classes present: a cheap first filter
    qsizetype nameStart = 0;  // the name as stored, in its names text
    int nameSize = 0;
    int pos = 0;
  };
  // A product changed since the build, with its own texts.
  struct Extra {
    Doc doc;
    QString hay;
    QString name;
  };
  struct Hit {
    int rank;
    bool extra;
    int index;  // doc or extra
  };

  static void fill(Doc& d, QString& hay, QString& names, const SearchKeys& k);
  QStringView hay(const Doc& d) const { return QStringView(text_).mid(d.start, d.length); }
  QStringView name(const Hit& h) const;
  static bool isRank0(QStringView hay, const Doc& d, QStringView q);

  int size_ = 0;
  // Indexed products; a doc is the number of a product in name order.
  QString text_;
  QString names_;
  std::vector<Doc> docs_;
  std::vector<uint8_t> dead_;       // replaced since the build
  std::vector<int> docOfPos_;       // position -> doc, -1 when not indexed
  std::vector<uint32_t> byLowerName_;                // docs by lower-cased name, for prefix ranges
  std::vector<std::pair<quint64, uint32_t>> exact_;  // hash of barcode or lower-cased SKU -> doc
  std::vector<uint32_t> triStart_, triPost_;         // CSR: key k's docs are post[start[k] .. start[k+1])
  std::vector<uint32_t> biStart_, biPost_;
  std::vector<Extra> extras_;
};
