// Messages held until an owner approves them, per store, from fixtures/held.json.
// Approving a message marked "undeliverable" answers status "failed" and keeps it.
#include "test_backend.h"

#include <QJsonArray>
#include <QSet>
#include <QVariant>

#include <cmath>

namespace {

// Lists held messages and lets an owner approve, reject or delete them, one at a time or in bulk.
// Messages live in the "held" state as one array per store slug. The handlers take a copy of the
// caller's array, change it and put it back whole through storeMessages, so a change that is not
// stored is lost. A message that has been dealt with is simply gone from the array; no record of
// it is kept.
const QString kHeld = QStringLiteral("held");

QString key(const char* k) { return QString::fromLatin1(k); }

// Gives the id only if the value is a whole number of at least 1. Text such as "5" gives no value.
std::optional<qint64> wholeId(const QJsonValue& v) {
  if (!v.isDouble())
    return std::nullopt;
  // Ids past 2^53 are told apart by their exact digits, as a real backend does.
  const QVariant exact = v.toVariant();
  // An integer is read directly, without passing through a double: 9007199254740993 would become
  // 9007199254740992 there and match the wrong message.
  if (exact.typeId() == QMetaType::LongLong)
    return exact.toLongLong() >= 1 ? std::optional<qint64>(exact.toLongLong()) : std::nullopt;
  const double d = v.toDouble();
  // The finite check comes first, and a fraction such as 2.5 differs from its floor and is
  // refused.
  if (!std::isfinite(d) || d != std::floor(d) || d < 1)
    return std::nullopt;
  return static_cast<qint64>(d);
}

QJsonArray messagesOf(TestBackend& backend, const Caller& who) {
  return backend.data(kHeld).value(key("messages")).toObject().value(who.storeSlug()).toArray();
}

// The JSON values are copies, so the list goes into the store map and the map back into the state.
void storeMessages(TestBackend& backend, const Caller& who, const QJsonArray& list) {
  QJsonObject& state = backend.data(kHeld);
  QJsonObject all = state.value(key("messages")).toObject();
  all.insert(who.storeSlug(), list);
  state.insert(key("messages"), all);
}

// What the app sees of a message (without the fixture's own markers).
QJsonObject shown(QJsonObject message) {
  message.remove(key("undeliverable"));
  return message;
}

BackendReply bulk(TestBackend& backend, const BackendRequest& r, const Caller& who) {
  const auto body = r.json();
  if (!body)
    return BackendReply::error(400, QStringLiteral("The body must be a JSON object."));
  const QString action = body->value(key("action")).toString();
  // Both actions have the same effect here: the chosen messages are dropped.
  if (action != QLatin1String("reject") && action != QLatin1String("delete"))
    return BackendReply::error(400, QStringLiteral("action must be reject or delete."));
  // Only a real JSON true counts; 1 or "true" falls through to the ids list.
  const bool all = body->value(key("all")) == QJsonValue(true);
  QSet<qint64> ids;
  if (!all) {
    const QJsonValue list = body->value(key("ids"));
    if (!list.isArray() || list.toArray().isEmpty())
      return BackendReply::error(400, QStringLiteral("Give \"all\": true or a list of ids."));
    for (const QJsonValue& v : list.toArray()) {
      const auto id = wholeId(v);
      if (!id)
        return BackendReply::error(400, QStringLiteral("ids must be whole numbers."));
      // A set, so an id given twice counts once.
      ids.insert(*id);
    }
  }
  QJsonArray kept;
  int count = 0;
  for (const QJsonValue& v : messagesOf(backend, who)) {
    const auto id = wholeId(v.toObject().value(key("id")));
    // Ids that match nothing are ignored, so "count" is the number of messages removed, not of ids
    // sent. A message without a usable id goes only with "all".
    if (all || (id && ids.contains(*id)))
      ++count;
    else
      kept.append(v);
  }
  storeMessages(backend, who, kept);
  return BackendReply::json(QJsonObject{{key("count"), count}});
}

BackendReply act(TestBackend& backend, const BackendRequest& r, const Caller& who) {
  bool ok = false;
  const qint64 id = r.args.value(0).toLongLong(&ok);
  QJsonArray list = messagesOf(backend, who);
  qsizetype index = -1;
  // If the path is not a number the loop never runs, and the index stays -1 for the 404 below.
  for (qsizetype i = 0; ok && i < list.size(); ++i)
    if (wholeId(list.at(i).toObject().value(key("id"))) == id)
      index = i;
  if (index < 0)
    return BackendReply::error(404, QStringLiteral("No such message."));
  // Read after the lookup, so an unknown id answers 404 even with a bad body.
  const auto body = r.json();
  const QString action = body ? body->value(key("action")).toString() : QString();
  if (action != QLatin1String("approve") && action != QLatin1String("reject"))
    return BackendReply::error(400, QStringLiteral("action must be approve or reject."));
  const QJsonObject message = list.at(index).toObject();
  QString status = QStringLiteral("rejected");
  if (action == QLatin1String("approve"))
    status = message.value(key("undeliverable")) == QJsonValue(true) ? QStringLiteral("failed") : QStringLiteral("sent");
  // A failed send leaves the list untouched, so the owner can still reject the message or try
  // again.
  if (status != QLatin1String("failed")) {
    list.removeAt(index);
    storeMessages(backend, who, list);
  }
  return BackendReply::json(QJsonObject{{key("status"), status}, {key("id"), id}});
}

}  // namespace

void registerHeldRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/held"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("owner"), [&](const Caller& who) {
      QJsonArray out;
      for (const QJsonValue& v : messagesOf(backend, who))
        out.append(shown(v.toObject()));
      return BackendReply::json(QJsonObject{{key("messages"), out}});
    });
  });
  // The fixed path needs its own handler: in act, "bulk" would not parse as an id and would answer
  // 404.
  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/held/bulk"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("owner"), [&](const Caller& who) { return bulk(backend, r, who); });
  });
  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/held/{}"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("owner"), [&](const Caller& who) { return act(backend, r, who); });
  });
}
