#include "data/bill_queue.h"

#include "api/api.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/secure_random.h"
#include "utils/json_writer.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

// One post of a bill under way; every sender of that bill waits for its result.
class BillPost : public QObject {
  Q_OBJECT
public:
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

// The elements of a JSON list (open '[') or the members of an object (open '{') as
// the texts they were written with; none when the text is not such a container.
// Only called on text QJsonDocument has already accepted.
std::optional<QList<QByteArray>> splitTop(const QByteArray& text, char open) {
  QList<QByteArray> parts;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto space = [&] {
    while (i < n && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
      ++i;
  };
  space();
  if (i >= n || text[i] != open)
    return std::nullopt;
  ++i;
  int depth = 0;
  bool inString = false;
  qsizetype start = i;
  for (; i < n; ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) {
        const QByteArray last = text.mid(start, i - start).trimmed();
        if (!last.isEmpty() || !parts.isEmpty())
          parts.append(last);
        return parts;
      }
      --depth;
    } else if (c == ',' && depth == 0) {
      parts.append(text.mid(start, i - start).trimmed());
      start = i + 1;
    }
  }
  return std::nullopt;
}

// The text of an object member's value, as written; none when the object lacks the key.
std::optional<QByteArray> memberText(const QByteArray& objectText, const QByteArray& quotedKey) {
  const auto members = splitTop(objectText, '{');
  if (!members)
    return std::nullopt;
  for (const QByteArray& m : *members) {
    if (!m.startsWith(quotedKey))
      continue;
    const QByteArray rest = m.mid(quotedKey.size()).trimmed();
    if (rest.startsWith(':'))
      return rest.mid(1).trimmed();
  }
  return std::nullopt;
}

// The sale of a bill with its keys in the order it was kept.
OrderedJsonObject orderedPayload(const PendingBill& bill) {
  if (!bill.payloadJson.isEmpty())
    if (auto o = OrderedJsonObject::fromJson(bill.payloadJson))
      return *o;
  return *OrderedJsonObject::fromJson(QJsonDocument(bill.payload).toJson(QJsonDocument::Compact));
}

// A stored text field: text, or the fallback when missing or null; none for any other type.
std::optional<QString> textOr(const QJsonObject& o, QLatin1String key, const QString& fallback) {
  const QJsonValue v = o.value(key);
  if (v.isUndefined() || v.isNull())
    return fallback;
  if (v.isString())
    return v.toString();
  return std::nullopt;
}

std::optional<PendingBill> readBill(const QJsonValue& value) {
  if (!value.isObject())
    return std::nullopt;
  const QJsonObject o = value.toObject();
  const QJsonValue uid = o.value(QLatin1String("uid"));
  const QJsonValue madeAt = o.value(QLatin1String("made_at"));
  const QJsonValue payload = o.value(QLatin1String("payload"));
  const QJsonValue total = o.value(QLatin1String("total"));
  if (!uid.isString() || !madeAt.isString() || !payload.isObject() || !total.isDouble())
    return std::nullopt;
  PendingBill bill;
  bill.uid = uid.toString();
  bill.madeAt = bill_queue::parseStamp(madeAt.toString());
  if (!bill.madeAt.isValid())
    return std::nullopt;
  bill.payload = payload.toObject();
  bill.total = total.toDouble();
  const auto scope = textOr(o, QLatin1String("scope"), QString());
  const auto status = textOr(o, QLatin1String("status"), QString(kWaiting));
  const QJsonValue error = o.value(QLatin1String("error"));
  if (!scope || !status || !(error.isUndefined() || error.isNull() || error.isString()))
    return std::nullopt;
  bill.scope = *scope;
  bill.status = *status;
  if (error.isString())
    bill.error = error.toString();
  return bill;
}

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
  OrderedJsonObject body = orderedPayload(bill);
  body.add("client_uid", QJsonValue(bill.uid));
  body.add("made_at", QJsonValue(bill_queue::utcStamp(bill.madeAt)));
  return body;
}

// Runs a pass without waiting for it; its failures end with it.
QCoro::Task<> runPass(QPointer<BillQueue> queue, Api* api, QString scope) {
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

int BillQueue::indexOf(const QString& uid) const {
  for (int i = 0; i < bills_.size(); ++i)
    if (bills_[i].uid == uid)
      return i;
  return -1;
}

QList<PendingBill> BillQueue::forScope(const QString& scope) const {
  QList<PendingBill> out;
  for (const auto& b : bills_)
    if (b.scope == scope)
      out.append(b);
  return out;
}

int BillQueue::waitingFor(const QString& scope) const {
  int n = 0;
  for (const auto& b : bills_)
    n += b.scope == scope ? 1 : 0;
  return n;
}

QCoro::Task<> BillQueue::load() {
  const QVariant stored = prefs_->value(kKey);
  if (stored.isValid()) {
    const QByteArray text = stored.toString().toUtf8();
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    const auto parts = doc.isArray() ? splitTop(text, '[') : std::nullopt;
    if (doc.isArray()) {
      const QJsonArray list = doc.array();
      const bool aligned = parts && parts->size() == list.size();
      QList<PendingBill> bills;
      QList<QByteArray> texts;
      unreadable_.clear();
      for (int i = 0; i < list.size(); ++i) {
        const QByteArray raw = aligned ? parts->at(i) : json_writer::value(list.at(i));
        if (auto bill = readBill(list.at(i))) {
          // The sale keeps the key order it was stored with.
          if (const auto payload = memberText(raw, QByteArray("\"payload\"")); payload && payload->startsWith('{'))
            bill->payloadJson = *payload;
          bills.append(*bill);
          texts.append(raw);
        } else {
          unreadable_.append(raw);
        }
      }
      bills_ = std::move(bills);
      texts_ = std::move(texts);
    } else {
      // Not a list: the queue stays as it is, and the text is kept as one unreadable
      // entry so the next save does not erase whatever bills it may hold.
      QByteArray entry;
      json_writer::appendString(entry, QString::fromUtf8(text));
      unreadable_.clear();
      unreadable_.append(entry);
    }
  }
  Q_EMIT changed();
  co_return;
}

QByteArray BillQueue::entryText(int index) const {
  QByteArray& text = texts_[index];
  if (text.isEmpty()) {
    const PendingBill& b = bills_[index];
    OrderedJsonObject o;
    o.add("uid", QJsonValue(b.uid));
    o.add("made_at", QJsonValue(bill_queue::localStamp(b.madeAt)));
    o.add("payload", orderedPayload(b));
    o.add("total", QJsonValue(b.total));
    o.add("scope", QJsonValue(b.scope));
    o.add("status", QJsonValue(b.status));
    o.add("error", b.error ? QJsonValue(*b.error) : QJsonValue(QJsonValue::Null));
    text = o.toJson();
  }
  return text;
}

QByteArray BillQueue::storedText() const {
  OrderedJsonArray list;
  for (const auto& raw : unreadable_)
    list.appendRaw(raw);
  for (int i = 0; i < bills_.size(); ++i)
    list.appendRaw(entryText(i));
  return list.toJson();
}

QByteArray BillQueue::padded(QByteArray text) {
  // SQLite rewrites a value whose size is unchanged in place, page by page, and skips
  // the pages that did not change; a value of another size is written anew. Trailing
  // spaces (still the same JSON) keep the size in steps, so a keep, which appends at
  // the end, writes a few pages rather than the whole queue.
  if (text.size() > kPadStep)
    text.append(QByteArray(kPadStep - text.size() % kPadStep, ' '));
  return text;
}

QCoro::Task<bool> BillQueue::save() {
  const quint64 seq = ++saveSeq_;
  const QString text = QString::fromUtf8(padded(storedText()));
  QPointer<BillQueue> self(this);
  const bool ok = co_await prefs_->set(kKey, text);
  if (self && ok && seq > durableSeq_)
    durableSeq_ = seq;
  co_return ok;
}

QCoro::Task<PendingBill> BillQueue::keep(QJsonObject payload, QString scope, double total) {
  return keep(*OrderedJsonObject::fromJson(QJsonDocument(payload).toJson(QJsonDocument::Compact)), std::move(scope), total);
}

QCoro::Task<PendingBill> BillQueue::keep(OrderedJsonObject payload, QString scope, double total) {
  // A total that is not finite has no JSON form: such a bill could never be stored or read back.
  if (!std::isfinite(total))
    throw QueueStoreError();
  PendingBill bill;
  do {
    bill.uid = bill_queue::newBillUid(*random_);
  } while (indexOf(bill.uid) >= 0);
  bill.madeAt = clock_->now().toLocalTime();
  bill.payloadJson = payload.toJson();
  bill.payload = payload.toObject();
  bill.total = total;
  bill.scope = scope;
  bill.status = QString(kWaiting);
  bills_.append(bill);
  texts_.append(QByteArray());
  keeping_.insert(bill.uid);

  // The first save whose snapshot holds the bill; any later durable save holds it too.
  const quint64 first = saveSeq_ + 1;
  QPointer<BillQueue> self(this);
  co_await save();
  // A failed write is tried again for a while before the sale is given up.
  for (int pause : kStorePauses) {
    if (!self || durableSeq_ >= first)
      break;
    co_await clock_->sleep(pause);
    if (!self || durableSeq_ >= first)
      break;
    co_await save();
  }
  if (!self)
    co_return bill;
  keeping_.remove(bill.uid);
  if (durableSeq_ < first) {
    if (const int i = indexOf(bill.uid); i >= 0) {
      bills_.removeAt(i);
      texts_.removeAt(i);
    }
    Q_EMIT changed();
    auto retract = save();  // not awaited: the store is failing; the next save writes the queue whole
    Q_UNUSED(retract);
    throw QueueStoreError();
  }
  Q_EMIT changed();
  co_return bill;
}

QCoro::Task<SendResult> BillQueue::send(Api* api, PendingBill bill) {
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
  inFlight_.insert(uid, record);
  QPointer<BillQueue> self(this);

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
    const QJsonValue billObject = answer.value(QLatin1String("bill"));
    if (billObject.isObject())
      result.bill = billObject.toObject();
  } else if (apiError) {
    result = outcomeOf(status, message, code);
  } else {
    result.outcome = SendOutcome::offline;
  }

  if (self && (result.outcome == SendOutcome::sent || result.outcome == SendOutcome::refused)) {
    if (const int i = indexOf(uid); i >= 0) {
      if (result.outcome == SendOutcome::sent) {
        bills_.removeAt(i);
        texts_.removeAt(i);
      } else {
        bills_[i].status = QString(kRefused);
        bills_[i].error = result.message;
        texts_[i].clear();
      }
    }
    co_await save();
    if (self)
      Q_EMIT changed();
  }

  record->result = result;
  record->done = true;
  if (self)
    inFlight_.remove(uid);
  Q_EMIT record->finished();
  co_return result;
}

QCoro::Task<int> BillQueue::sendAll(Api* api, QString scope) {
  if (sending_)
    co_return 0;
  sending_ = true;
  Q_EMIT changed();
  QPointer<BillQueue> self(this);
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
      const SendResult r = co_await send(api, bills_[i]);
      if (r.outcome == SendOutcome::sent)
        ++sent;
      else if (r.outcome == SendOutcome::offline || r.outcome == SendOutcome::signIn)
        break;  // the connection or the session is gone; the rest would fail too
    }
  } catch (...) {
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

QCoro::Task<SendResult> BillQueue::retry(Api* api, PendingBill bill) {
  // The reset status is stored by the next save (after the send, a keep or a drop).
  if (const int i = indexOf(bill.uid); i >= 0) {
    bills_[i].status = QString(kWaiting);
    bills_[i].error.reset();
    texts_[i].clear();
    Q_EMIT changed();
  }
  bill.status = QString(kWaiting);
  bill.error.reset();
  co_return co_await send(api, bill);
}

QCoro::Task<> BillQueue::drop(PendingBill bill) {
  if (const int i = indexOf(bill.uid); i >= 0) {
    bills_.removeAt(i);
    texts_.removeAt(i);
  }
  QPointer<BillQueue> self(this);
  co_await save();
  if (self)
    Q_EMIT changed();
}

void BillQueue::startAuto(Api* api, std::function<QString()> scopeOf) {
  timer_.reset();
  timer_ = clock_->every(kAutoIntervalMs, [this, api, scopeOf = std::move(scopeOf)] {
    if (waitingFor(scopeOf()) > 0)
      auto pass = runPass(this, api, scopeOf());  // runs on by itself
  });
}

void BillQueue::stopAuto() { timer_.reset(); }

#include "bill_queue.moc"
