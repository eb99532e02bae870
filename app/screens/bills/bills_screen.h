#pragma once

#include "data/pending_bill.h"
#include "ui/view_question.h"
#include "ui/rows_model.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Api;
class BillQueue;
class BusinessApp;
class Catalog;
class Clock;
class Session;

// Time stamps of the bills, returns, held-messages and Me screens, and the pieces
// of the bills tab that need no screen.
namespace bills_screen {

// "Today" or "Yesterday" by the India-time date of `moment` (given in any zone, never
// already shifted), else that date as DD-MM-YYYY. "Now" is read from `clock`, else
// from the running app's clock, else from the system clock. "" for an invalid moment.
QString dayLabel(const QDateTime& moment, const Clock* clock = nullptr);
// HH:MM in India time of an ISO-8601 text (a text without a zone is device-local);
// "" when there is none or it does not parse.
QString hm(const std::optional<QString>& text);
// HH:MM in India time of a moment (given in any zone); "" for an invalid moment.
QString hm(const QDateTime& moment);
// The India-time date of a moment as YYYY-MM-DD.
QString dayText(const QDateTime& moment);

// Product id (as text) -> {"name": the catalogue's name} for the lines of a sale JSON;
// a product the catalogue does not know is named "#" + its id.
QJsonObject lineNames(const QJsonObject& payload, const Catalog* catalog);
// The provisional receipt bill of a queued sale.
QJsonObject pendingReceipt(const PendingBill& bill, const Catalog* catalog);
// What a queued sale took from the local stock, negated: product id -> -(sum of its lines' quantities).
QMap<qint64, double> restockOf(const QJsonObject& payload);
// The snack bar text after "Send now".
QString sendText(const SendResult& result);

}  // namespace bills_screen

// The card of one bill waiting on this device: its texts, read when asked.
struct PendingTile {
  Q_GADGET
  Q_PROPERTY(QString uid READ uid CONSTANT)
  Q_PROPERTY(QString line READ line CONSTANT)
  Q_PROPERTY(QString totalText READ totalText CONSTANT)
  Q_PROPERTY(bool refused READ refused CONSTANT)
  Q_PROPERTY(QString errorLine READ errorLine CONSTANT)
public:
  PendingBill bill;

  QString uid() const { return bill.uid; }
  // "Ref. 7F3A0C · 14:05 · Today"
  QString line() const;
  QString totalText() const;
  bool refused() const { return bill.refused(); }
  // The backend's refusal, translated; "" for a waiting bill.
  QString errorLine() const;
};
Q_DECLARE_METATYPE(PendingTile)

// The bills tab: the bills the backend holds for one India-time day, and above them
// the bills of the signed-in scope still waiting on this device.
class BillsScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(BillsScreenController)
  Q_PROPERTY(QString dayLabel READ dayLabel NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  // "12 bills · ₹4,310.00"; "" before the first answer.
  Q_PROPERTY(QString summary READ summary NOTIFY changed)
  // [{key, id, title, subtitle, totalText, isReturn, paid}] in the answer's order.
  Q_PROPERTY(RowsModel* bills READ billsModel CONSTANT)
  // The day's answer holds no bills and no load runs.
  Q_PROPERTY(bool noBills READ noBills NOTIFY changed)
  Q_PROPERTY(QString pendingHeading READ pendingHeading NOTIFY queueChanged)
  // PendingTile per queued bill of the scope, in queue order.
  Q_PROPERTY(RowsModel* pending READ pendingModel CONSTANT)
public:
  // Takes the running app's shared objects.
  explicit BillsScreen(QObject* parent = nullptr);
  // Starts the first load of today's bills at once.
  BillsScreen(BusinessApp* app, QObject* parent);

  // The moment whose India-time date is the shown day.
  QDateTime day() const { return day_; }
  const std::optional<QJsonObject>& data() const { return data_; }
  const std::optional<QString>& error() const { return error_; }
  QList<PendingBill> pendingBills() const;

  QString dayLabel() const;
  bool loading() const { return loading_; }
  QString errorText() const { return error_.value_or(QString()); }
  bool hasData() const { return data_.has_value(); }
  QString summary() const;
  QVariantList billRows() const;
  RowsModel* billsModel() { return &billsModel_; }
  bool noBills() const;
  QString pendingHeading() const;
  QVariantList pendingTiles() const;
  RowsModel* pendingModel() { return &pendingModel_; }

  // Loads the shown day; a newer load's answer wins over an older one's.
  QCoro::Task<> load();
  // Steps the shown day by whole days (86,400 s each); false (nothing happens) when the
  // step would pass the present moment.
  Q_INVOKABLE bool move(int days);
  // Pull to refresh: a sending pass, then a load.
  QCoro::Task<> refresh();
  // "Send now" of a queued bill: posts it again and shows the outcome; gives the text shown.
  QCoro::Task<QString> sendNow(QString uid);
  // "Print": the provisional receipt of a queued bill.
  QCoro::Task<> printPending(QString uid);
  // "Remove" of a refused bill: asks first (askRemove), then puts its stock back and
  // drops it. True when it was removed.
  QCoro::Task<bool> removePending(QString uid);

  Q_INVOKABLE void pullToRefresh();
  Q_INVOKABLE void sendBill(const QString& uid);
  Q_INVOKABLE void printBill(const QString& uid);
  Q_INVOKABLE void removeBill(const QString& uid);
  // The view's answer to askRemove.
  Q_INVOKABLE void removeAnswered(bool yes) { removeQuestion_.answer(yes); }
  // A return screen or the return requests opened from here closed: the day reloads.
  Q_INVOKABLE void returnScreenClosed();

Q_SIGNALS:
  void changed();
  void queueChanged();
  // The view asks "Remove this bill from the phone?" and answers through removeAnswered().
  void askRemove();

private:
  std::optional<PendingBill> queued(const QString& uid) const;
  QDateTime now() const;

  QPointer<BusinessApp> app_;
  QPointer<Session> session_;
  QPointer<BillQueue> queue_;
  QPointer<Catalog> catalog_;
  Api* api_ = nullptr;
  const Clock* clock_ = nullptr;

  QDateTime day_;
  std::optional<QJsonObject> data_;
  std::optional<QString> error_;
  bool loading_ = false;
  quint64 loadSeq_ = 0;
  ViewQuestion removeQuestion_;

  // The lists on screen, following the screen's changes.
  RowsModel billsModel_{this};
  RowsModel pendingModel_{this, QStringLiteral("uid")};
};
