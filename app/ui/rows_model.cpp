/*
 * Holds keyed rows and serves them to views through roles. setValues() is the one way in: it gives
 * each value a unique key, then applyKeyed() turns the old rows into the new ones. setRows() and
 * setKeyField() both go through it.
 */
#include "ui/rows_model.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

RowsModel::RowsModel(QObject* parent, QString keyField) : RowsModel(QByteArrayList(), parent, std::move(keyField)) {}

RowsModel::RowsModel(QByteArrayList roles, QObject* parent, QString keyField)
    : KeyedListModel(parent), roles_(std::move(roles)), keyField_(std::move(keyField)) {
  // The two fixed names are taken out first so that neither appears twice; data() relies on "key"
  // being first and "row" last.
  roles_.removeAll("key");
  roles_.removeAll("row");
  roles_.prepend("key");
  roles_.append("row");
}

void RowsModel::setKeyField(const QString& field) {
  if (field == keyField_)
    return;
  keyField_ = field;
  Q_EMIT keyFieldChanged();
  // The same values are keyed again; a row whose key changes by this is removed and inserted, so
  // its delegate is made anew.
  if (!rows_.isEmpty())
    setValues(values());
}

void RowsModel::setValues(const QVariantList& values) {
  QList<Row> next;
  next.reserve(values.size());
  QHash<QString, int> seen;
  for (const QVariant& value : values) {
    QString key;
    if (value.typeId() != QMetaType::QVariantMap)
      key = value.toString();
    else if (const QVariantMap map = value.toMap(); !keyField_.isEmpty() && map.contains(keyField_))
      key = map.value(keyField_).toString();
    else
      key = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
    // Keys must be unique for applyKeyed(): three rows keyed "a" become "a", "a" + \x1f + "1" and
    // "a" + \x1f + "2".
    const int repeat = seen[key]++;
    if (repeat > 0)
      key += QLatin1Char('\x1f') + QString::number(repeat);
    next.append({key, value});
  }
  const int before = count();
  // A kept key with a different value is announced as changed, and its delegate stays.
  applyKeyed(rows_, next, [](const Row& r) { return r.key; }, [](const Row& a, const Row& b) { return a == b; });
  // Swapping one row for another leaves the count alone, so just valuesChanged is sent.
  if (count() != before)
    Q_EMIT countChanged();
  Q_EMIT valuesChanged();
}

void RowsModel::setRows(const QList<QVariantMap>& rows) {
  QVariantList values;
  values.reserve(rows.size());
  for (const QVariantMap& row : rows)
    values.append(row);
  setValues(values);
}

QVariantList RowsModel::values() const {
  QVariantList out;
  out.reserve(rows_.size());
  for (const Row& row : rows_)
    out.append(row.value);
  return out;
}

QList<QVariantMap> RowsModel::rows() const {
  QList<QVariantMap> out;
  out.reserve(rows_.size());
  for (const Row& row : rows_)
    out.append(row.value.toMap());
  return out;
}

QVariantMap RowsModel::row(int index) const {
  return index >= 0 && index < rows_.size() ? rows_.at(index).value.toMap() : QVariantMap();
}

int RowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RowsModel::data(const QModelIndex& index, int role) const {
  // Roles are numbered from UserRole + 1 in the order of roles_, as in roleNames().
  const int at = role - (Qt::UserRole + 1);
  if (!index.isValid() || index.row() >= count() || at < 0 || at >= roles_.size())
    return QVariant();
  const Row& row = rows_.at(index.row());
  // The key as made unique, which may differ from the map's own entry.
  if (at == 0)
    return row.key;
  if (at == roles_.size() - 1)
    return row.value;
  return row.value.toMap().value(QString::fromLatin1(roles_.at(at)));
}

QHash<int, QByteArray> RowsModel::roleNames() const {
  QHash<int, QByteArray> names;
  for (int i = 0; i < roles_.size(); ++i)
    names.insert(Qt::UserRole + 1 + i, roles_.at(i));
  return names;
}
