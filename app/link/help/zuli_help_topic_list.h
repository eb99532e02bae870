#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The topic cards of the help page: the shown topics, each with its texts ready to
// draw and whether its card is open. A card's open state is remembered under its key
// ("help-" + id + "-" + whether it is the focus) while the list lives.
class ZuliHelpTopicList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by ZuliHelpPageState")
public:
  enum Role {
    TopicIdRole = Qt::UserRole + 1,
    IconRole,
    TitleRole,
    SummaryRole,
    PurposeRole,
    StepsRole,  // "1. …" lines
    FlowRole,   // "• …" lines
    TipsRole,   // "• …" lines
    FocusedRole,
    TileKeyRole,
    OpenRole,
  };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // A new topic list; nothing shown until show().
  void setTopics(const QJsonArray& topics);
  // Shows the topics at these positions of the list, in this order, with `focus`
  // marking the focused ones; rows move, come and go one by one.
  void show(const QList<int>& positions, const QString& focus);

  Q_INVOKABLE void setOpen(int row, bool open);
  Q_INVOKABLE QString topicId(int row) const;
  QStringList shownIds() const;

  // A topic value as text ("" when missing).
  static QString field(const QJsonObject& topic, const char* key);
  // The texts of a topic list value: "1. …" when numbered, else "• …".
  static QStringList lines(const QJsonValue& items, bool numbered);

private:
  QJsonObject topicAt(int row) const;
  QString keyOf(int row) const;

  QJsonArray topics_;
  QList<int> rows_;  // positions in topics_
  QString focus_;
  QHash<QString, bool> open_;
};
