#pragma once

#include "ui/rows_model.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class Api;
class BusinessApp;
class Clock;
class PeriodicTimer;

// "Customer return": looks a bill up by its number, takes the choice of what comes
// back (quantities, conditions, reason, refund mode, the late tick), asks the backend
// for a refund quote 350 ms after the last change of lines, conditions or reason,
// sends the return request and shows its result.
//
// One client uid per bill lookup: a repeated send of the same lookup carries the same
// uid, so the backend makes the return only once; a new lookup makes a new uid.
class ReturnScreen : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_NAMED_ELEMENT(ReturnScreenController)
  // The bill number to look up as soon as the screen shows (set by the opener).
  Q_PROPERTY(QString billNo READ billNo WRITE setBillNo NOTIFY billNoChanged)
  // The "Bill number" field.
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
  // The written reason or note, at most 200 characters.
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY noteChanged)
  Q_PROPERTY(int noteMax READ noteMax CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
  // No bill, no lookup running and no error: the scan hint shows.
  Q_PROPERTY(bool showHint READ showHint NOTIFY stateChanged)
  Q_PROPERTY(bool hasBill READ hasBill NOTIFY stateChanged)
  Q_PROPERTY(QString billTitle READ billTitle NOTIFY stateChanged)
  Q_PROPERTY(QString billSubtitle READ billSubtitle NOTIFY stateChanged)
  // [{title, subtitle}] per request of this bill that waits for the owner.
  Q_PROPERTY(RowsModel* waitingCards READ waitingCardRows CONSTANT)
  Q_PROPERTY(bool fullyReturned READ fullyReturned NOTIFY stateChanged)
  Q_PROPERTY(bool late READ late NOTIFY stateChanged)
  Q_PROPERTY(QString lateSubtitle READ lateSubtitle NOTIFY stateChanged)
  Q_PROPERTY(QString lateLabel READ lateLabel NOTIFY stateChanged)
  Q_PROPERTY(bool lateOk READ lateOk WRITE setLateOk NOTIFY stateChanged)
  // [{key, title, subtitle, returnable, qtyText, canMinus, canPlus, chosen, condition}]
  Q_PROPERTY(RowsModel* lines READ lineModel CONSTANT)
  // [{value, text}]: the bill's reasons, then "other".
  Q_PROPERTY(QVariantList reasonOptions READ reasonOptions NOTIFY stateChanged)
  Q_PROPERTY(int reasonIndex READ reasonIndex NOTIFY stateChanged)
  Q_PROPERTY(QString noteLabel READ noteLabel NOTIFY stateChanged)
  // [{key, label}]; store credit only with a customer on the bill.
  Q_PROPERTY(RowsModel* modes READ modeModel CONSTANT)
  Q_PROPERTY(QString refundMode READ refundMode NOTIFY stateChanged)
  Q_PROPERTY(bool noCustomer READ noCustomer NOTIFY stateChanged)
  Q_PROPERTY(QString quoteError READ quoteErrorText NOTIFY stateChanged)
  Q_PROPERTY(bool hasQuote READ hasQuote NOTIFY stateChanged)
  // refund_view::summary of the quote; empty without one.
  Q_PROPERTY(QVariantMap summary READ summaryMap NOTIFY stateChanged)
  Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
  Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
  Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY stateChanged)
  Q_PROPERTY(QString sendIcon READ sendIcon NOTIFY stateChanged)
  // While set, the result view replaces the form.
  Q_PROPERTY(bool hasRequest READ hasRequest NOTIFY stateChanged)
  // refund_view::result of the request; empty without one.
  Q_PROPERTY(QVariantMap result READ resultMap NOTIFY stateChanged)
public:
  static constexpr int kNoteMax = 200;
  static constexpr int kQuoteWaitMs = 350;

  // Takes the running app's shared objects.
  explicit ReturnScreen(QObject* parent = nullptr);
  // Looks `billNo` up at once (after the current event) when given.
  ReturnScreen(BusinessApp* app, std::optional<QString> billNo, QObject* parent = nullptr);
  ~ReturnScreen() override;

  void classBegin() override {}
  void componentComplete() override;

  // The label of a refund mode: "UPI" stays in English.
  static QString mode(const QString& key);

  // State.
  QString billNo() const { return billNo_; }
  void setBillNo(const QString& billNo);
  QString code() const { return code_; }
  void setCode(const QString& code);
  QString note() const { return note_; }
  void setNote(const QString& note);
  int noteMax() const { return kNoteMax; }
  const std::optional<QJsonObject>& preview() const { return preview_; }
  const std::optional<QString>& error() const { return error_; }
  bool loading() const { return loading_; }
  const QMap<QString, double>& qtys() const { return qtys_; }
  // Line keys in the order they first got a quantity.
  const QStringList& qtyOrder() const { return qtyOrder_; }
  const QMap<QString, QString>& conditions() const { return conditions_; }
  const std::optional<QString>& reasonPick() const { return reasonPick_; }
  QString refundMode() const { return refundMode_; }
  bool lateOk() const { return lateOk_; }
  void setLateOk(bool ok);
  const std::optional<QJsonObject>& quote() const { return quote_; }
  const std::optional<QString>& quoteError() const { return quoteError_; }
  bool quoteWaiting() const { return timer_ != nullptr; }
  QString clientUid() const { return clientUid_; }
  bool sending() const { return sending_; }
  const std::optional<QJsonObject>& request() const { return request_; }

  // Readers of the lookup's answer.
  std::optional<QJsonObject> bill() const;
  QJsonArray lines() const;
  QJsonArray reasons() const;
  bool chosen() const;
  bool reasonOk() const;
  // The return items: {"key", "qty", "condition"} per line with a quantity above 0.
  QJsonArray items() const;

  // Actions.
  // The bill lookup; blanks only do nothing. Every lookup starts the form afresh.
  QCoro::Task<> open(QString text);
  void setQty(const QString& key, double quantity);
  void pickReason(const QString& key);
  Q_INVOKABLE void setCondition(const QString& key, const QString& condition);
  // The line's minus and plus buttons.
  Q_INVOKABLE void minus(const QString& key);
  Q_INVOKABLE void plus(const QString& key);
  Q_INVOKABLE void pickMode(const QString& mode);
  // Every change of quantity, condition or reason: the quote is asked for once the
  // choice has stood still for 350 ms; with nothing chosen it is cleared at once.
  void changed();
  QCoro::Task<> send();
  QCoro::Task<> checkAgain();
  // "Another return": back to the empty form.
  Q_INVOKABLE void another();

  // For the view.
  Q_INVOKABLE void find(const QString& text);
  Q_INVOKABLE void choose(const QString& reasonKey) { pickReason(reasonKey); }
  Q_INVOKABLE void sendNow();
  Q_INVOKABLE void checkAgainNow();
  // The credit note of the result (BillView.qml, when part of the app).
  Q_INVOKABLE QString billViewPage() const;

  // Texts and rows for the view.
  QString errorText() const { return error_.value_or(QString()); }
  bool showHint() const;
  bool hasBill() const { return bill().has_value(); }
  QString billTitle() const;
  QString billSubtitle() const;
  QVariantList waitingCards() const;
  bool fullyReturned() const;
  bool late() const;
  QString lateSubtitle() const;
  QString lateLabel() const;
  QVariantList lineRows() const;
  QVariantList reasonOptions() const;
  int reasonIndex() const;
  QString noteLabel() const;
  QVariantList modeRows() const;
  // The lists above as rows that follow every change in place: a keystroke in the note
  // or a busy flag leaves the cards as they are.
  RowsModel* waitingCardRows() { return &waitingCardRows_; }
  RowsModel* lineModel() { return &lineModel_; }
  RowsModel* modeModel() { return &modeModel_; }
  bool noCustomer() const;
  QString quoteErrorText() const { return quoteError_.value_or(QString()); }
  bool hasQuote() const { return quote_.has_value(); }
  bool needsOwner() const;
  QVariantMap summary(const QJsonObject& quote, bool needsOwner) const;
  QVariantMap summaryMap() const;
  bool canSend() const;
  QString sendLabel() const;
  QString sendIcon() const;
  bool hasRequest() const { return request_.has_value(); }
  QVariantMap done() const;
  QVariantMap resultMap() const { return done(); }

Q_SIGNALS:
  void billNoChanged();
  void codeChanged();
  void noteChanged();
  void stateChanged();

private:
  void syncRows();
  void startQuoteTimer();
  void stopQuoteTimer();
  QCoro::Task<> askQuote();
  std::optional<QJsonObject> lineOf(const QString& key) const;
  bool reasonDamaged() const;
  double limit() const;

  Api* api_ = nullptr;
  Clock* clock_ = nullptr;
  bool started_ = false;

  QString billNo_;
  QString code_;
  QString note_;
  std::optional<QJsonObject> preview_;
  std::optional<QString> error_;
  bool loading_ = false;
  QMap<QString, double> qtys_;
  QStringList qtyOrder_;
  QMap<QString, QString> conditions_;
  std::optional<QString> reasonPick_;
  QString refundMode_ = QStringLiteral("cash");
  bool lateOk_ = false;
  std::optional<QJsonObject> quote_;
  std::optional<QString> quoteError_;
  std::unique_ptr<PeriodicTimer> timer_;
  quint64 timerGen_ = 0;
  QString clientUid_;
  bool sending_ = false;
  std::optional<QJsonObject> request_;

  // A newer lookup or quote wins over an older one's late answer.
  quint64 lookupSeq_ = 0;
  quint64 quoteSeq_ = 0;

  RowsModel waitingCardRows_{this};
  RowsModel lineModel_{this};
  RowsModel modeModel_{this};
};
