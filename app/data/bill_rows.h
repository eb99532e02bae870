#pragma once

#include "data/pending_bill.h"
#include "base/json_writer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The stored form of queued bills. Each bill is one preference of its own,
// "business.pending.v1." + a 12-digit sequence + "." + its uid, holding the
// bill's object {"uid", "made_at", "payload", "total", "scope", "status",
// "error"}; the sequence keeps the order kept. The version before kept the
// whole queue as one list under "business.pending.v1"; it is read once and
// moved to rows.
namespace bill_rows {

// The row key of a bill (or of a stored entry that is no readable bill: uid "x").
QString key(const QString& prefix, qint64 seq, const QString& uid);
// The sequence of a row key; none when the key is no row key.
std::optional<qint64> seqOf(const QString& prefix, const QString& key);

// A stored entry as a bill; none when it is not one. The sale keeps the key
// order it was stored with.
std::optional<PendingBill> read(const QByteArray& entry);
// The sale of a bill with its keys in the order it was kept.
OrderedJsonObject sale(const PendingBill& bill);
// The stored entry of a bill, keys in their fixed order.
QByteArray write(const PendingBill& bill);

// The entries of the list the version before stored, each as the text it was
// written with. A text that is no JSON list gives one entry: the text itself as
// a JSON string, so it stays on the device.
struct Legacy {
  QList<QByteArray> entries;
  bool list = false;
};
Legacy split(const QByteArray& text);

}  // namespace bill_rows
