#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The rows of a list on screen, each a map of texts and flags with a unique "key".
// setRows() turns a new list into row inserts, removes and changes, so delegates of
// rows that stay keep their state (an expanded card stays open) and a view never
// reads a row that has gone. Each map entry is a role of the same name.
class RowsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the rows of a screen's controller")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
  // `roles`: the map entries a delegate reads ("key" is always one of them).
  explicit RowsModel(QByteArrayList roles, QObject* parent = nullptr);

  void setRows(const QList<QVariantMap>& rows);
  const QList<QVariantMap>& rows() const { return rows_; }
  int count() const { return int(rows_.size()); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
  void countChanged();

private:
  static QString keyOf(const QVariantMap& row);

  QByteArrayList roles_;
  QList<QVariantMap> rows_;
};
