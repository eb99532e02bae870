/*
 * Sorts the visible placements by position into three list models and keeps those in step with
 * ZuliPlaces. Both of its signals lead to update(), which filters and splits the whole list anew
 * and hands each part to sync(). That changes only the rows that differ, so blocks and delegates
 * of unchanged placements survive.
 */
#include "link/places/zuli_places_model.h"

#include "link/places/zuli_places.h"

void ZuliPlacesModel::sync(const QList<QJsonObject>& items) {
  const int before = int(rows_.size());
  int at = 0;
  for (const QJsonObject& item : items) {
    // Rows before `at` already match the new list; equality is that of the whole JSON object, so a
    // changed field means a new row.
    if (at < rows_.size() && rows_.at(at).item == item) {
      ++at;
      continue;
    }
    int later = -1;
    for (int q = at + 1; q < rows_.size(); ++q)
      if (rows_.at(q).item == item) {
        later = q;
        break;
      }
    // A match further down means the rows between are gone: A, B, C synced to A, C removes row 1.
    // For A, B synced to B, A, row A is removed and then inserted anew with a fresh block.
    if (later >= 0)
      removeRowsAt(at, later - 1);
    else
      insertRow(at, item);
    ++at;
  }
  if (at < rows_.size())
    removeRowsAt(at, int(rows_.size()) - 1);
  if (before != rows_.size())
    Q_EMIT countChanged();
}

void ZuliPlacesModel::insertRow(int at, const QJsonObject& item) {
  beginInsertRows(QModelIndex(), at, at);
  rows_.insert(at, Row{item, new ZuliPlacesBlock(item, places_, this)});
  endInsertRows();
}

void ZuliPlacesModel::removeRowsAt(int first, int last) {
  beginRemoveRows(QModelIndex(), first, last);
  // From the back, so the remaining indexes stay valid while rows are taken out.
  for (int i = last; i >= first; --i) {
    // The view may still read it while its delegate goes away.
    rows_.at(i).block->deleteLater();
    rows_.removeAt(i);
  }
  endRemoveRows();
}

ZuliPlacesBlock* ZuliPlacesModel::block(int row) const {
  return row >= 0 && row < rows_.size() ? rows_.at(row).block : nullptr;
}

int ZuliPlacesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ZuliPlacesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size())
    return {};
  ZuliPlacesBlock* b = rows_.at(index.row()).block;
  switch (role) {
  case Block: return QVariant::fromValue(b);
  case PlaceId: return b->placeId();
  default: return {};
  }
}

QHash<int, QByteArray> ZuliPlacesModel::roleNames() const { return {{Block, "block"}, {PlaceId, "placeId"}}; }

ZuliPlacesLayout::ZuliPlacesLayout(QObject* parent) : QObject(parent) { setPlaces(ZuliPlaces::instance()); }

QObject* ZuliPlacesLayout::placesObject() const { return places_; }

void ZuliPlacesLayout::setPlacesObject(QObject* places) { setPlaces(qobject_cast<ZuliPlaces*>(places)); }

void ZuliPlacesLayout::setPlaces(ZuliPlaces* places) {
  // Null always passes, because places_ also turns null when its object is destroyed, and the rows
  // must then still be cleared.
  if (places == places_ && places)
    return;
  disconnect(itemsWatch_);
  disconnect(closedWatch_);
  places_ = places;
  // The models need the new pointer before update() creates blocks with it.
  top_.setPlaces(places);
  bottom_.setPlaces(places);
  popup_.setPlaces(places);
  if (places) {
    itemsWatch_ = connect(places, &ZuliPlaces::itemsChanged, this, &ZuliPlacesLayout::update);
    closedWatch_ = connect(places, &ZuliPlaces::closedChanged, this, &ZuliPlacesLayout::update);
    places->start();
  }
  // Needed even after start(), which emits nothing when the placements were already started.
  update();
  Q_EMIT placesChanged();
}

void ZuliPlacesLayout::update() {
  QList<QJsonObject> top, bottom, popups;
  if (places_) {
    for (const QJsonObject& item : places_->items()) {
      if (places_->closed().contains(zuli_places::s(item, QStringLiteral("id"))))
        continue;
      // Compared as sent: " top" is no position.
      const QString pos = zuli_places::textOf(item.value(QStringLiteral("pos")));
      if (pos == QLatin1String("top"))
        top.append(item);
      else if (pos == QLatin1String("bottom"))
        bottom.append(item);
      else if (pos == QLatin1String("popup"))
        popups.append(item);
    }
  }
  top_.sync(top);
  bottom_.sync(bottom);
  // Gives one popup at most, and an empty list when there is none.
  popup_.sync(popups.mid(0, 1));
}
