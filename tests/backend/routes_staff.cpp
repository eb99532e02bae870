// The staff member's own page: the staff answer, the website's business tools,
// check-in and check-out, and one-time signed-in links to the website.
// Check-ins are kept per user and India-time day in the "staff" state.
#include "test_backend.h"

#include <QDateTime>

#include <cmath>

namespace {

// Besides the check-ins, this state holds the issued "web_links" and the fixture's employees,
// tools, notices and month days.
const QString kStaff = QStringLiteral("staff");

// Shortens the many JSON key lookups below; the text is read as Latin-1, which suits plain ASCII
// keys.
QString key(const char* k) { return QString::fromLatin1(k); }

// The India-time date of now, as the backend files a day's check-in.
QString istDay(const QDateTime& utc) { return utc.toOffsetFromUtc(5 * 3600 + 30 * 60).date().toString(Qt::ISODate); }

// The callers pass a UTC time, so the text ends in "Z" and keeps its milliseconds.
QString isoNow(const QDateTime& utc) { return utc.toString(Qt::ISODateWithMs); }

// The index of the caller's check-in of today in the state, or -1.
int todayIndex(const QJsonArray& checkins, const Caller& who, const QString& day) {
  // User, store and day must all match, so the same user has a separate record in each store.
  for (int i = 0; i < checkins.size(); ++i) {
    const QJsonObject c = checkins.at(i).toObject();
    if (c.value(key("username")).toString() == who.username() && c.value(key("store")).toString() == who.storeSlug() &&
        c.value(key("day")).toString() == day)
      return i;
  }
  // Callers must test for -1 before they use the result as an index.
  return -1;
}

// An empty record stands for "not checked in" and becomes null. Otherwise only the two times go
// out; the locations stay in the state.
QJsonValue todayOf(const QJsonObject& record) {
  if (record.isEmpty())
    return QJsonValue::Null;
  return QJsonObject{{key("in_at"), record.value(key("in_at"))}, {key("out_at"), record.value(key("out_at"))}};
}

bool finiteNumber(const QJsonValue& v) { return v.isDouble() && std::isfinite(v.toDouble()); }

// A check's body: {} or exactly {"lat", "lng", "acc"} with plausible numbers.
std::optional<QString> badLocation(const std::optional<QJsonObject>& body) {
  // Once this function returns no problem, the body is known to hold an object, and check() relies
  // on that when it dereferences it.
  if (!body)
    return QStringLiteral("The body must be a JSON object.");
  // The location is optional: {} is accepted and later stored as an empty location.
  if (body->isEmpty())
    return std::nullopt;
  // QJsonObject returns its keys sorted, so the list to compare with must stay in alphabetical
  // order: acc, lat, lng. In another order it would refuse each location. A missing or an extra
  // key is refused too.
  const QStringList keys = body->keys();
  if (keys != QStringList{key("acc"), key("lat"), key("lng")})
    return QStringLiteral("A location has exactly lat, lng and acc.");
  const QJsonValue lat = body->value(key("lat"));
  const QJsonValue lng = body->value(key("lng"));
  const QJsonValue acc = body->value(key("acc"));
  if (!finiteNumber(lat) || !finiteNumber(lng) || !finiteNumber(acc))
    return QStringLiteral("lat, lng and acc must be numbers.");
  // The limits themselves are allowed: a latitude of 90 passes and 90.1 does not, and an accuracy
  // of 0 passes.
  if (std::abs(lat.toDouble()) > 90 || std::abs(lng.toDouble()) > 180 || acc.toDouble() < 0)
    return QStringLiteral("The location is out of range.");
  return std::nullopt;
}

// Builds the page from the state without changing it. Parts that do not apply to the caller are
// null or left out, so a client must expect missing keys.
BackendReply staffMe(TestBackend& backend, const Caller& who) {
  const QJsonObject& staff = backend.data(kStaff);
  const QString day = istDay(QDateTime::currentDateTimeUtc());
  const QJsonArray checkins = staff.value(key("checkins")).toArray();
  const int index = todayIndex(checkins, who, day);
  // An index of -1 becomes an empty object, which todayOf turns into null.
  const QJsonObject today = index < 0 ? QJsonObject() : checkins.at(index).toObject();

  QJsonObject answer;
  answer.insert(key("today"), todayOf(today));
  // A username without an employee object gets an explicit null, so the key is present either way.
  answer.insert(key("employee"), staff.value(key("employees")).toObject().value(who.username()).isObject()
                                     ? staff.value(key("employees")).toObject().value(who.username())
                                     : QJsonValue(QJsonValue::Null));
  // Earlier days of the month from the fixture, and today once checked in.
  const int earlier = staff.value(key("month_days")).toObject().value(who.username()).toInt(0);
  // Today counts from the check-in on, whether or not the check-out followed. With 12 earlier days
  // the answer is 12 before the check-in and 13 after it.
  answer.insert(key("month_days"), earlier + (index < 0 ? 0 : 1));
  const QJsonValue notices = staff.value(key("notices")).toObject().value(who.storeSlug());
  // A store without a notices array gets no "notices" key, rather than an empty list.
  if (notices.isArray())
    answer.insert(key("notices"), notices);
  // The open count is sent only to callers with the "worklist" right; a store without an entry
  // counts as 0.
  if (who.can(key("worklist")))
    answer.insert(key("worklist"), staff.value(key("worklist_open")).toObject().value(who.storeSlug()).toInt(0));
  answer.insert(key("leave_types"), staff.value(key("leave_types")));
  return BackendReply::json(answer);
}

// The tools the caller may open, without their rights.
QJsonArray toolsFor(TestBackend& backend, const Caller& who) {
  QJsonArray out;
  for (const QJsonValue& v : backend.data(kStaff).value(key("tools")).toArray()) {
    QJsonObject tool = v.toObject();
    // take() reads the right and removes it from this copy in one step, so the answer does not
    // carry it while the state keeps it for rightForPath.
    const QString right = tool.take(key("right")).toString();
    // A tool with no right, or an empty one, is listed for each caller.
    if (right.isEmpty() || who.can(right))
      out.append(tool);
  }
  return out;
}

// The right a website path needs: a tool's path and the pages under it need the
// tool's right, the insight pages the owner's; "" for any signed-in user.
QString rightForPath(TestBackend& backend, const QString& path) {
  // The query is cut off first, so "/reports?day=1" is compared as "/reports".
  const QString bare = path.section(QLatin1Char('?'), 0, 0);
  for (const QJsonValue& v : backend.data(kStaff).value(key("tools")).toArray()) {
    const QString toolPath = v.toObject().value(key("path")).toString();
    // The added slash keeps the match to whole segments: a tool at "/stock" covers "/stock/lots"
    // but not "/stockroom". The first match in the list decides, so a tool for a deeper path must
    // stand before one for its parent.
    if (bare == toolPath || bare.startsWith(toolPath + QLatin1Char('/')))
      return v.toObject().value(key("right")).toString();
  }
  if (bare == QLatin1String("/insights") || bare.startsWith(QLatin1String("/insights/")))
    return QStringLiteral("owner");
  return QString();
}

// Check-in and check-out share the body check, the search for today's record and the write back;
// checkIn picks the part between.
BackendReply check(TestBackend& backend, const BackendRequest& r, bool checkIn) {
  return backend.withRight(r, key("checkin"), [&](const Caller& who) {
    const auto body = r.json();
    if (const auto bad = badLocation(body))
      return BackendReply::error(422, *bad);
    // The day and the stored time come from this one reading, so they cannot fall on different
    // sides of midnight. In India the new day starts at 18:30 UTC.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString day = istDay(now);
    QJsonObject& staff = backend.data(kStaff);
    QJsonArray checkins = staff.value(key("checkins")).toArray();
    const int index = todayIndex(checkins, who, day);
    QJsonObject record;
    if (checkIn) {
      // A record that is already checked out counts too, so there is one check-in per user, store
      // and day.
      if (index >= 0)
        return BackendReply::error(409, QStringLiteral("You have already checked in today."));
      // out_at is stored as an explicit null, because the check-out tests isNull(), which is false
      // for a missing key.
      record = QJsonObject{{key("username"), who.username()}, {key("store"), who.storeSlug()}, {key("day"), day},
                           {key("in_at"), isoNow(now)}, {key("out_at"), QJsonValue::Null},
                           {key("in_location"), *body}};
      checkins.append(record);
    } else {
      if (index < 0)
        return BackendReply::error(409, QStringLiteral("You have not checked in today."));
      record = checkins.at(index).toObject();
      if (!record.value(key("out_at")).isNull())
        return BackendReply::error(409, QStringLiteral("You have already checked out today."));
      // Adds to the existing record, so the check-in time and place are kept.
      record.insert(key("out_at"), isoNow(now));
      record.insert(key("out_location"), *body);
      checkins.replace(index, record);
    }
    // "checkins" is a copy of the state's array, so neither branch has any effect until this
    // insert. The error returns above leave the state as it was.
    staff.insert(key("checkins"), checkins);
    return BackendReply::json(QJsonObject{{key("today"), todayOf(record)}});
  });
}

}  // namespace

// The routes hold a reference to the backend, which must outlive them.
void registerStaffRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/staff/me"), [&backend](const BackendRequest& r) {
    // The empty right means that no particular right is asked for; staffMe itself decides which
    // parts the caller gets.
    return backend.withRight(r, QString(), [&](const Caller& who) { return staffMe(backend, who); });
  });

  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/tools"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QString(), [&](const Caller& who) {
      return BackendReply::json(QJsonObject{{key("tools"), toolsFor(backend, who)}});
    });
  });

  // The two routes differ only in the flag they pass to check().
  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/staff/checkin"),
                [&backend](const BackendRequest& r) { return check(backend, r, true); });
  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/staff/checkout"),
                [&backend](const BackendRequest& r) { return check(backend, r, false); });

  // A one-time signed-in link to a page of the website.
  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/web-link"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QString(), [&](const Caller& who) {
      const auto body = r.json();
      if (!body)
        return BackendReply::error(422, QStringLiteral("The body must be a JSON object."));
      const QJsonValue to = body->value(key("to"));
      const QString path = to.toString();
      // A browser reads "//host/page" as an address on another host, so a path must start with
      // exactly one slash. The isString() test also refuses a missing "to".
      if (!to.isString() || !path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")))
        return BackendReply::error(422, QStringLiteral("\"to\" must be a path of the website."));
      // Uses the same tool list as the tools route, so a tool that is hidden from a caller cannot
      // be opened through a link either.
      const QString right = rightForPath(backend, path);
      if (!right.isEmpty() && !who.can(right))
        return BackendReply::error(403, QStringLiteral("You may not open this page."));
      const QString token = TestBackend::randomToken();
      QJsonObject& staff = backend.data(kStaff);
      QJsonArray links = staff.value(key("web_links")).toArray();
      // The full path with its query is kept beside the token; the url itself carries only the
      // token.
      links.append(QJsonObject{{key("token"), token}, {key("username"), who.username()}, {key("to"), path}});
      // The link has to be in the state before its url is handed out, or the token would be
      // unknown when it is opened.
      staff.insert(key("web_links"), links);
      return BackendReply::json(QJsonObject{{key("url"), backend.baseUrl() + QStringLiteral("/web/enter/") + token}});
    });
  });
}
