/*
 * Keeps bills in memory and in the preferences store, one row per bill, until the server has taken
 * them. load() fills the queue from the store, keep() adds a bill and waits for its row to be
 * written, and sendAll() takes a scope's waiting bills through send() to post(), which removes a
 * sent bill and marks a refused one. Bills named in lagging_ have a changed row that the next
 * save() writes along with its own changes. Other calls can run during a wait, and the queue
 * itself can go, so self is checked and places are looked up again afterwards.
 */
#include "data/bill_queue.h"

#include "api/api.h"
#include "data/bill_rows.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/secure_random.h"
#include "base/json_writer.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <utility>

// One post of a bill under way; every sender of that bill waits for its result.
class BillPost : public QObject {
  Q_OBJECT
public:
  // Tells a late sender that the result is there and finished() has no need to be waited for.
  bool done = false;
  SendResult result;
Q_SIGNALS:
  void finished();
};

namespace {

const QLatin1String kWaiting("waiting");
const QLatin1String kRefused("refused");
// Pauses before a failed store write of a kept bill is tried again.
constexpr int kStorePauses[] = {250, 1000, 2000};

// Sorts an error answer into try later, sign in or final. 409 and 503 are busy, 503 with the code
// "refused" is final, and so is 422. For 401 the message is dropped.
SendResult outcomeOf(int status, const QString& message, const std::optional<QString>& code) {
  SendResult r;
  r.message = message;
  if (status == 401) {
    r.outcome = SendOutcome::signIn;
    r.message.reset();
  } else if (status == 408 || status == 409 || status == 429) {
    // Conflicts, time-outs and rate limits pass; the bill is tried again later.
    r.outcome = SendOutcome::busy;
  } else if (status >= 500) {
    r.outcome = code == QLatin1String("refused") ? SendOutcome::refused : SendOutcome::busy;
  } else {
    r.outcome = SendOutcome::refused;
  }
  return r;
}

// The post of a bill: its sale as kept, then "client_uid" and "made_at".
OrderedJsonObject bodyOf(const PendingBill& bill) {
  OrderedJsonObject body = bill_rows::sale(bill);
  // The uid is made once in keep(), so each repeated post of a bill carries the same one.
  body.add("client_uid", QJsonValue(bill.uid));
  body.add("made_at", QJsonValue(bill_queue::utcStamp(bill.madeAt)));
  return body;
}

// Runs a pass without waiting for it; its failures end with it.
QCoro::Task<> runPass(QPointer<BillQueue> queue, Api* api, QString scope) {
  // The queue may be gone before the pass starts. Nobody awaits this task, so an exception has no
  // caller to reach.
  if (!queue)
    co_return;
  try {
    co_await queue->sendAll(api, scope);
  } catch (...) {
  }
}

}  // namespace

BillQueue::BillQueue(Preferences* prefs, QObject* parent)
    : BillQueue(prefs, nullptr, nullptr, parent) {}

BillQueue::BillQueue(Preferences* prefs, Clock* clock, SecureRandom* random, QObject* parent)
    : QObject(parent), prefs_(prefs), clock_(clock), random_(random) {
  // A clock or random source passed in stays the caller's and must outlive the queue; the queue
  // owns only those it makes here.
  if (!clock_) {
    ownClock_ = std::make_unique<SystemClock>();
    clock_ = ownClock_.get();
  }
  if (!random_) {
    ownRandom_ = std::make_unique<SystemSecureRandom>();
    random_ = ownRandom_.get();
  }
}

BillQueue::~BillQueue() = default;

// Gives -1 for an unknown uid. With ordinals 3, 5, 9 a bill of ordinal 9 is at place 2; removals
// shift places but not ordinals, so a place must not be kept across a wait.
int BillQueue::indexOf(const QString& uid) const {
  const auto it = ordinalOf_.constFind(uid);
  if (it == ordinalOf_.constEnd())
    return -1;
  // Ordinals grow along the queue: the bill's place is found by halving.
  const auto at = std::lower_bound(ordinals_.begin(), ordinals_.end(), *it);
  return at != ordinals_.end() && *at == *it ? int(at - ordinals_.begin()) : -1;
}

// bills_, rows_ and ordinals_ share one index and ordinalOf_ leads into them, so all four change
// together.
void BillQueue::append(const PendingBill& bill, const QString& row) {
  bills_.append(bill);
  rows_.append(row);
  ordinals_.push_back(nextOrdinal_);
  ordinalOf_.insert(bill.uid, nextOrdinal_++);
}

// The uids must be unique, which load() sees to. nextOrdinal_ runs on rather than starting over,
// so ordinals keep growing.
void BillQueue::replaceAll(QList<PendingBill> bills, QList<QString> rows) {
  bills_ = std::move(bills);
  rows_ = std::move(rows);
  ordinals_.clear();
  ordinalOf_.clear();
  ordinals_.reserve(size_t(bills_.size()));
  ordinalOf_.reserve(bills_.size());
  for (const PendingBill& b : std::as_const(bills_)) {
    ordinals_.push_back(nextOrdinal_);
    ordinalOf_.insert(b.uid, nextOrdinal_++);
  }
}

QList<PendingBill> BillQueue::forScope(const QString& scope) const {
  QList<PendingBill> out;
  for (const auto& b : bills_)
    if (b.scope == scope)
      out.append(b);
  return out;
}

// Counts every bill of the scope, refused ones included.
int BillQueue::waitingFor(const QString& scope) const {
  int n = 0;
  for (const auto& b : bills_)
    n += b.scope == scope ? 1 : 0;
  return n;
}

QCoro::Task<> BillQueue::load() {
  QPointer<BillQueue> self(this);
  QList<PendingBill> bills;
  QList<QString> rows;
  QList<QByteArray> unreadable;
  QSet<QString> uids;
  bool readable = false;
  qint64 lastSeq = -1;

  // What the version before stored moves to rows first; its entries are older.
  const std::optional<QByteArray> legacy = prefs_->utf8(kKey);
  QList<PrefChange> moves;
  if (legacy) {
    const bill_rows::Legacy old = bill_rows::split(*legacy);
    readable = old.list;
    for (int i = 0; i < old.entries.size(); ++i) {
      const QByteArray& entry = old.entries[i];
      const auto bill = bill_rows::read(entry);
      // The same key for the same entry, so a move that is repeated stores nothing twice.
      const QString key = bill_rows::key(kRowPrefix, i, bill ? bill->uid : QStringLiteral("x"));
      // Unreadable entries are moved too, so their text is not lost with the old list.
      moves.append({key, entry});
      lastSeq = i;
      // The first entry with a uid wins; a later one keeps its row but is not listed.
      if (bill && !uids.contains(bill->uid)) {
        uids.insert(bill->uid);
        bills.append(*bill);
        rows.append(key);
      } else if (!bill) {
        unreadable.append(entry);
      }
    }
  }
  // A move that failed earlier may have left some of these rows behind. Without this set, an
  // unreadable entry would then be collected twice.
  const QSet<QString> moved = [&] {
    QSet<QString> keys;
    for (const PrefChange& m : moves)
      keys.insert(m.key);
    return keys;
  }();
  for (const auto& [key, entry] : prefs_->utf8WithPrefix(kRowPrefix)) {
    const auto seq = bill_rows::seqOf(kRowPrefix, key);
    if (!seq || moved.contains(key))
      continue;
    readable = true;
    lastSeq = std::max(lastSeq, *seq);
    const auto bill = bill_rows::read(entry);
    if (bill && !uids.contains(bill->uid)) {
      uids.insert(bill->uid);
      bills.append(*bill);
      rows.append(key);
    } else if (!bill) {
      unreadable.append(entry);
    }
  }
  // With rows up to 4 the next is 5, with none it is 0. The number is never lowered, since bills
  // kept in this run may already use higher ones.
  nextSeq_ = std::max(nextSeq_, lastSeq + 1);
  // A stored value that is no readable list and no rows leave the queue as it was.
  if (readable || legacy) {
    if (readable) {
      replaceAll(std::move(bills), std::move(rows));
    }
    unreadable_ = std::move(unreadable);
  }
  if (legacy) {
    // The old list's removal goes in the same change list as the rows that replace it.
    moves.append({kKey, std::nullopt});
    co_await prefs_->apply(std::move(moves));  // a failed move is tried again at the next start
    if (!self)
      co_return;
  }
  Q_EMIT changed();
}

PrefChange BillQueue::rowOf(int index) const {
  return {rows_[index], bill_rows::write(bills_[index])};
}

PrefChange BillQueue::removalOf(int index) const {
  return {rows_[index], std::nullopt};
}

// The uid is needed for both lookups, so the bill itself goes after them. Clearing the lagging
// mark keeps a later save from looking for a bill that left.
void BillQueue::removeAt(int index) {
  lagging_.remove(bills_[index].uid);
  ordinalOf_.remove(bills_[index].uid);
  ordinals_.erase(ordinals_.begin() + index);
  bills_.removeAt(index);
  rows_.removeAt(index);
}

// The whole queue as one list, with unreadable entries first and exactly as they were stored.
QByteArray BillQueue::storedText() const {
  OrderedJsonArray list;
  for (const auto& raw : unreadable_)
    list.appendRaw(raw);
  for (const PendingBill& b : bills_)
    list.appendRaw(bill_rows::write(b));
  return list.toJson();
}

QCoro::Task<bool> BillQueue::save(QList<PrefChange> changes) {
  // Taken out before the write, so a bill marked during the wait stays for the next save. If the
  // write fails, the taken ones are put back.
  const QSet<QString> lagging = std::exchange(lagging_, {});
  for (const QString& uid : lagging)
    if (const int i = indexOf(uid); i >= 0)
      changes.append(rowOf(i));
  QPointer<BillQueue> self(this);
  bool ok = false;
  // A single change is written directly; several, or none, go through apply().
  if (changes.size() == 1) {
    PrefChange& c = changes.first();
    ok = c.text ? co_await prefs_->setUtf8(c.key, *c.text) : co_await prefs_->remove(c.key);
  } else {
    ok = co_await prefs_->apply(std::move(changes));
  }
  if (self && !ok)
    lagging_.unite(lagging);
  co_return ok;
}

QCoro::Task<PendingBill> BillQueue::keep(QJsonObject payload, QString scope, double total) {
  // The text comes from an object, so fromJson() has a value here. Its keys are in QJsonObject's
  // sorted order.
  return keep(*OrderedJsonObject::fromJson(QJsonDocument(payload).toJson(QJsonDocument::Compact)), std::move(scope), total);
}

QCoro::Task<PendingBill> BillQueue::keep(OrderedJsonObject payload, QString scope, double total) {
  // A total that is not finite has no JSON form: such a bill could never be stored or read back.
  if (!std::isfinite(total))
    throw QueueStoreError();
  PendingBill bill;
  // Bills are found by uid, so a uid already in the queue is drawn again.
  do {
    bill.uid = bill_queue::newBillUid(*random_);
  } while (indexOf(bill.uid) >= 0);
  bill.madeAt = clock_->now().toLocalTime();
  bill.payloadJson = payload.toJson();
  bill.payload = payload.toObject();
  bill.total = total;
  bill.scope = scope;
  bill.status = QString(kWaiting);
  // The number is used up before the first wait, so two keeps running together get different rows.
  const QString row = bill_rows::key(kRowPrefix, nextSeq_++, bill.uid);
  append(bill, row);
  // sendAll() passes over the bill until its write is settled; otherwise a sale could be posted
  // and then reported as not kept.
  keeping_.insert(bill.uid);
  QList<PrefChange> stored;
  stored.append(PrefChange{row, bill_rows::write(bill)});

  QPointer<BillQueue> self(this);
  // With the three pauses this makes at most four attempts, spread over 3.25 seconds plus the
  // writes themselves.
  bool durable = co_await save(stored);
  // A failed write is tried again for a while before the sale is given up.
  for (int pause : kStorePauses) {
    if (!self || durable)
      break;
    co_await clock_->sleep(pause);
    if (!self)
      break;
    durable = co_await save(stored);
  }
  if (!self)
    co_return bill;
  keeping_.remove(bill.uid);
  if (!durable) {
    // Looked up anew, as other bills may have left during the waits.
    if (const int i = indexOf(bill.uid); i >= 0)
      removeAt(i);
    Q_EMIT changed();
    // The task starts without being awaited. It is there in case a write reached the store
    // although it was reported as failed, which would bring the sale back at the next load.
    auto retract = prefs_->remove(row);  // not awaited: the store is failing
    Q_UNUSED(retract);
    throw QueueStoreError();
  }
  Q_EMIT changed();
  co_return bill;
}

QCoro::Task<SendResult> BillQueue::send(Api* api, PendingBill bill) {
  // A bill being posted is not posted again: the second caller waits and gets the same result. The
  // shared pointer keeps the record alive after post() takes it off the map.
  if (const auto under = inFlight_.value(bill.uid)) {
    if (!under->done)
      co_await qCoro(under.get(), &BillPost::finished);
    co_return under->result;
  }
  co_return co_await post(api, bill);
}

QCoro::Task<SendResult> BillQueue::post(Api* api, PendingBill bill) {
  const QString uid = bill.uid;
  auto record = std::make_shared<BillPost>();
  // Entered before the first wait, so another sender of this bill finds it.
  inFlight_.insert(uid, record);
  QPointer<BillQueue> self(this);

  // If both flags stay false, the post ended in some other exception and counts as offline.
  bool answered = false;
  bool apiError = false;
  int status = 0;
  QString message;
  std::optional<QString> code;
  QJsonObject answer;
  try {
    answer = co_await api->postJson(QString::fromUtf8("/api/v1/store/sale"), bodyOf(bill));
    answered = true;
  } catch (const ApiException& e) {
    apiError = true;
    status = e.status;
    message = e.message;
    code = e.code;
  } catch (...) {
  }

  SendResult result;
  if (answered) {
    result.outcome = SendOutcome::sent;
    // An answer without a bill object still means sent; only result.bill stays empty.
    const QJsonValue billObject = answer.value(QLatin1String("bill"));
    if (billObject.isObject())
      result.bill = billObject.toObject();
  } else if (apiError) {
    result = outcomeOf(status, message, code);
  } else {
    result.outcome = SendOutcome::offline;
  }

  // Busy, offline and sign-in leave the bill as it is, ready for another pass.
  if (self && (result.outcome == SendOutcome::sent || result.outcome == SendOutcome::refused)) {
    QList<PrefChange> changes;
    if (const int i = indexOf(uid); i >= 0) {
      if (result.outcome == SendOutcome::sent) {
        // Must come before removeAt(), which drops the row's key.
        changes.append(removalOf(i));
        removeAt(i);
      } else {
        bills_[i].status = QString(kRefused);
        bills_[i].error = result.message;
        // The row is in this save's changes already; a leftover mark would write it twice.
        lagging_.remove(uid);
        changes.append(rowOf(i));
      }
    }
    if (!changes.isEmpty() || !lagging_.isEmpty())
      co_await save(std::move(changes));
    if (self)
      Q_EMIT changed();
  }

  // The result is set before done, and the record leaves the map before finished() wakes the
  // waiters, so one that sends again starts a new post.
  record->result = result;
  record->done = true;
  if (self)
    inFlight_.remove(uid);
  Q_EMIT record->finished();
  co_return result;
}

QCoro::Task<int> BillQueue::sendAll(Api* api, QString scope) {
  // One pass at a time: a second call returns 0 at once.
  if (sending_)
    co_return 0;
  sending_ = true;
  Q_EMIT changed();
  QPointer<BillQueue> self(this);
  // The uids are copied because posting removes bills from the list. Bills kept during the pass
  // are left for the next one.
  QStringList uids;
  for (const auto& b : bills_)
    if (b.scope == scope)
      uids.append(b.uid);

  int sent = 0;
  std::exception_ptr failure;
  try {
    for (const QString& uid : uids) {
      if (!self)
        break;
      // A bill that left the queue, was refused meanwhile or is still being kept is skipped.
      const int i = indexOf(uid);
      if (i < 0 || bills_[i].status != kWaiting || keeping_.contains(uid))
        continue;
      // Busy and refused go on to the next bill. With sent, busy, sent, offline the pass returns 2
      // and tries no fifth bill.
      const SendResult r = co_await send(api, bills_[i]);
      if (r.outcome == SendOutcome::sent)
        ++sent;
      else if (r.outcome == SendOutcome::offline || r.outcome == SendOutcome::signIn)
        break;  // the connection or the session is gone; the rest would fail too
    }
  } catch (...) {
    // Held back until sending_ is cleared; otherwise every later pass would return 0.
    failure = std::current_exception();
  }
  if (self) {
    sending_ = false;
    Q_EMIT changed();
  }
  if (failure)
    std::rethrow_exception(failure);
  co_return sent;
}

// If the bill is being posted already, this joins that post and gets its result.
QCoro::Task<SendResult> BillQueue::retry(Api* api, PendingBill bill) {
  // The reset status is stored by the next save (after the send, a keep or a drop).
  if (const int i = indexOf(bill.uid); i >= 0) {
    bills_[i].status = QString(kWaiting);
    bills_[i].error.reset();
    lagging_.insert(bill.uid);
    Q_EMIT changed();
  }
  bill.status = QString(kWaiting);
  bill.error.reset();
  co_return co_await send(api, bill);
}

// A post under way is not stopped; it finds the bill gone and leaves the queue's bills alone.
QCoro::Task<> BillQueue::drop(PendingBill bill) {
  QList<PrefChange> changes;
  if (const int i = indexOf(bill.uid); i >= 0) {
    changes.append(removalOf(i));
    removeAt(i);
  }
  QPointer<BillQueue> self(this);
  if (!changes.isEmpty() || !lagging_.isEmpty())
    co_await save(std::move(changes));
  if (self)
    Q_EMIT changed();
}

void BillQueue::startAuto(Api* api, std::function<QString()> scopeOf) {
  // The old timer ends before the new one starts, so two never run together.
  timer_.reset();
  // The scope is asked for at each tick, so a change of user is followed. A tick during a running
  // pass does nothing, as sendAll() returns at once.
  timer_ = clock_->every(kAutoIntervalMs, [this, api, scopeOf = std::move(scopeOf)] {
    if (waitingFor(scopeOf()) > 0)
      auto pass = runPass(this, api, scopeOf());  // runs on by itself
  });
}

// Ends the ticks only; a pass already started runs to its end.
void BillQueue::stopAuto() { timer_.reset(); }

#include "bill_queue.moc"
