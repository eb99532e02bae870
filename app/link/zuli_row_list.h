#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// A list shown on a suite page: rows of named values, each row known by its "key".
// A new set of rows is applied row by row (removes, moves, inserts, changes), so the
// rows that stay keep their delegates.
class ZuliRowList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the page's controller")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
  // `names`: the values a row holds, "key" among them; they are the delegate's roles.
  explicit ZuliRowList(QList<QByteArray> names, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return int(rows_.size()); }
  const QList<QVariantMap>& rows() const { return rows_; }
  Q_INVOKABLE QVariantMap row(int index) const { return rows_.value(index); }
  void setRows(const QList<QVariantMap>& rows);

Q_SIGNALS:
  void countChanged();

private:
  int find(const QString& key, int from) const;

  QList<QByteArray> names_;
  QList<QVariantMap> rows_;
};
