#pragma once

#include "ui/keyed_list_model.h"

#include <QByteArrayList>
#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The rows of a list on screen, each known by a key. A new list turns into row removes,
// moves, inserts and changes, so delegates of rows that stay keep their state (an
// expanded card stays open) and a view never reads a row that has gone.
//
// A row is a value: a map of texts and flags, or a plain text. Its key is the map's
// entry `keyField` ("key" unless told), else the whole value; a repeated key is told
// apart by its place among its equals. Roles: "key", each name given (an entry of the
// map), and "row", the whole value.
class RowsModel : public KeyedListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  // Made in QML, over a list that is part of a row of another list.
  Q_PROPERTY(QString keyField READ keyField WRITE setKeyField NOTIFY keyFieldChanged)
  Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY valuesChanged)
public:
  // Rows read whole through the role "row", keyed by `keyField` ("" keys by the value).
  explicit RowsModel(QObject* parent = nullptr, QString keyField = QStringLiteral("key"));
  // `roles`: the map entries a delegate reads by name.
  explicit RowsModel(QByteArrayList roles, QObject* parent = nullptr, QString keyField = QStringLiteral("key"));

  QString keyField() const { return keyField_; }
  void setKeyField(const QString& field);
  void setValues(const QVariantList& values);
  void setRows(const QList<QVariantMap>& rows);
  // Fills the rows from `make()` now and again on every `signal` of `owner`.
  template <class Owner, class Signal, class Make>
  void follow(Owner* owner, Signal signal, Make make) {
    setValues(make());
    connect(owner, signal, this, [this, make] { setValues(make()); });
  }

  // The values in their order, as given.
  QVariantList values() const;
  // The map rows in their order; row(i) is one of them (none past the end).
  QList<QVariantMap> rows() const;
  QVariantMap row(int index) const;
  int count() const { return int(rows_.size()); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
  void countChanged();
  void keyFieldChanged();
  void valuesChanged();

private:
  struct Row {
    QString key;
    QVariant value;
    bool operator==(const Row&) const = default;
  };

  QByteArrayList roles_;  // "key", the names given, "row"
  QString keyField_;
  QList<Row> rows_;
};
