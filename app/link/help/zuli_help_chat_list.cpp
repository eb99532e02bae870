/*
 * Holds the questions and their answers as list rows: ask() puts a question without an answer into
 * row 0, and answer() fills it in later. A new question pushes the older rows down, so the two
 * calls are tied together by an id and not by a row number.
 */
#include "link/help/zuli_help_chat_list.h"

#include "link/apps/zuli_apps.h"

#include <QJsonObject>
#include <QVariantMap>

int ZuliHelpChatList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(chats_.size()); }

QVariant ZuliHelpChatList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= chats_.size())
    return {};
  const Chat& chat = chats_.at(index.row()).chat;
  switch (role) {
  case QuestionRole: return chat.question;
  // Empty both while waiting and for an empty answer; AnsweredRole tells the two apart.
  case AnswerRole: return chat.answer.value_or(QString());
  case AnsweredRole: return chat.answer.has_value();
  case SourcesRole: {
    QStringList titles;
    for (const QJsonValue& s : chat.sources)
      titles << zuli_apps::text(s.toObject().value(QLatin1String("title")));
    return titles;
  }
  default: return {};
  }
}

QHash<int, QByteArray> ZuliHelpChatList::roleNames() const {
  return {{QuestionRole, "question"}, {AnswerRole, "answer"}, {AnsweredRole, "answered"}, {SourcesRole, "sources"}};
}

int ZuliHelpChatList::ask(const QString& question) {
  const int id = nextId_++;
  beginInsertRows(QModelIndex(), 0, 0);
  chats_.prepend({id, Chat{question, std::nullopt, {}}});
  endInsertRows();
  return id;
}

void ZuliHelpChatList::answer(int id, const QString& text, const QJsonArray& sources) {
  // After ask() gave 1 and then 2, id 1 sits in row 1. An unknown id changes nothing.
  for (int row = 0; row < chats_.size(); ++row)
    if (chats_[row].id == id) {
      chats_[row].chat.answer = text;
      chats_[row].chat.sources = sources;
      Q_EMIT dataChanged(index(row), index(row));
      return;
    }
}

QString ZuliHelpChatList::sourceId(int row, int source) const {
  if (row < 0 || row >= chats_.size())
    return {};
  const QJsonArray& sources = chats_.at(row).chat.sources;
  // An index out of range gives an empty id, which the page takes as no focus.
  if (source < 0 || source >= sources.size())
    return {};
  return zuli_apps::text(sources.at(source).toObject().value(QLatin1String("id")));
}
