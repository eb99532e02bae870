#pragma once

#include "data/pending_bill.h"
#include "platform/preferences.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class Api;
class BillPost;
class OrderedJsonObject;
class Clock;
class PeriodicTimer;
class SecureRandom;

// keep() could not store the bill on the device; the bill is not in the queue.
class QueueStoreError : public std::runtime_error {
public:
  QueueStoreError() : std::runtime_error("the bill could not be stored on the device") {}
};

// Every sale is kept on the device first, then posted. Each bill is stored as a
// row of its own, so keeping or dropping one costs the same however many wait,
// and two writers never erase each other's bills. The queue posts one bill at a
// time per uid, and sends the waiting bills of the signed-in scope again every
// 45 seconds once started.
class BillQueue : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made once by the app")
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(int size READ size NOTIFY changed)
public:
  // The whole queue as one list, as the version before stored it; moved to rows on load.
  static inline const QString kKey = QStringLiteral("business.pending.v1");
  // Each bill's row: this prefix, its sequence and its uid.
  static inline const QString kRowPrefix = kKey + QLatin1Char('.');
  static constexpr int kAutoIntervalMs = 45000;

  // With the system's clock and secure random source.
  explicit BillQueue(Preferences* prefs, QObject* parent = nullptr);
  BillQueue(Preferences* prefs, Clock* clock, SecureRandom* random, QObject* parent = nullptr);
  ~BillQueue() override;

  // Restores the queued bills from the device.
  QCoro::Task<> load();
  // Keeps a sale; completes once the bill is durably stored (throws QueueStoreError when it can't be).
  // The sale's keys keep their order in the device store and in every post.
  QCoro::Task<PendingBill> keep(OrderedJsonObject payload, QString scope, double total);
  QCoro::Task<PendingBill> keep(QJsonObject payload, QString scope, double total);
  // Posts one bill; a bill whose post is under way is not posted again: the caller gets that post's result.
  QCoro::Task<SendResult> send(Api* api, PendingBill bill);
  // One sending pass over the waiting bills of a scope; 0 at once while another pass runs.
  QCoro::Task<int> sendAll(Api* api, QString scope);
  // Starts a sending pass nobody waits for; its failures end with it.
  void sendInBackground(Api* api, const QString& scope);
  // Sets the bill back to waiting and posts it.
  QCoro::Task<SendResult> retry(Api* api, PendingBill bill);
  QCoro::Task<> drop(PendingBill bill);

  const QList<PendingBill>& bills() const { return bills_; }
  QList<PendingBill> forScope(const QString& scope) const;
  Q_INVOKABLE int waitingFor(const QString& scope) const;
  bool sending() const { return sending_; }
  int size() const { return int(bills_.size()); }

  // A pass every 45 seconds while the scope given by `scopeOf` (asked at every tick) has bills.
  void startAuto(Api* api, std::function<QString()> scopeOf);
  void stopAuto();
  bool autoRunning() const { return timer_ != nullptr; }

  // Every stored entry of the queue (unreadable ones first) as one JSON list.
  QByteArray storedText() const;

Q_SIGNALS:
  void changed();

private:

  // Stores the given rows, and the rows of bills whose stored form lags behind.
  QCoro::Task<bool> save(QList<PrefChange> changes);
  PrefChange rowOf(int index) const;
  PrefChange removalOf(int index) const;
  QCoro::Task<SendResult> post(Api* api, PendingBill bill);
  int indexOf(const QString& uid) const;
  void append(const PendingBill& bill, const QString& row);
  void replaceAll(QList<PendingBill> bills, QList<QString> rows);
  void removeAt(int index);

  Preferences* prefs_;
  Clock* clock_;
  SecureRandom* random_;
  std::unique_ptr<Clock> ownClock_;
  std::unique_ptr<SecureRandom> ownRandom_;

  QList<PendingBill> bills_;
  QList<QString> rows_;  // each bill's row key
  // Each bill's ordinal by uid, and the ordinals in queue order (growing), so a
  // bill is found without a scan.
  QHash<QString, qint64> ordinalOf_;
  std::vector<qint64> ordinals_;
  qint64 nextOrdinal_ = 0;
  // Stored entries that could not be read; left in the store as they are.
  QList<QByteArray> unreadable_;
  // Bills whose change is stored with the next save (a retry's reset).
  QSet<QString> lagging_;
  qint64 nextSeq_ = 0;
  bool sending_ = false;
  std::unique_ptr<PeriodicTimer> timer_;
  QHash<QString, std::shared_ptr<BillPost>> inFlight_;
  QSet<QString> keeping_;  // kept, not yet durable: passes leave them alone
};
