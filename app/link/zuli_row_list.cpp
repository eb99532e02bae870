/*
 * Serves keyed rows to a view and applies a new list in single steps. setRows drops the rows whose
 * key is gone, then walks the new list, keeping the rows before i equal to it. Keys must be unique
 * within a list.
 */
#include "link/zuli_row_list.h"

#include <QSet>

namespace {
const QString kKey = QStringLiteral("key");
}

ZuliRowList::ZuliRowList(QList<QByteArray> names, QObject* parent)
    : QAbstractListModel(parent), names_(std::move(names)) {}

int ZuliRowList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ZuliRowList::data(const QModelIndex& index, int role) const {
  // names_[0] has role Qt::UserRole + 1; a role outside the names gives an invalid value.
  const int column = role - Qt::UserRole - 1;
  if (!index.isValid() || index.row() >= rows_.size() || column < 0 || column >= names_.size())
    return {};
  return rows_[index.row()].value(QString::fromLatin1(names_[column]));
}

QHash<int, QByteArray> ZuliRowList::roleNames() const {
  QHash<int, QByteArray> roles;
  for (int i = 0; i < names_.size(); ++i)
    roles.insert(Qt::UserRole + 1 + i, names_[i]);
  return roles;
}

int ZuliRowList::find(const QString& key, int from) const {
  for (int i = from; i < rows_.size(); ++i)
    if (rows_[i].value(kKey).toString() == key)
      return i;
  return -1;
}

void ZuliRowList::setRows(const QList<QVariantMap>& rows) {
  const int before = count();
  QSet<QString> wanted;
  for (const QVariantMap& row : rows)
    wanted.insert(row.value(kKey).toString());
  // Goes backwards, so a removal does not shift the rows still to be checked.
  for (int i = int(rows_.size()) - 1; i >= 0; --i) {
    if (wanted.contains(rows_[i].value(kKey).toString()))
      continue;
    beginRemoveRows({}, i, i);
    rows_.removeAt(i);
    endRemoveRows();
  }
  // From a, b, c to c, a: b is already removed, c moves from 1 to 0, and a then stands at 1.
  for (int i = 0; i < rows.size(); ++i) {
    const int at = find(rows[i].value(kKey).toString(), i);
    if (at < 0) {
      beginInsertRows({}, i, i);
      rows_.insert(i, rows[i]);
      endInsertRows();
      continue;
    }
    if (at > i) {
      beginMoveRows({}, at, at, {}, i);
      rows_.move(at, i);
      endMoveRows();
    }
    if (rows_[i] != rows[i]) {
      rows_[i] = rows[i];
      Q_EMIT dataChanged(index(i), index(i));
    }
  }
  if (count() != before)
    Q_EMIT countChanged();
}
