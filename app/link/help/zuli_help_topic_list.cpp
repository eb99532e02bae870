/*
 * Presents chosen topics as card rows: topics_ holds the full list and rows_ the positions in it
 * that are shown, in display order. setTopics() swaps the list and empties the rows, and show()
 * then brings the rows to the wanted order in single steps, so that views keep the cards that
 * stay. Open states live apart from the rows, under a key built from topic id and focus, and so
 * survive filtering and a new topic list.
 */
#include "link/help/zuli_help_topic_list.h"

#include "link/apps/zuli_apps.h"

int ZuliHelpTopicList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QJsonObject ZuliHelpTopicList::topicAt(int row) const { return topics_.at(rows_.at(row)).toObject(); }

QString ZuliHelpTopicList::field(const QJsonObject& topic, const char* key) {
  const QJsonValue v = topic.value(QLatin1String(key));
  return v.isNull() ? QString() : zuli_apps::text(v);
}

QStringList ZuliHelpTopicList::lines(const QJsonValue& items, bool numbered) {
  QStringList out;
  for (const QJsonValue& item : items.toArray())
    out << (numbered ? QString::number(out.size() + 1) + QStringLiteral(". ") : QStringLiteral("• ")) +
               zuli_apps::text(item);
  return out;
}

QString ZuliHelpTopicList::topicId(int row) const {
  return row >= 0 && row < rows_.size() ? field(topicAt(row), "id") : QString();
}

QString ZuliHelpTopicList::keyOf(int row) const {
  // One topic has two keys, such as "help-5-true" and "help-5-false", so opening or closing it
  // while focused leaves its unfocused state alone.
  const bool focused = !focus_.isEmpty() && topicId(row) == focus_;
  return QStringLiteral("help-") + topicId(row) + (focused ? QStringLiteral("-true") : QStringLiteral("-false"));
}

QVariant ZuliHelpTopicList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size())
    return {};
  const QJsonObject topic = topicAt(index.row());
  const bool focused = !focus_.isEmpty() && field(topic, "id") == focus_;
  switch (role) {
  case TopicIdRole: return field(topic, "id");
  case IconRole: {
    const QString icon = field(topic, "icon");
    return icon.isEmpty() ? QStringLiteral("📘") : icon;
  }
  case TitleRole: return field(topic, "title");
  case SummaryRole: return field(topic, "summary");
  case PurposeRole: return field(topic, "purpose");
  case StepsRole: return lines(topic.value(QLatin1String("steps")), true);
  case FlowRole: return lines(topic.value(QLatin1String("flow")), false);
  case TipsRole: return lines(topic.value(QLatin1String("tips")), false);
  case FocusedRole: return focused;
  case TileKeyRole: return keyOf(index.row());
  // Until setOpen() stored a state for the key, a focused card is open and another one closed.
  case OpenRole: return open_.value(keyOf(index.row()), focused);
  default: return {};
  }
}

QHash<int, QByteArray> ZuliHelpTopicList::roleNames() const {
  return {{TopicIdRole, "topicId"}, {IconRole, "icon"},       {TitleRole, "title"},     {SummaryRole, "summary"},
          {PurposeRole, "purpose"}, {StepsRole, "steps"},     {FlowRole, "flow"},       {TipsRole, "tips"},
          {FocusedRole, "focused"}, {TileKeyRole, "tileKey"}, {OpenRole, "open"}};
}

void ZuliHelpTopicList::setTopics(const QJsonArray& topics) {
  beginResetModel();
  topics_ = topics;
  // The old positions mean nothing in the new array and could lie past its end.
  rows_.clear();
  endResetModel();
}

void ZuliHelpTopicList::show(const QList<int>& positions, const QString& focus) {
  // Rows that leave go first, then every wanted row is moved or inserted into place.
  for (int row = int(rows_.size()) - 1; row >= 0; --row)
    if (!positions.contains(rows_.at(row))) {
      // Going from the last row upwards, a removal does not shift the rows still to be checked.
      beginRemoveRows(QModelIndex(), row, row);
      rows_.removeAt(row);
      endRemoveRows();
    }
  for (int i = 0; i < positions.size(); ++i) {
    // Rows before i are already in place. With rows 0, 1, 2 and wanted 2, 0, the removal leaves 0,
    // 2; then 2 moves from row 1 to row 0, and 0 already fits.
    if (i < rows_.size() && rows_.at(i) == positions.at(i))
      continue;
    const int from = int(rows_.indexOf(positions.at(i), i));
    if (from >= 0) {
      // The source row is always greater than i here, since the search starts at i and a match at
      // i was skipped; Qt refuses a move of a row onto itself.
      beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
      rows_.move(from, i);
      endMoveRows();
    } else {
      beginInsertRows(QModelIndex(), i, i);
      rows_.insert(i, positions.at(i));
      endInsertRows();
    }
  }
  if (focus != focus_) {
    // The key and the default open state depend on the focus, so rows that did not move must be
    // read again too.
    focus_ = focus;
    if (!rows_.isEmpty())
      Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {FocusedRole, TileKeyRole, OpenRole});
  }
}

void ZuliHelpTopicList::setOpen(int row, bool open) {
  if (row < 0 || row >= rows_.size())
    return;
  // Stored for the present focus state of the card only.
  open_.insert(keyOf(row), open);
  Q_EMIT dataChanged(index(row), index(row), {OpenRole});
}

QStringList ZuliHelpTopicList::shownIds() const {
  QStringList ids;
  for (int row = 0; row < rows_.size(); ++row)
    ids << topicId(row);
  return ids;
}
