// The owner's insights: findings, enhancers and example questions for 7, 30 or 90
// days, answers to known questions, and marking a finding done or hidden. Acted
// findings leave the answers ("acted" in the "insights" state).
#include "test_backend.h"

namespace {

// Serves the owner's insights and records which findings have been dealt with. All data sits in
// the "insights" state; act adds a finding's key to its "acted" map, and insights filters the
// findings of each section through that map before answering. The stored findings themselves are
// never removed, which is how act can tell a finding already handled from one that does not exist.
// The map is shared by the whole state, not split by store or by number of days.
QString key(const char* k) { return QString::fromLatin1(k); }

const QString kInsights = QStringLiteral("insights");

// Takes a double so that a JSON value such as 7.5 is compared as it is and refused, not cut down
// to 7.
bool knownDays(double days) { return days == 7 || days == 30 || days == 90; }

QJsonArray withoutActed(const QJsonArray& findings, const QJsonObject& acted) {
  QJsonArray out;
  // A finding without a key reads as an empty text and stays, since act never records an empty
  // key.
  for (const QJsonValue& f : findings)
    if (!acted.contains(f.toObject().value(key("key")).toString()))
      out.append(f);
  return out;
}

// Every finding key the answers can show.
bool knownFinding(const QJsonObject& data, const QString& findingKey) {
  // Gathers findings from the main list, the enhancers and the answers, because one can appear in
  // just one of them. Acted ones are included, so act reaches its 409 for them.
  QJsonArray all = data.value(key("findings")).toArray();
  for (const QJsonValue& e : data.value(key("enhancers")).toArray())
    for (const QJsonValue& f : e.toObject().value(key("findings")).toArray())
      all.append(f);
  for (const QJsonValue& a : data.value(key("answers")).toObject())
    for (const QJsonValue& f : a.toObject().value(key("findings")).toArray())
      all.append(f);
  for (const QJsonValue& f : all)
    if (f.toObject().value(key("key")).toString() == findingKey)
      return true;
  return false;
}

BackendReply insights(TestBackend& backend, const BackendRequest& r) {
  bool ok = false;
  const int days = r.queryValue(key("days")).toInt(&ok);
  // A missing or non-numeric value fails here too, through "ok".
  if (!ok || !knownDays(days))
    return BackendReply::error(422, QStringLiteral("days must be 7, 30 or 90."));
  if (r.queryValue(key("lang")).isEmpty())
    return BackendReply::error(422, QStringLiteral("lang is required."));
  const QJsonObject& data = backend.data(kInsights);
  const QJsonObject acted = data.value(key("acted")).toObject();

  QJsonArray enhancers;
  for (const QJsonValue& v : data.value(key("enhancers")).toArray()) {
    QJsonObject e = v.toObject();
    // An enhancer stays in the answer even when all its findings have been acted on; its list is
    // then empty.
    e.insert(key("findings"), withoutActed(e.value(key("findings")).toArray(), acted));
    enhancers.append(e);
  }
  QJsonObject answer;
  answer.insert(key("findings"), withoutActed(data.value(key("findings")).toArray(), acted));
  answer.insert(key("enhancers"), enhancers);
  answer.insert(key("examples"), data.value(key("examples")));
  // The number is only echoed: the findings are the same for 7, 30 and 90 days.
  answer.insert(key("days"), days);
  const QString q = r.queryValue(key("q"));
  if (q.isEmpty()) {
    // An explicit null, so the "answer" key is present even when nothing was asked.
    answer.insert(key("answer"), QJsonValue::Null);
  } else {
    // The question is lowered before the lookup, so "Top Items" finds an answer stored under "top
    // items". A key stored with capitals would never be found.
    QJsonObject a = data.value(key("answers")).toObject().value(q.toLower()).toObject();
    if (a.isEmpty()) {
      // An unknown question is not an error; it gets the same fields with nothing in them.
      a = QJsonObject{{key("matched"), false}, {key("cards"), QJsonArray()}, {key("list"), QJsonValue::Null},
                      {key("findings"), QJsonArray()}};
    } else {
      a.insert(key("matched"), true);
      a.insert(key("findings"), withoutActed(a.value(key("findings")).toArray(), acted));
    }
    // The question goes back as it was typed, not lowered.
    a.insert(key("question"), q);
    answer.insert(key("answer"), a);
  }
  return BackendReply::json(answer);
}

BackendReply act(TestBackend& backend, const BackendRequest& r) {
  const auto body = r.json();
  if (!body)
    return BackendReply::error(400, QStringLiteral("The body must be a JSON object."));
  const QString findingKey = body->value(key("key")).toString();
  const QString action = body->value(key("action")).toString();
  const QJsonValue days = body->value(key("days"));
  if (action != QLatin1String("done") && action != QLatin1String("hide"))
    return BackendReply::error(422, QStringLiteral("action must be done or hide."));
  if (!days.isDouble() || !knownDays(days.toDouble()))
    return BackendReply::error(422, QStringLiteral("days must be 7, 30 or 90."));
  QJsonObject& data = backend.data(kInsights);
  // The empty check is needed because a finding without a key would otherwise match an empty text.
  if (findingKey.isEmpty() || !knownFinding(data, findingKey))
    return BackendReply::error(404, QStringLiteral("No such finding."));
  QJsonObject acted = data.value(key("acted")).toObject();
  // The first decision stands: a finding marked done cannot later be hidden, or the other way
  // round.
  if (acted.contains(findingKey))
    return BackendReply::error(409, QStringLiteral("This finding has already been dealt with."));
  acted.insert(findingKey, action);
  // "acted" is a copy, so without this insert the finding would show again.
  data.insert(key("acted"), acted);
  return BackendReply::json(QJsonObject{{key("ok"), true}});
}

}  // namespace

void registerInsightsRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/insights"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, key("owner"), [&](const Caller&) { return insights(backend, r); });
  });
  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/insights/act"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, key("owner"), [&](const Caller&) { return act(backend, r); });
  });
}
