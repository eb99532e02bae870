#pragma once

#include "link/help/zuli_help_chat_list.h"
#include "link/help/zuli_help_topic_list.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The help page: a question box for the backend's help assistant, the help topics
// (saved or built-in at once, then fetched) with a search, and "Contact support".
// Lives as long as the page; every result is applied only while it lives.
class ZuliHelpPageState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(ZuliHelpTopicList* topics READ topicList CONSTANT)
  Q_PROPERTY(ZuliHelpChatList* chats READ chatList CONSTANT)
  Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(QString focus READ focus NOTIFY queryChanged)
  Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
  Q_PROPERTY(bool asking READ asking NOTIFY askingChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
public:
  explicit ZuliHelpPageState(QObject* parent = nullptr);

  ZuliHelpTopicList* topicList() { return &topicList_; }
  ZuliHelpChatList* chatList() { return &chatList_; }
  const QJsonArray& topics() const { return topics_; }
  bool offline() const { return offline_; }
  const QString& query() const { return query_; }
  void setQuery(const QString& query);
  // The id of the topic a source chip asked for; empty for none.
  const QString& focus() const { return focus_; }
  const QString& question() const { return question_; }
  void setQuestion(const QString& text);
  bool asking() const { return asking_; }
  bool loaded() const { return loaded_; }

  // The saved topics at once, then the fetched ones; `offline` when the fetch gave none.
  QCoro::Task<> load();
  // Asks the question in the field; nothing while empty or while one is waiting.
  QCoro::Task<> sendQuestion();
  // Sends a support ticket; gives the text of the snack bar it showed.
  QCoro::Task<QString> contact(QString name, QString contact, QString message);
  // Opens the backend's help centre in the browser.
  QCoro::Task<bool> openHelpCenter();

  Q_INVOKABLE void start();
  Q_INVOKABLE void ask();
  // The contact dialog opened: the one Send it allows.
  Q_INVOKABLE void openContact();
  // The dialog starts to close: its taps send nothing any more.
  Q_INVOKABLE void closeContact();
  // Send of the open dialog; only the first one after openContact() sends.
  Q_INVOKABLE void sendTicket(const QString& name, const QString& contact, const QString& message);
  Q_INVOKABLE void openCenter();
  // A source chip: every topic listed, that one first and open.
  Q_INVOKABLE void focusSource(int chatRow, int source);
  void focusOn(const QString& topicId);

  // A topic's search text: title, summary, purpose, tags and steps, lower case.
  static QString text(const QJsonObject& topic);
  // The positions of the topics that hold every word of the query; the focused
  // ones first.
  static QList<int> shown(const QJsonArray& topics, const QString& query, const QString& focus);
  // The answer text shown for a reply of the help API (none: no answer).
  static QString answerText(const std::optional<QJsonObject>& reply);
  static QJsonArray sourcesOf(const std::optional<QJsonObject>& reply);
  // The snack bar text after a ticket was sent.
  static QString ticketText(const std::optional<QJsonObject>& reply);

Q_SIGNALS:
  void offlineChanged();
  void queryChanged();
  void questionChanged();
  void askingChanged();
  void loadedChanged();

private:
  void setTopics(const QJsonArray& topics);
  void refilter();

  ZuliHelpTopicList topicList_;
  ZuliHelpChatList chatList_;
  QJsonArray topics_;
  bool offline_ = false;
  QString query_;
  QString focus_;
  QString question_;
  bool asking_ = false;
  bool loaded_ = false;
  bool started_ = false;
  bool contactOpen_ = false;
};
