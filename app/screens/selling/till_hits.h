#pragma once

#include "data/product.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The till's search hits. It holds the products; a row's texts are made in data(),
// so only the rows the list shows are ever composed. Each search replaces the list
// as a whole.
class TillHits : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the search hits of the till")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
  enum Role {
    ProductIdRole = Qt::UserRole + 1,
    NameRole,
    DetailRole,  // "₹10.00 · MRP ₹12.00 · stock 5"
  };

  explicit TillHits(QObject* parent = nullptr);

  void setHits(QList<Product> hits);
  const QList<Product>& hits() const { return hits_; }
  int count() const { return int(hits_.size()); }
  // How many detail texts were made since the list was last replaced.
  int composed() const { return composed_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  static QString detail(const Product& product);

Q_SIGNALS:
  void countChanged();

private:
  void retranslate();

  QList<Product> hits_;
  mutable int composed_ = 0;
};
