#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>

// A list model whose rows are known by a key. A new list is applied as row removes,
// moves, inserts and changes, never as a reset, so the delegates of rows that stay keep
// their state and a view never reads a row that has gone. Keys must be unique.
class KeyedListModel : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;

protected:
  // Turns `rows` into `next`. `keyOf(row)` names a row; `same(a, b)` tells whether a kept
  // row reads the same, else it is announced as changed.
  template <class Row, class KeyOf, class Same>
  void applyKeyed(QList<Row>& rows, const QList<Row>& next, KeyOf keyOf, Same same) {
    using Key = decltype(keyOf(next.first()));
    QHash<Key, int> wanted;
    for (int i = 0; i < next.size(); ++i)
      wanted.insert(keyOf(next.at(i)), i);
    // Rows whose key left go first, from the end so the indexes stay right.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
      if (wanted.contains(keyOf(rows.at(i))))
        continue;
      beginRemoveRows({}, i, i);
      rows.removeAt(i);
      endRemoveRows();
    }
    for (int i = 0; i < next.size(); ++i) {
      const Key key = keyOf(next.at(i));
      int at = i < rows.size() && keyOf(rows.at(i)) == key ? i : -1;
      for (int j = i + 1; at < 0 && j < rows.size(); ++j)
        if (keyOf(rows.at(j)) == key)
          at = j;
      if (at < 0) {
        beginInsertRows({}, i, i);
        rows.insert(i, next.at(i));
        endInsertRows();
        continue;
      }
      if (at > i) {
        beginMoveRows({}, at, at, {}, i);
        rows.move(at, i);
        endMoveRows();
      }
      if (!same(rows.at(i), next.at(i))) {
        rows[i] = next.at(i);
        Q_EMIT dataChanged(index(i), index(i));
      }
    }
  }
};
