/*
 * Turns one placement object into the values and the button or card rows that QML draws. setItem()
 * stores the object and rebuilds both entry lists, while the other properties are worked out from
 * the stored object at each read. One changed() signal therefore renews all of those, and the
 * entry lists report their own row changes. Opening and closing are passed on to ZuliPlaces.
 */
#include "link/places/zuli_places_block.h"

#include "link/places/zuli_places.h"

void ZuliPlacesEntries::setEntries(QList<Entry> entries) {
  // Both halves are skipped when empty, since a row range from 0 to -1 is not valid for the begin
  // calls.
  if (!entries_.isEmpty()) {
    beginRemoveRows(QModelIndex(), 0, int(entries_.size()) - 1);
    entries_.clear();
    endRemoveRows();
  }
  if (!entries.isEmpty()) {
    beginInsertRows(QModelIndex(), 0, int(entries.size()) - 1);
    entries_ = std::move(entries);
    endInsertRows();
  }
  // Sent on every call, even when the number of entries is the same as before.
  Q_EMIT countChanged();
}

int ZuliPlacesEntries::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(entries_.size());
}

QVariant ZuliPlacesEntries::data(const QModelIndex& index, int role) const {
  // An invalid index has row -1, so this test also keeps negative rows away from at().
  if (!index.isValid() || index.row() >= entries_.size())
    return {};
  const Entry& e = entries_.at(index.row());
  switch (role) {
  case Label: return e.label;
  case Url: return e.url;
  case Primary: return e.primary;
  case Img: return e.img;
  case Icon: return e.icon;
  case Title: return e.title;
  case Text: return e.text;
  case HasPicture: return !e.img.isEmpty();
  default: return {};
  }
}

QHash<int, QByteArray> ZuliPlacesEntries::roleNames() const {
  // QML sees these names, not the enum's: Primary is read as "filled", and renaming one breaks the
  // delegates that use it.
  return {{Label, "label"}, {Url, "url"},     {Primary, "filled"}, {Img, "img"},
          {Icon, "icon"},   {Title, "title"}, {Text, "text"},       {HasPicture, "hasPicture"}};
}

ZuliPlacesBlock::ZuliPlacesBlock(QObject* parent) : QObject(parent) {}

ZuliPlacesBlock::ZuliPlacesBlock(const QJsonObject& item, ZuliPlaces* places, QObject* parent)
    : QObject(parent), places_(places) {
  setItem(item);
}

void ZuliPlacesBlock::setItem(const QJsonObject& item) {
  // Must come first: kind() and the loop below read item_.
  item_ = item;
  using zuli_places::textOf;
  QList<ZuliPlacesEntries::Entry> buttons, cards;
  const QString k = kind();
  // Values inside "items" are read untrimmed.
  for (const QJsonObject& o : zuli_places::list(item_.value(QStringLiteral("items")))) {
    ZuliPlacesEntries::Entry e;
    e.label = textOf(o.value(QStringLiteral("label")));
    e.url = textOf(o.value(QStringLiteral("url")));
    // Only "ghost" makes a button secondary; a missing or unknown kind stays primary.
    e.primary = textOf(o.value(QStringLiteral("kind"))) != QLatin1String("ghost");
    e.img = zuli_places::picture(textOf(o.value(QStringLiteral("img"))));
    e.icon = textOf(o.value(QStringLiteral("icon")));
    e.title = textOf(o.value(QStringLiteral("title")));
    e.text = textOf(o.value(QStringLiteral("text")));
    // A button without a label is dropped, a card is kept even when empty, and for other kinds
    // both lists end up empty.
    if (k == QLatin1String("buttons") && !e.label.isEmpty())
      buttons.append(e);
    else if (k == QLatin1String("cards"))
      cards.append(e);
  }
  buttons_.setEntries(std::move(buttons));
  cards_.setEntries(std::move(cards));
  // Sent after both lists are filled, so a handler finds the rows matching the new item.
  Q_EMIT changed();
}

QString ZuliPlacesBlock::s(const QString& key) const { return zuli_places::s(item_, key); }

QString ZuliPlacesBlock::kind() const {
  const QString type = s(QStringLiteral("type"));
  static const QStringList known{QStringLiteral("image"), QStringLiteral("video"), QStringLiteral("countdown"),
                                 QStringLiteral("buttons"), QStringLiteral("cards"), QStringLiteral("quote")};
  if (type == QLatin1String("slider"))
    return QStringLiteral("cards");
  // A missing or unknown type is shown as plain text instead of being dropped.
  return known.contains(type) ? type : QStringLiteral("text");
}

bool ZuliPlacesBlock::hasBackground() const { return zuli_places::hex(s(QStringLiteral("bg1"))).has_value(); }

QColor ZuliPlacesBlock::background1() const {
  return zuli_places::hex(s(QStringLiteral("bg1"))).value_or(QColor(Qt::transparent));
}

QColor ZuliPlacesBlock::background2() const {
  // Without a valid second colour the first is used twice, so a gradient between them becomes a
  // flat fill; with neither, both are transparent.
  return zuli_places::hex(s(QStringLiteral("bg2"))).value_or(background1());
}

QColor ZuliPlacesBlock::foreground() const {
  // An invalid colour tells the view that there is no background to contrast with, even if "color"
  // is set.
  if (!hasBackground())
    return QColor();
  return zuli_places::hex(s(QStringLiteral("color"))).value_or(QColor(Qt::white));
}

QString ZuliPlacesBlock::src() const { return zuli_places::picture(s(QStringLiteral("src"))); }

QString ZuliPlacesBlock::quote() const { return QStringLiteral("“") + text() + QStringLiteral("”"); }

QString ZuliPlacesBlock::by() const {
  const QString who = s(QStringLiteral("by"));
  return who.isEmpty() ? QString() : QStringLiteral("— ") + who;
}

QString ZuliPlacesBlock::videoLabel() const {
  const QString t = title();
  return t.isEmpty() ? QStringLiteral("▶") : t;
}

// The returned task is dropped; the coroutine runs on by itself and nobody learns the outcome.
void ZuliPlacesBlock::open(const QString& link) const { ZuliPlaces::open(link); }

void ZuliPlacesBlock::close() const {
  // The block's own placements win while they exist; if they are gone or were never given, the
  // process-wide ones are used, and with neither nothing happens.
  if (ZuliPlaces* places = places_ ? places_.data() : ZuliPlaces::instance())
    places->close(placeId());
}
