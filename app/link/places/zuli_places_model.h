#pragma once

#include "link/places/zuli_places.h"
#include "link/places/zuli_places_block.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>



// The placements of one position as list rows; a new list keeps the rows of
// placements that stay and removes and inserts the others.
class ZuliPlacesModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the placements host.")
  Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
  enum Role { Block = Qt::UserRole + 1, PlaceId };
  ZuliPlacesModel(ZuliPlaces* places, QObject* parent) : QAbstractListModel(parent), places_(places) {}

  void setPlaces(ZuliPlaces* places) { places_ = places; }
  void sync(const QList<QJsonObject>& items);
  ZuliPlacesBlock* block(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
  void countChanged();

private:
  struct Row {
    QJsonObject item;
    ZuliPlacesBlock* block;
  };
  void insertRow(int at, const QJsonObject& item);
  void removeRowsAt(int first, int last);

  QPointer<ZuliPlaces> places_;
  QList<Row> rows_;
};

// What a placements host shows: the visible placements (not closed today) split
// into the top strip, the bottom strip and the popups, of which the first shows.
class ZuliPlacesLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* places READ placesObject WRITE setPlacesObject NOTIFY placesChanged)
  Q_PROPERTY(ZuliPlacesModel* top READ top CONSTANT)
  Q_PROPERTY(ZuliPlacesModel* bottom READ bottom CONSTANT)
  // The first visible popup alone: the next shows once it is closed.
  Q_PROPERTY(ZuliPlacesModel* popup READ popup CONSTANT)
public:
  // Starts the process-wide placements (once per run) and follows them.
  explicit ZuliPlacesLayout(QObject* parent = nullptr);

  ZuliPlaces* places() const { return places_; }
  // Follows other placements (started here when not yet).
  void setPlaces(ZuliPlaces* places);
  QObject* placesObject() const;
  void setPlacesObject(QObject* places);

  ZuliPlacesModel* top() { return &top_; }
  ZuliPlacesModel* bottom() { return &bottom_; }
  ZuliPlacesModel* popup() { return &popup_; }

Q_SIGNALS:
  void placesChanged();

private:
  void update();

  QPointer<ZuliPlaces> places_;
  QMetaObject::Connection itemsWatch_, closedWatch_;
  ZuliPlacesModel top_{nullptr, this};
  ZuliPlacesModel bottom_{nullptr, this};
  ZuliPlacesModel popup_{nullptr, this};
};
