#include "ui/rows_model.h"

#include <QSet>

RowsModel::RowsModel(QByteArrayList roles, QObject* parent) : QAbstractListModel(parent), roles_(std::move(roles)) {
  if (!roles_.contains("key"))
    roles_.prepend("key");
}

QString RowsModel::keyOf(const QVariantMap& row) { return row.value(QStringLiteral("key")).toString(); }

void RowsModel::setRows(const QList<QVariantMap>& next) {
  const int before = count();
  QSet<QString> keep;
  for (const QVariantMap& row : next)
    keep.insert(keyOf(row));
  // Rows whose key left go first, from the end so the indexes stay right.
  for (int i = count() - 1; i >= 0; --i) {
    if (!keep.contains(keyOf(rows_.at(i)))) {
      beginRemoveRows(QModelIndex(), i, i);
      rows_.removeAt(i);
      endRemoveRows();
    }
  }
  // New rows come in at their places; rows that stay are updated where they changed.
  for (int i = 0; i < next.size(); ++i) {
    const QString key = keyOf(next.at(i));
    if (i < rows_.size() && keyOf(rows_.at(i)) == key) {
      if (rows_.at(i) != next.at(i)) {
        rows_[i] = next.at(i);
        Q_EMIT dataChanged(index(i), index(i));
      }
      continue;
    }
    bool later = false;
    for (qsizetype j = i + 1; j < rows_.size() && !later; ++j)
      later = keyOf(rows_.at(j)) == key;
    if (later) {
      // The order changed: start the list afresh rather than move rows one by one.
      beginResetModel();
      rows_ = next;
      endResetModel();
      break;
    }
    beginInsertRows(QModelIndex(), i, i);
    rows_.insert(i, next.at(i));
    endInsertRows();
  }
  if (rows_ != next) {
    // Keys that were not unique: the list as given.
    beginResetModel();
    rows_ = next;
    endResetModel();
  }
  if (count() != before)
    Q_EMIT countChanged();
}

int RowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RowsModel::data(const QModelIndex& index, int role) const {
  const int role0 = Qt::UserRole + 1;
  if (!index.isValid() || index.row() >= count() || role < role0 || role >= role0 + roles_.size())
    return QVariant();
  return rows_.at(index.row()).value(QString::fromLatin1(roles_.at(role - role0)));
}

QHash<int, QByteArray> RowsModel::roleNames() const {
  QHash<int, QByteArray> names;
  for (int i = 0; i < roles_.size(); ++i)
    names.insert(Qt::UserRole + 1 + i, roles_.at(i));
  return names;
}
