#pragma once

#include "link/places/zuli_places.h"

#include <QAbstractListModel>
#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The entries of a "buttons", "cards" or "slider" block: buttons with a label, or
// every card. Values are read untrimmed; pictures only from http and https.
class ZuliPlacesEntries : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by a placement block.")
  Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
  enum Role { Label = Qt::UserRole + 1, Url, Primary, Img, Icon, Title, Text, HasPicture };
  explicit ZuliPlacesEntries(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  struct Entry {
    QString label, url, img, icon, title, text;
    bool primary = true;
  };
  // Replaces the entries: the old rows are removed, the new inserted.
  void setEntries(QList<Entry> entries);
  const QList<Entry>& entries() const { return entries_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
  void countChanged();

private:
  QList<Entry> entries_;
};

// One placement block as the view draws it: every value read once from the
// placement object (`Item::item`), with its colours, pieces and links.


class ZuliPlacesBlock : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap item READ itemMap WRITE setItemMap NOTIFY changed)
  Q_PROPERTY(QString placeId READ placeId NOTIFY changed)
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString url READ url NOTIFY changed)
  Q_PROPERTY(bool hasBackground READ hasBackground NOTIFY changed)
  Q_PROPERTY(QColor background1 READ background1 NOTIFY changed)
  Q_PROPERTY(QColor background2 READ background2 NOTIFY changed)
  // The foreground on a background: "color", else white. Without a background the
  // view uses the theme's on-surface colour.
  Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
  Q_PROPERTY(QString src READ src NOTIFY changed)
  Q_PROPERTY(QString link READ link NOTIFY changed)
  Q_PROPERTY(QString alt READ alt NOTIFY changed)
  Q_PROPERTY(QString caption READ caption NOTIFY changed)
  Q_PROPERTY(QString until READ until NOTIFY changed)
  Q_PROPERTY(QString after READ after NOTIFY changed)
  Q_PROPERTY(QString quote READ quote NOTIFY changed)
  Q_PROPERTY(QString by READ by NOTIFY changed)
  Q_PROPERTY(QString videoLabel READ videoLabel NOTIFY changed)
  Q_PROPERTY(ZuliPlacesEntries* buttons READ buttons CONSTANT)
  Q_PROPERTY(ZuliPlacesEntries* cards READ cards CONSTANT)
public:
  explicit ZuliPlacesBlock(QObject* parent = nullptr);
  ZuliPlacesBlock(const QJsonObject& item, ZuliPlaces* places, QObject* parent);

  const QJsonObject& item() const { return item_; }
  void setItem(const QJsonObject& item);
  QVariantMap itemMap() const { return item_.toVariantMap(); }
  void setItemMap(const QVariantMap& map) { setItem(QJsonObject::fromVariantMap(map)); }

  // A placement value as trimmed text.
  Q_INVOKABLE QString s(const QString& key) const;

  QString placeId() const { return s(QStringLiteral("id")); }
  // "image", "video", "countdown", "buttons", "cards" (also for "slider"), "quote" or "text".
  QString kind() const;
  QString title() const { return s(QStringLiteral("title")); }
  QString text() const { return s(QStringLiteral("text")); }
  QString label() const { return s(QStringLiteral("label")); }
  QString url() const { return s(QStringLiteral("url")); }
  bool hasBackground() const;
  QColor background1() const;
  QColor background2() const;
  QColor foreground() const;
  QString src() const;
  QString link() const { return s(QStringLiteral("link")); }
  QString alt() const { return s(QStringLiteral("alt")); }
  QString caption() const { return s(QStringLiteral("caption")); }
  QString until() const { return s(QStringLiteral("until")); }
  QString after() const { return s(QStringLiteral("after")); }
  QString quote() const;
  QString by() const;
  QString videoLabel() const;
  ZuliPlacesEntries* buttons() { return &buttons_; }
  ZuliPlacesEntries* cards() { return &cards_; }

  // Opens a link through the process-wide placements (allowed schemes only).
  Q_INVOKABLE void open(const QString& link) const;
  // Closes this placement for the rest of the day (in the host's placements, else the process-wide ones).
  Q_INVOKABLE void close() const;

Q_SIGNALS:
  void changed();

private:
  QJsonObject item_;
  QPointer<ZuliPlaces> places_;
  ZuliPlacesEntries buttons_;
  ZuliPlacesEntries cards_;
};
