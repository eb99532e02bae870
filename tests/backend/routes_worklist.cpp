// The worklist: the tasks a user may see, one task with what the user may do on it
// ("can"), and the actions that move a task along. The backend decides the rights:
//   manager  = the owner, or the executive of the task's department
//   signer   = the owner for "owner_approve" tasks, else a manager
//   assignee = the person the task is allocated to
// Only open tasks can change; a snoozed task leaves the list for three days.
#include "test_backend.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// The same word is the key of the worklist data and the right that withRight() is asked for.
const QString kWorklist = QStringLiteral("worklist");

QString str(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); }

// Today's date in India.
QDate indiaToday() { return QDateTime::currentDateTimeUtc().addSecs(5 * 3600 + 30 * 60).date(); }

// History times are in UTC, while due dates and snoozes are compared with the day in India.
QString nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

// An unknown store or department gives an empty object, which then has no executive and no label.
QJsonObject departmentOf(TestBackend& backend, const QString& store, const QString& department) {
  return backend.data(kWorklist).value(QStringLiteral("departments")).toObject().value(store).toObject()
      .value(department).toObject();
}

QJsonArray peopleOf(TestBackend& backend, const QString& store) {
  return backend.data(kWorklist).value(QStringLiteral("people")).toObject().value(store).toArray();
}

// An empty result means that the username is not on the store's team. apply() uses this as a
// membership test, while the views fall back to showing the username itself.
std::optional<QString> nameOf(TestBackend& backend, const QString& store, const QString& username) {
  for (const QJsonValue& p : peopleOf(backend, store))
    if (str(p.toObject(), "username") == username)
      return str(p.toObject(), "name");
  return std::nullopt;
}

struct Roles {
  bool manager = false;
  bool signer = false;
  bool assignee = false;
};

Roles rolesOf(TestBackend& backend, const Caller& who, const QJsonObject& task) {
  Roles r;
  const QJsonObject dept = departmentOf(backend, who.storeSlug(), str(task, "department"));
  // The check for an empty username matters: a department without an executive reads as "", which
  // would otherwise equal a caller without a username. The assignee test below needs it for
  // unassigned tasks.
  r.manager = who.owner() || (!who.username().isEmpty() && str(dept, "executive") == who.username());
  // On an "owner_approve" task the department's executive is still a manager and can assign,
  // snooze or dismiss it, but only the owner can send it back or mark it done.
  r.signer = str(task, "tier") == QLatin1String("owner_approve") ? who.owner() : r.manager;
  r.assignee = !who.username().isEmpty() && str(task, "assigned_to") == who.username();
  return r;
}

// A task without a status counts as open. A status of null does not, because it reads as an empty
// string.
bool isOpen(const QJsonObject& task) {
  const QJsonValue status = task.value(QStringLiteral("status"));
  return status.isUndefined() || status.toString() == QLatin1String("open");
}

// The task is back on the date itself: snoozed until the 13th, it is hidden through the 12th. A
// missing or unreadable date means not snoozed.
bool snoozed(const QJsonObject& task) {
  const QDate until = QDate::fromString(str(task, "snoozed_until"), Qt::ISODate);
  return until.isValid() && until > indiaToday();
}

// What the caller may do on the task, in a fixed order.
QJsonArray canOf(TestBackend& backend, const Caller& who, const QJsonObject& task) {
  QJsonArray can;
  // With an empty list the POST handler refuses every action, so a closed or dismissed task stays
  // as it is.
  if (!isOpen(task))
    return can;
  const Roles r = rolesOf(backend, who, task);
  // A report hands the task from the assignee to the signer: until it is sent back, only
  // "sendback" and "done" remain. For example, an executive who is also the assignee of an
  // ordinary task gets assign, update, report, done, snooze and dismiss before reporting, and
  // sendback and done after.
  const bool reported = task.value(QStringLiteral("reported")).toBool();
  if (r.manager && !reported)
    can.append(QStringLiteral("assign"));
  if (r.assignee && !reported)
    can.append(QStringLiteral("update"));
  if (r.signer && reported)
    can.append(QStringLiteral("sendback"));
  if (r.assignee && !reported)
    can.append(QStringLiteral("report"));
  if (r.signer)
    can.append(QStringLiteral("done"));
  if ((r.manager || r.assignee) && !reported)
    can.append(QStringLiteral("snooze"));
  if (r.manager && !reported)
    can.append(QStringLiteral("dismiss"));
  return can;
}

bool visible(TestBackend& backend, const Caller& who, const QJsonObject& task) {
  // The store has to be compared first. rolesOf() looks the department up in the caller's own
  // store and makes an owner manager of any task, so without this test tasks of other stores would
  // show.
  if (str(task, "store") != who.storeSlug())
    return false;
  const Roles r = rolesOf(backend, who, task);
  // The signer needs no test of its own, since a signer is always a manager as well.
  return r.manager || r.assignee;
}

// The task's index in the fixture when the caller may see it.
std::optional<int> findTask(TestBackend& backend, const Caller& who, const QString& idText) {
  bool whole = false;
  const qint64 id = idText.toLongLong(&whole);
  // Text that is not a whole number, such as "12a", is treated like an unknown id.
  if (!whole)
    return std::nullopt;
  const QJsonArray tasks = backend.data(kWorklist).value(QStringLiteral("tasks")).toArray();
  for (int i = 0; i < tasks.size(); ++i) {
    const QJsonObject t = tasks[i].toObject();
    // A task the caller may not see gives the same empty result as one that does not exist, so
    // both are answered with the same 404.
    if (t.value(QStringLiteral("id")).toInteger(-1) == id)
      return visible(backend, who, t) ? std::optional<int>(i) : std::nullopt;
  }
  return std::nullopt;
}

// The fields both the list and the task view share, worked out for the caller.
QJsonObject shared(TestBackend& backend, const Caller& who, const QJsonObject& task) {
  QJsonObject out;
  // A key the task lacks is left out of the reply instead of being sent as null.
  for (const char* key : {"id", "title", "priority", "department", "tier", "due", "feedback", "assigned_to"})
    if (task.contains(QLatin1String(key)))
      out.insert(QLatin1String(key), task.value(QLatin1String(key)));
  const QJsonObject dept = departmentOf(backend, who.storeSlug(), str(task, "department"));
  if (dept.contains(QStringLiteral("label")))
    out.insert(QStringLiteral("department_label"), dept.value(QStringLiteral("label")));
  out.insert(QStringLiteral("mine"), rolesOf(backend, who, task).assignee);
  out.insert(QStringLiteral("reported"), task.value(QStringLiteral("reported")).toBool());
  const QString assigned = str(task, "assigned_to");
  // The name is looked up in the caller's store. Someone no longer on its team is shown by
  // username.
  if (!assigned.isEmpty())
    out.insert(QStringLiteral("assigned_name"), nameOf(backend, who.storeSlug(), assigned).value_or(assigned));
  const QDate due = QDate::fromString(str(task, "due"), Qt::ISODate);
  // A task due today is not overdue yet; it becomes so when the next day starts in India. Closed
  // tasks and those without a readable date are never overdue.
  out.insert(QStringLiteral("overdue"), isOpen(task) && due.isValid() && due < indiaToday());
  return out;
}

// This builds on shared() and adds what a single task needs, including "can", which comes from the
// same canOf() that the POST handler checks, so the actions offered and the actions accepted
// agree.
QJsonObject view(TestBackend& backend, const Caller& who, const QJsonObject& task) {
  QJsonObject out = shared(backend, who, task);
  for (const char* key : {"detail", "url", "status", "source", "at"})
    if (task.contains(QLatin1String(key)))
      out.insert(QLatin1String(key), task.value(QLatin1String(key)));
  const QString store = who.storeSlug();
  if (task.contains(QStringLiteral("reported_by")))
    out.insert(QStringLiteral("reported_by_name"),
               nameOf(backend, store, str(task, "reported_by")).value_or(str(task, "reported_by")));
  // Here "assigned_by" carries the person's name, although the stored task holds a username under
  // the same key. "reported_by" is sent under a separate key, "reported_by_name".
  if (task.contains(QStringLiteral("assigned_by")))
    out.insert(QStringLiteral("assigned_by"),
               nameOf(backend, store, str(task, "assigned_by")).value_or(str(task, "assigned_by")));
  QJsonArray history;
  for (const QJsonValue& v : task.value(QStringLiteral("history")).toArray()) {
    QJsonObject entry = v.toObject();
    // Entries by someone not on the team keep their "by" and get no "by_name".
    if (const auto name = nameOf(backend, store, str(entry, "by")))
      entry.insert(QStringLiteral("by_name"), *name);
    history.append(entry);
  }
  out.insert(QStringLiteral("history"), history);
  out.insert(QStringLiteral("can"), canOf(backend, who, task));
  out.insert(QStringLiteral("people"), peopleOf(backend, store));
  return out;
}

// This changes only the task object it is given. The entry is kept once the POST handler has put
// the task back into the state.
void addHistory(QJsonObject& task, const Caller& who, const QString& kind, const QString& text) {
  QJsonArray history = task.value(QStringLiteral("history")).toArray();
  history.append(QJsonObject{{QStringLiteral("kind"), kind},
                             {QStringLiteral("by"), who.username()},
                             {QStringLiteral("at"), nowText()},
                             {QStringLiteral("text"), text}});
  task.insert(QStringLiteral("history"), history);
}

// Applies an allowed action to the task; an error reply when the body is unusable.
std::optional<BackendReply> apply(TestBackend& backend, const Caller& who, QJsonObject& task, const QString& action,
                                  const QJsonObject& body) {
  const QJsonValue textValue = body.value(QStringLiteral("text"));
  // A missing or null note is accepted and counts as empty; a number or an object is refused,
  // whatever the action.
  if (!textValue.isUndefined() && !textValue.isNull() && !textValue.isString())
    return BackendReply::error(422, QStringLiteral("The note must be a text."));
  const QString text = textValue.toString().trimmed();

  if (action == QLatin1String("assign")) {
    // An empty string is a valid value and takes the task away from its assignee, but the key
    // itself must be there.
    const QJsonValue to = body.value(QStringLiteral("to"));
    if (!to.isString())
      return BackendReply::error(422, QStringLiteral("Say who does it."));
    if (!to.toString().isEmpty() && !nameOf(backend, who.storeSlug(), to.toString()))
      return BackendReply::error(422, QStringLiteral("That person is not on this store's team."));
    const QJsonValue due = body.value(QStringLiteral("due"));
    static const QRegularExpression dayForm(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // A missing "due" is undefined and not null, so it is refused: the client has to send null to
    // clear the date. The pattern fixes the form and the parse rejects days that do not exist, so
    // 2025-02-30 passes the first and fails the second.
    if (!due.isNull() && !(due.isString() && dayForm.match(due.toString()).hasMatch() &&
                           QDate::fromString(due.toString(), Qt::ISODate).isValid()))
      return BackendReply::error(422, QStringLiteral("The due date must be YYYY-MM-DD or null."));
    // Everything has been checked by now, so assignee and due date change together or not at all.
    task.insert(QStringLiteral("assigned_to"), to.toString());
    if (to.toString().isEmpty())
      task.remove(QStringLiteral("assigned_by"));
    else
      task.insert(QStringLiteral("assigned_by"), who.username());
    if (due.isNull())
      task.remove(QStringLiteral("due"));
    else
      task.insert(QStringLiteral("due"), due);
    addHistory(task, who, to.toString().isEmpty() ? QStringLiteral("unassigned") : QStringLiteral("assigned"), text);
  } else if (action == QLatin1String("update")) {
    if (text.isEmpty())
      return BackendReply::error(422, QStringLiteral("Write what was done."));
    addHistory(task, who, QStringLiteral("update"), text);
  } else if (action == QLatin1String("sendback")) {
    if (text.isEmpty())
      return BackendReply::error(422, QStringLiteral("Write what still needs doing."));
    // Clearing "reported" gives the assignee "update" and "report" again. The note is kept as
    // "feedback", which shared() also sends with the list.
    task.insert(QStringLiteral("reported"), false);
    task.insert(QStringLiteral("feedback"), text);
    addHistory(task, who, QStringLiteral("sent_back"), text);
  } else if (action == QLatin1String("report")) {
    // The note is optional here, unlike for "update" and "sendback".
    task.insert(QStringLiteral("reported"), true);
    task.insert(QStringLiteral("reported_by"), who.username());
    addHistory(task, who, QStringLiteral("reported"), text);
  } else if (action == QLatin1String("done")) {
    // Any status other than "open" takes the task off the list and empties canOf(), so no action
    // here can reopen it.
    task.insert(QStringLiteral("status"), QStringLiteral("closed"));
    addHistory(task, who, QStringLiteral("closed"), text);
  } else if (action == QLatin1String("snooze")) {
    // Snoozed on the 10th, the task gets the 13th and is hidden on the 10th, 11th and 12th. A note
    // sent along is not recorded.
    task.insert(QStringLiteral("snoozed_until"), indiaToday().addDays(3).toString(Qt::ISODate));
    addHistory(task, who, QStringLiteral("snoozed"), QString());
  } else if (action == QLatin1String("dismiss")) {
    task.insert(QStringLiteral("status"), QStringLiteral("dismissed"));
    addHistory(task, who, QStringLiteral("dismissed"), text);
  }
  return std::nullopt;
}

}  // namespace

void registerWorklistRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/worklist"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, kWorklist, [&](const Caller& who) {
      QJsonArray tasks;
      for (const QJsonValue& v : backend.data(kWorklist).value(QStringLiteral("tasks")).toArray()) {
        const QJsonObject task = v.toObject();
        // Snoozing affects only this list. The task can still be opened by its id and acted on in
        // the meantime.
        if (isOpen(task) && !snoozed(task) && visible(backend, who, task))
          tasks.append(shared(backend, who, task));
      }
      return BackendReply::json(QJsonObject{{QStringLiteral("tasks"), tasks}});
    });
  });

  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/worklist/{}"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, kWorklist, [&](const Caller& who) {
      // Closed and dismissed tasks are found here as well; they come back with an empty "can".
      const auto index = findTask(backend, who, r.args.value(0));
      if (!index)
        return BackendReply::error(404, QStringLiteral("No such task."));
      const QJsonObject task = backend.data(kWorklist).value(QStringLiteral("tasks")).toArray().at(*index).toObject();
      return BackendReply::json(QJsonObject{{QStringLiteral("task"), view(backend, who, task)}});
    });
  });

  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/worklist/{}"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, kWorklist, [&](const Caller& who) {
      const auto body = r.json();
      if (!body)
        return BackendReply::error(422, QStringLiteral("The body must be a JSON object."));
      const auto index = findTask(backend, who, r.args.value(0));
      if (!index)
        return BackendReply::error(404, QStringLiteral("No such task."));
      // apply() reports success for an action it does not know, so names have to be stopped before
      // it. A new action needs an entry here, a rule in canOf() and a branch in apply().
      static const QStringList known{QStringLiteral("assign"), QStringLiteral("update"), QStringLiteral("sendback"),
                                     QStringLiteral("report"),  QStringLiteral("done"),   QStringLiteral("snooze"),
                                     QStringLiteral("dismiss")};
      const QJsonValue action = body->value(QStringLiteral("action"));
      if (!action.isString() || !known.contains(action.toString()))
        return BackendReply::error(422, QStringLiteral("Unknown action."));

      QJsonObject& state = backend.data(kWorklist);
      QJsonArray tasks = state.value(QStringLiteral("tasks")).toArray();
      // This is a copy, so changes made by apply() do not reach the state by themselves.
      QJsonObject task = tasks.at(*index).toObject();
      // The rights are worked out again from the stored task, so an action that was allowed when
      // the client loaded the view can be refused now.
      if (!canOf(backend, who, task).contains(action))
        return BackendReply::error(403, QStringLiteral("You can't do that on this task."));
      if (auto refused = apply(backend, who, task, action.toString(), *body))
        return *refused;
      // This is reached only when apply() accepted the body. Both the task and the array are
      // copies, so each has to be put back for the change to last.
      tasks[*index] = task;
      state.insert(QStringLiteral("tasks"), tasks);
      // isOpen() is asked first because an open task may have no status at all, which str() would
      // return as an empty text. After "done" the reply says "closed", after "dismiss" it says
      // "dismissed".
      return BackendReply::json(QJsonObject{{QStringLiteral("ok"), true},
                                            {QStringLiteral("status"), isOpen(task) ? QStringLiteral("open")
                                                                                    : str(task, "status")}});
    });
  });
}
