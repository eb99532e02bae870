// Leave requests and decisions. Leave lives in the employees of the "staff" state
// (what the staff answer shows); the "leave" state numbers new requests and
// remembers who decided what, so a second decision is refused.
#include "test_backend.h"

#include <QDate>

namespace {

// Lets employees ask for leave and cancel it, and lets the person whose "team_leave" lists a
// request decide it. A request moves from pending to cancelled, approved or rejected, and only a
// pending one may move. Two states work together: "staff" holds the leaves themselves, "leave"
// holds the next id and the decisions made. JSON values are copies, so each handler edits from the
// inside out and inserts every level back into the state.
QString key(const char* k) { return QString::fromLatin1(k); }

const QString kStaff = QStringLiteral("staff");
const QString kLeave = QStringLiteral("leave");

// Ids may be stored as numbers or as text, while ids from the path are text; this brings both to
// one form, so 1000 matches "1000".
QString idText(const QJsonValue& v) {
  return v.isDouble() ? QString::number(qint64(v.toDouble())) : v.toString();
}

// Where a leave of that id sits: the employee's name and its index in "leaves".
struct Found {
  QString user;
  // Counts within "leaves" as it was when searched; adding a leave at the front shifts it, so use
  // it before the array changes.
  int index = -1;
};

// Searches all employees, not just the caller's record, so callers must check the owner where it
// matters.
std::optional<Found> findLeave(const QJsonObject& employees, const QString& id) {
  for (auto it = employees.begin(); it != employees.end(); ++it) {
    const QJsonArray leaves = it.value().toObject().value(key("leaves")).toArray();
    for (int i = 0; i < leaves.size(); ++i)
      if (idText(leaves.at(i).toObject().value(key("id"))) == id)
        return Found{it.key(), i};
  }
  return std::nullopt;
}

// Reads the employees afresh from "staff" and writes them back, so any changes a caller holds in
// its own copy must be stored first.
void setStatus(QJsonObject& staff, const Found& at, const QString& status) {
  QJsonObject employees = staff.value(key("employees")).toObject();
  QJsonObject employee = employees.value(at.user).toObject();
  QJsonArray leaves = employee.value(key("leaves")).toArray();
  QJsonObject leave = leaves.at(at.index).toObject();
  leave.insert(key("status"), status);
  leaves.replace(at.index, leave);
  employee.insert(key("leaves"), leaves);
  employees.insert(at.user, employee);
  staff.insert(key("employees"), employees);
}

std::optional<QDate> dayOf(const QJsonValue& v) {
  if (!v.isString())
    return std::nullopt;
  const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
  // The ISO reader can accept a date followed by a time, so the length check keeps the form to
  // exactly YYYY-MM-DD.
  if (!d.isValid() || v.toString().size() != 10)
    return std::nullopt;
  return d;
}

BackendReply apply(TestBackend& backend, const BackendRequest& r, const Caller& who) {
  QJsonObject& staff = backend.data(kStaff);
  QJsonObject employees = staff.value(key("employees")).toObject();
  if (!employees.value(who.username()).isObject())
    return BackendReply::error(403, QStringLiteral("You have no employee record."));
  const auto body = r.json();
  if (!body)
    return BackendReply::error(400, QStringLiteral("The body must be a JSON object."));
  const QJsonValue type = body->value(key("type"));
  // The list of allowed types comes from the staff data, and the text must match exactly, capitals
  // included.
  if (!type.isString() || !staff.value(key("leave_types")).toArray().contains(type))
    return BackendReply::error(422, QStringLiteral("Unknown leave type."));
  const auto from = dayOf(body->value(key("from")));
  const auto to = dayOf(body->value(key("to")));
  if (!from || !to)
    return BackendReply::error(422, QStringLiteral("Dates must be YYYY-MM-DD."));
  // Equal dates pass: that is a leave of one day.
  if (*to < *from)
    return BackendReply::error(422, QStringLiteral("The last day is before the first day."));
  const QJsonValue reason = body->value(key("reason"));
  // The reason may be left out and is then stored as an empty text, but an explicit null is
  // refused.
  if (!reason.isUndefined() && !reason.isString())
    return BackendReply::error(422, QStringLiteral("The reason must be a text."));

  QJsonObject& state = backend.data(kLeave);
  // Numbering starts at 1000 when the state has no "next_id". This comes after all checks, so a
  // refused request uses up no number.
  const int id = state.value(key("next_id")).toInt(1000);
  state.insert(key("next_id"), id + 1);
  // Both end days count: from the 3rd to the 5th, daysTo gives 2 and the leave is 3 days.
  QJsonObject leave{{key("id"), id},
                    {key("type"), type},
                    {key("days"), double(from->daysTo(*to) + 1)},
                    {key("from"), from->toString(Qt::ISODate)},
                    {key("to"), to->toString(Qt::ISODate)},
                    {key("status"), key("pending")},
                    {key("reason"), reason.toString()}};
  QJsonObject employee = employees.value(who.username()).toObject();
  QJsonArray leaves = employee.value(key("leaves")).toArray();
  // Added at the front, so the newest request comes first.
  leaves.prepend(leave);
  employee.insert(key("leaves"), leaves);
  employees.insert(who.username(), employee);
  staff.insert(key("employees"), employees);
  return BackendReply::json(QJsonObject{{key("leave"), leave}}, 201);
}

BackendReply cancel(TestBackend& backend, const BackendRequest& r, const Caller& who) {
  QJsonObject& staff = backend.data(kStaff);
  const auto at = findLeave(staff.value(key("employees")).toObject(), r.args.value(0));
  // Someone else's leave gets the same answer as an unknown id.
  if (!at || at->user != who.username())
    return BackendReply::error(404, QStringLiteral("No such leave request."));
  const QJsonObject leave =
      staff.value(key("employees")).toObject().value(at->user).toObject().value(key("leaves")).toArray().at(at->index).toObject();
  // A decided or already cancelled leave keeps its status.
  if (leave.value(key("status")).toString() != QLatin1String("pending"))
    return BackendReply::error(409, QStringLiteral("Only a waiting request can be cancelled."));
  setStatus(staff, *at, key("cancelled"));
  return BackendReply::json(QJsonObject{{key("ok"), true}});
}

BackendReply decide(TestBackend& backend, const BackendRequest& r, const Caller& who) {
  const QString id = r.args.value(0);
  QJsonObject& staff = backend.data(kStaff);
  QJsonObject& state = backend.data(kLeave);
  QJsonObject decided = state.value(key("decided")).toObject();
  QJsonObject employees = staff.value(key("employees")).toObject();
  QJsonObject mine = employees.value(who.username()).toObject();
  // This list is what gives the right to decide: without an entry in their own "team_leave", the
  // caller gets no further.
  QJsonArray team = mine.value(key("team_leave")).toArray();
  int teamIndex = -1;
  for (int i = 0; i < team.size(); ++i)
    if (idText(team.at(i).toObject().value(key("id"))) == id)
      teamIndex = i;
  if (teamIndex < 0) {
    // A decision takes the entry out of the team list, so a repeat lands here. The record of who
    // decided turns it into a 409 for that same person; others get the 404.
    if (decided.value(id).toObject().value(key("by")).toString() == who.username())
      return BackendReply::error(409, QStringLiteral("This leave has already been decided."));
    return BackendReply::error(404, QStringLiteral("No such leave request."));
  }
  const auto body = r.json();
  const QString action = body ? body->value(key("action")).toString() : QString();
  if (action != QLatin1String("approve") && action != QLatin1String("reject"))
    return BackendReply::error(422, QStringLiteral("The action must be approve or reject."));
  const auto at = findLeave(employees, id);
  // The team entry may have no matching leave in any employee's record; it can still be decided,
  // and only the decision is recorded.
  if (at) {
    const QString status = employees.value(at->user).toObject().value(key("leaves")).toArray().at(at->index)
                               .toObject().value(key("status")).toString();
    // Covers a request its owner cancelled in the meantime. Nothing has been changed yet, so the
    // team entry stays.
    if (status != QLatin1String("pending"))
      return BackendReply::error(409, QStringLiteral("This request is no longer waiting."));
  }
  team.removeAt(teamIndex);
  mine.insert(key("team_leave"), team);
  employees.insert(who.username(), mine);
  // Must come before setStatus, which works on the employees in "staff". Storing this older copy
  // afterwards would put the status back to pending.
  staff.insert(key("employees"), employees);
  const QString status = action == QLatin1String("approve") ? key("approved") : key("rejected");
  if (at)
    setStatus(staff, *at, status);
  // Filed under the id as text, the same form the lookup above uses.
  decided.insert(id, QJsonObject{{key("by"), who.username()}, {key("status"), status}});
  state.insert(key("decided"), decided);
  return BackendReply::json(QJsonObject{{key("status"), status}});
}

}  // namespace

// None of these routes names a right; what a caller may do depends on their username and employee
// record, checked in the handlers.
void registerLeaveRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/staff/leave"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QString(), [&](const Caller& who) { return apply(backend, r, who); });
  });
  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/staff/leave/{}/cancel"),
                [&backend](const BackendRequest& r) {
                  return backend.withRight(r, QString(), [&](const Caller& who) { return cancel(backend, r, who); });
                });
  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/staff/leave/{}/decide"),
                [&backend](const BackendRequest& r) {
                  return backend.withRight(r, QString(), [&](const Caller& who) { return decide(backend, r, who); });
                });
}
