#pragma once

#include "ui/rows_model.h"
#include "ui/view_question.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Api;
class BusinessApp;

// "Customer returns": the returns waiting for the owner and the recent ones. The
// owner approves or rejects a waiting return and sets the approval limit for
// cashier returns; everybody can start a new return from here.
class ReturnsScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ReturnsScreenController)
  // Neither an answer nor an error yet.
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool owner READ owner NOTIFY changed)
  Q_PROPERTY(QString limitTitle READ limitTitle NOTIFY changed)
  Q_PROPERTY(QString limitSubtitle READ limitSubtitle NOTIFY changed)
  // "Waiting for your approval (2)"
  Q_PROPERTY(QString waitingHeading READ waitingHeading NOTIFY changed)
  // Cards (tile()) of the waiting and the recent requests, in the answer's order, as
  // rows that follow every change in place.
  Q_PROPERTY(RowsModel* waiting READ waitingRows CONSTANT)
  Q_PROPERTY(RowsModel* recent READ recentRows CONSTANT)
public:
  // Takes the running app's shared objects and loads at once.
  explicit ReturnsScreen(QObject* parent = nullptr);
  ReturnsScreen(BusinessApp* app, QObject* parent);

  const std::optional<QJsonObject>& data() const { return data_; }
  const std::optional<QString>& error() const { return error_; }
  const QSet<qint64>& busy() const { return busy_; }

  bool loading() const { return !data_ && !error_; }
  QString errorText() const { return error_.value_or(QString()); }
  bool hasData() const { return data_.has_value(); }
  bool owner() const;
  double limit() const;
  QString limitTitle() const;
  QString limitSubtitle() const;
  QString waitingHeading() const;
  QVariantList waitingTiles() const;
  QVariantList recentTiles() const;
  RowsModel* waitingRows() { return &waitingRows_; }
  RowsModel* recentRows() { return &recentRows_; }

  // The card of one request: {id, status, icon, tone, title, totalText, itemsLine,
  // reasonLine, metaLine, note, canDecide, busy, returnId (0: none), noteButton}.
  QVariantMap tile(const QJsonObject& request, bool owner) const;

  // Loads the lists; a newer load's answer wins over an older one's.
  QCoro::Task<> load();
  // "approve" asks first (askApprove); "reject" asks for an optional note.
  QCoro::Task<> decide(QJsonObject request, QString action);
  // Asks for the limit and sends it.
  QCoro::Task<> changeLimit();

  Q_INVOKABLE void reload() { auto run = load(); }
  // A request by the digits of its id (its tiles carry them as text).
  Q_INVOKABLE void approve(const QString& id);
  Q_INVOKABLE void reject(const QString& id);
  Q_INVOKABLE void changeLimitNow() { auto run = changeLimit(); }
  // The view's answer to askApprove.
  Q_INVOKABLE void approveAnswered(bool yes) { approveQuestion_.answer(yes); }
  // "Return items": the view opens the customer return (openReturnScreen) and calls
  // returnClosed() when it closes again.
  Q_INVOKABLE void newReturn();
  Q_INVOKABLE void returnClosed() { reload(); }

Q_SIGNALS:
  void changed();
  // The view asks "Approve this return?" and answers through approveAnswered().
  void askApprove(const QString& title, const QString& text);
  void openReturnScreen();

private:
  std::optional<QJsonObject> requestById(qint64 id) const;
  QVariantList tiles(const char* list) const;
  void syncRows();

  Api* api_ = nullptr;
  std::optional<QJsonObject> data_;
  std::optional<QString> error_;
  QSet<qint64> busy_;
  quint64 loadSeq_ = 0;
  ViewQuestion approveQuestion_;
  RowsModel waitingRows_{this};
  RowsModel recentRows_{this};
};
