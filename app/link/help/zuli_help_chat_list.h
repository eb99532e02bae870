#pragma once

#include <QAbstractListModel>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One question asked on the help page and its answer.
struct Chat {
  QString question;
  std::optional<QString> answer;  // none while waiting
  QJsonArray sources;             // the topics the answer names ({"id", "title"})
};

// The questions of one visit of the help page, newest first.
class ZuliHelpChatList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by ZuliHelpPageState")
public:
  enum Role { QuestionRole = Qt::UserRole + 1, AnswerRole, AnsweredRole, SourcesRole };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Puts a new question on top; gives its id.
  int ask(const QString& question);
  // Sets the answer of the question with that id.
  void answer(int id, const QString& text, const QJsonArray& sources);
  const Chat& at(int row) const { return chats_.at(row).chat; }
  // The "id" of source `source` of the chat in `row`, as text.
  Q_INVOKABLE QString sourceId(int row, int source) const;

private:
  struct Entry {
    int id;
    Chat chat;
  };
  QList<Entry> chats_;
  int nextId_ = 1;
};
