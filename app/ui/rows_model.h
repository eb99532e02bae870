#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The rows of a list on screen, each a map of texts and flags with a unique "key".
// setRows() turns a new list into row inserts, removes and changes, so delegates of
// rows that stay keep their state (an expanded card stays open) and a view never
// reads a row that has gone. Each map entry is a role of the same name; the role "row"
// is the whole map.
//
// Made in QML, it follows a list of plain values (`values`: maps, or texts) the same
// way: each value is one row, its role "row" the value, named by `keyField` of a map
// or else by the value itself (a repeated value is named by its place among its equals).
class RowsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(QString keyField READ keyField WRITE setKeyField NOTIFY keyFieldChanged)
  Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY valuesChanged)
public:
  // Rows of plain values, for QML.
  explicit RowsModel(QObject* parent = nullptr);
  // `roles`: the map entries a delegate reads ("key" is always one of them).
  explicit RowsModel(QByteArrayList roles, QObject* parent = nullptr);

  QString keyField() const { return keyField_; }
  void setKeyField(const QString& field);
  const QVariantList& values() const { return values_; }
  void setValues(const QVariantList& values);

  void setRows(const QList<QVariantMap>& rows);
  const QList<QVariantMap>& rows() const { return rows_; }
  int count() const { return int(rows_.size()); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
  void countChanged();
  void keyFieldChanged();
  void valuesChanged();

private:
  static QString keyOf(const QVariantMap& row);
  // `values_` as rows {key, row}.
  QList<QVariantMap> valueRows() const;

  QByteArrayList roles_;
  QList<QVariantMap> rows_;
  QString keyField_;
  QVariantList values_;
};
