#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The entries of a stock count not yet sent, in the order each product was first
// entered, and their device draft: one JSON object of product id (decimal text) →
// counted quantity, in that order.
class PendingCounts {
public:
  using Entry = QPair<qint64, double>;

  bool isEmpty() const { return entries_.isEmpty(); }
  int size() const { return int(entries_.size()); }
  const QList<Entry>& entries() const { return entries_; }
  bool contains(qint64 productId) const { return indexOf(productId) >= 0; }
  std::optional<double> value(qint64 productId) const;
  // A product already pending keeps its place.
  void set(qint64 productId, double quantity);
  void remove(qint64 productId);

private:
  int indexOf(qint64 productId) const;
  QList<Entry> entries_;
};

namespace count_draft {

// The preferences key of a count's draft: "business.count." + scope + "." + id, so
// that a count of another user or store with the same id never sees it.
QString key(const QString& scope, qint64 countId);
// The key drafts were once kept under, by count id alone: "business.count." + id.
QString legacyKey(qint64 countId);
// The draft text of the entries, in their order.
QByteArray write(const PendingCounts& pending);
// The entries of a draft text in its order: each key a whole decimal number, each
// value a number, a text holding one, or else 0. None when the text is not a JSON
// object or a key is not a whole number.
std::optional<QList<PendingCounts::Entry>> read(const QByteArray& text);

}  // namespace count_draft
