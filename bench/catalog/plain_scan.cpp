/*
 * Answers a name search by reading through everything. The constructor lays the products'
 * lower-cased texts end to end in one buffer and notes where each begins; search() then tests each
 * stretch on its own, ranks the hits and returns list positions. Nothing changes after
 * construction, so searches can come in any order.
 */
#include "plain_scan.h"

#include "data/product.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

PlainScan::PlainScan(const QList<QJsonObject>& products) {
  docs_.reserve(size_t(products.size()));
  for (const QJsonObject& json : products) {
    const Product p(json);
    const QByteArray name = p.name().toLower().toUtf8();
    const QByteArray hay = name + ' ' + p.brand().toLower().toUtf8() + ' ' + p.sku().toLower().toUtf8() + ' ' +
                           p.barcode().toLower().toUtf8();
    // The offset is read before the append below: a first text of 20 bytes plus its newline puts
    // the second product at 21.
    docs_.push_back({text_.size(), hay.size(), name.size(), p.name(), p.sku().toLower().toUtf8(), p.barcode().toUtf8()});
    text_ += hay;
    text_ += '\n';
  }
}

std::vector<int> PlainScan::search(const QString& query, int limit) const {
  std::vector<int> out;
  const QString q = query.trimmed().toLower();
  if (q.size() < 2)
    return out;
  static const QRegularExpression space(QStringLiteral("\\s+"));
  std::vector<QByteArray> words;
  for (const QString& w : q.split(space, Qt::SkipEmptyParts))
    words.push_back(w.toUtf8());
  const QByteArray whole = q.toUtf8();
  struct Match {
    int rank;
    int pos;
  };
  std::vector<Match> matches;
  for (int i = 0; i < int(docs_.size()); ++i) {
    const Doc& d = docs_[size_t(i)];
    const char* hay = text_.constData() + d.start;
    bool all = true;
    for (const QByteArray& w : words)
      if (!memmem(hay, size_t(d.length), w.constData(), size_t(w.size()))) {
        all = false;
        break;
      }
    if (!all)
      continue;
    // The length test comes first, so memcmp cannot run past the name into the brand.
    const bool top = (whole.size() <= d.nameLength && std::memcmp(hay, whole.constData(), size_t(whole.size())) == 0) ||
                     d.barcode == whole || d.sku == whole;
    matches.push_back({top ? 0 : 1, i});
  }
  const auto before = [this](const Match& a, const Match& b) {
    if (a.rank != b.rank)
      return a.rank < b.rank;
    return docs_[size_t(a.pos)].name < docs_[size_t(b.pos)].name;
  };
  // Only the first n matches are put in order; the others stay unsorted and are dropped.
  const size_t n = std::min(matches.size(), size_t(limit));
  std::partial_sort(matches.begin(), matches.begin() + qsizetype(n), matches.end(), before);
  for (size_t i = 0; i < n; ++i)
    out.push_back(matches[i].pos);
  return out;
}
