/*
 * Turns a queued bill into the text stored in its row and back again, and builds and parses the
 * row's key. read() gives no bill as soon as a field has the wrong form, so a bill it returns has
 * all the required ones. It also saves the payload's raw text, which sale() prefers and write()
 * puts back, so key order survives a round trip. split() cuts the older single list into entries
 * of the same form for read(). The functions share no state.
 */
#include "data/bill_rows.h"

#include "base/json_scan.h"
#include "base/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace bill_rows {

namespace {

// A stored text field: text, or the fallback when missing or null; none for any other type.
std::optional<QString> textOr(const QJsonObject& o, QLatin1String key, const QString& fallback) {
  const QJsonValue v = o.value(key);
  if (v.isUndefined() || v.isNull())
    return fallback;
  if (v.isString())
    return v.toString();
  return std::nullopt;
}

// Sets where seqOf() looks for the dot; with another width, rows already stored would no longer be
// recognised.
constexpr int kSeqDigits = 12;

}  // namespace

QString key(const QString& prefix, qint64 seq, const QString& uid) {
  // Zero padding makes text order match number order: 42 becomes "000000000042.". The uid is
  // joined after arg(), so a percent sign in it is never taken as a placeholder.
  return prefix + QStringLiteral("%1.").arg(seq, kSeqDigits, 10, QLatin1Char('0')) + uid;
}

std::optional<qint64> seqOf(const QString& prefix, const QString& key) {
  // The size is tested before at(), which must not be asked for a position past the end.
  if (!key.startsWith(prefix) || key.size() <= prefix.size() + kSeqDigits || key.at(prefix.size() + kSeqDigits) != u'.')
    return std::nullopt;
  bool ok = false;
  const qint64 seq = QStringView(key).mid(prefix.size(), kSeqDigits).toLongLong(&ok);
  return ok ? std::optional<qint64>(seq) : std::nullopt;
}

std::optional<PendingBill> read(const QByteArray& entry) {
  const QJsonDocument doc = QJsonDocument::fromJson(entry);
  // A member named twice would be posted as one sale and shown as another: unreadable.
  if (!doc.isObject() || json_scan::hasRepeatedKey(entry))
    return std::nullopt;
  const QJsonObject o = doc.object();
  const QJsonValue uid = o.value(QLatin1String("uid"));
  const QJsonValue madeAt = o.value(QLatin1String("made_at"));
  const QJsonValue payload = o.value(QLatin1String("payload"));
  const QJsonValue total = o.value(QLatin1String("total"));
  if (!uid.isString() || !madeAt.isString() || !payload.isObject() || !total.isDouble())
    return std::nullopt;
  PendingBill bill;
  bill.uid = uid.toString();
  bill.madeAt = bill_queue::parseStamp(madeAt.toString());
  // A stamp that can't be parsed makes the whole entry unreadable.
  if (!bill.madeAt.isValid())
    return std::nullopt;
  bill.payload = payload.toObject();
  bill.total = total.toDouble();
  const auto scope = textOr(o, QLatin1String("scope"), QString());
  const auto status = textOr(o, QLatin1String("status"), QStringLiteral("waiting"));
  const QJsonValue error = o.value(QLatin1String("error"));
  if (!scope || !status || !(error.isUndefined() || error.isNull() || error.isString()))
    return std::nullopt;
  bill.scope = *scope;
  bill.status = *status;
  if (error.isString())
    bill.error = error.toString();
  // QJsonObject sorts its keys, so the payload is also cut from the raw text. If that fails,
  // payloadJson stays empty and sale() uses the parsed payload.
  if (const auto text = json_scan::member(entry, QByteArray("\"payload\"")); text && text->startsWith('{'))
    bill.payloadJson = *text;
  return bill;
}

OrderedJsonObject sale(const PendingBill& bill) {
  if (!bill.payloadJson.isEmpty())
    if (auto o = OrderedJsonObject::fromJson(bill.payloadJson))
      return *o;
  return *OrderedJsonObject::fromJson(QJsonDocument(bill.payload).toJson(QJsonDocument::Compact));
}

QByteArray write(const PendingBill& b) {
  OrderedJsonObject o;
  o.add("uid", QJsonValue(b.uid));
  o.add("made_at", QJsonValue(bill_queue::localStamp(b.madeAt)));
  o.add("payload", sale(b));
  o.add("total", QJsonValue(b.total));
  o.add("scope", QJsonValue(b.scope));
  o.add("status", QJsonValue(b.status));
  // With no error a null is written, which read() takes as unset.
  o.add("error", b.error ? QJsonValue(*b.error) : QJsonValue(QJsonValue::Null));
  return o.toJson();
}

Legacy split(const QByteArray& text) {
  Legacy out;
  const QJsonDocument doc = QJsonDocument::fromJson(text);
  if (!doc.isArray()) {
    QByteArray entry;
    json_writer::appendString(entry, QString::fromUtf8(text));
    out.entries.append(entry);
    return out;
  }
  out.list = true;
  const QJsonArray list = doc.array();
  const auto parts = json_scan::split(text, '[');
  // The raw pieces are used only when their count matches the parsed list; otherwise entries are
  // written anew from the parsed values.
  const bool aligned = parts && parts->size() == list.size();
  for (int i = 0; i < list.size(); ++i)
    out.entries.append(aligned ? parts->at(i) : json_writer::value(list.at(i)));
  return out;
}

}  // namespace bill_rows
