#pragma once

#include "ui/rows_model.h"
#include "ui/view_question.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Api;
class BusinessApp;
class Clock;

// The owner's outbox of messages the backend holds until they are approved: send
// one now or reject it, or reject or delete several or all of them.
class HeldScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(HeldScreenController)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(bool selecting READ selecting NOTIFY changed)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString selectAllText READ selectAllText NOTIFY changed)
  Q_PROPERTY(QString bulkRejectText READ bulkRejectText NOTIFY changed)
  Q_PROPERTY(QString bulkDeleteText READ bulkDeleteText NOTIFY changed)
  // {id (text), title, subtitle, icon, body, busy, picked}
  Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
  // The same cards as list rows keyed by id, for the view.
  Q_PROPERTY(RowsModel* cardRows READ cardRows CONSTANT)
public:
  // Takes the running app's shared objects and loads at once.
  explicit HeldScreen(QObject* parent = nullptr);
  HeldScreen(BusinessApp* app, QObject* parent);

  const std::optional<QList<QJsonObject>>& messages() const { return messages_; }
  const std::optional<QString>& error() const { return error_; }
  const QSet<qint64>& busy() const { return busy_; }
  const QList<qint64>& selected() const { return selected_; }

  bool loading() const { return !messages_ && !error_; }
  QString errorText() const { return error_.value_or(QString()); }
  bool loaded() const { return messages_.has_value(); }
  bool empty() const { return !messages_ || messages_->isEmpty(); }
  bool selecting() const { return selecting_; }
  int selectedCount() const { return int(selected_.size()); }
  QString title() const;
  QString selectAllText() const;
  QString bulkRejectText() const;
  QString bulkDeleteText() const;
  QVariantList cards() const;
  RowsModel* cardRows() const { return cardRows_; }

  // The channel's icon: e-mail, chat (WhatsApp) or SMS.
  static QString channelIcon(const QString& channel);

  QCoro::Task<> load();
  // action: "approve" or "reject".
  QCoro::Task<> act(QJsonObject message, QString action);
  // True only when the user chose the yes button.
  QCoro::Task<bool> confirm(QString title, QString content, QString yes);
  // action: "reject" or "delete"; all: every listed message instead of the selection.
  QCoro::Task<> bulk(QString action, bool all = false);

  void approve(qint64 id);
  void reject(qint64 id);
  void pick(qint64 id, bool on);

  Q_INVOKABLE void reload() { auto run = load(); }
  // The view hands ids back as the text it was given (a card's "id").
  Q_INVOKABLE void approve(const QString& id);
  Q_INVOKABLE void reject(const QString& id);
  Q_INVOKABLE void startSelecting();
  Q_INVOKABLE void stopSelecting();
  Q_INVOKABLE void toggleAll();
  Q_INVOKABLE void pick(const QString& id, bool on);
  Q_INVOKABLE void bulkNow(const QString& action, bool all) { auto run = bulk(action, all); }
  // The view's answer to askConfirm.
  Q_INVOKABLE void confirmAnswered(bool yes) { question_.answer(yes); }

Q_SIGNALS:
  void changed();
  // The view shows a dialog and answers through confirmAnswered().
  void askConfirm(const QString& title, const QString& content, const QString& yes);

private:
  std::optional<QJsonObject> byId(qint64 id) const;
  void syncRows();

  Api* api_ = nullptr;
  const Clock* clock_ = nullptr;
  std::optional<QList<QJsonObject>> messages_;
  std::optional<QString> error_;
  QSet<qint64> busy_;
  bool selecting_ = false;
  QList<qint64> selected_;
  ViewQuestion question_;
  RowsModel* cardRows_ = nullptr;
  quint64 seq_ = 0;
};
