// The owner's dashboard of the day and the team's check-ins, per store, from
// fixtures/dashboard.json. A check-ins request without a day answers for the
// fixture's today ("today_is").
#include "test_backend.h"

#include <QDate>
#include <QRegularExpression>

namespace {

const QString kDashboard = QStringLiteral("dashboard");

QString key(const char* k) { return QString::fromLatin1(k); }

QJsonObject emptyDay() {
  return QJsonObject{{key("checked_in"), 0}, {key("in_now"), 0}, {key("people"), QJsonArray()}, {key("not_in"), QJsonArray()}};
}

}  // namespace

void registerDashboardRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/dashboard"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("owner"), [&](const Caller& who) {
      const QJsonObject stores = backend.data(kDashboard).value(key("stores")).toObject();
      const QJsonValue mine = stores.value(who.storeSlug());
      if (!mine.isObject())
        return BackendReply::error(404, QStringLiteral("No figures for this store."));
      return BackendReply::json(mine.toObject());
    });
  });

  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/staff/checkins"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("owner"), [&](const Caller& who) {
      const QJsonObject store =
          backend.data(kDashboard).value(key("checkins")).toObject().value(who.storeSlug()).toObject();
      // The fixture names the store's "today"; a day without check-ins answers an empty day.
      const QString day = r.hasQuery(key("day")) ? r.queryValue(key("day")) : store.value(key("today_is")).toString();
      if (!r.hasQuery(key("day")) && day.isEmpty())
        return BackendReply::json(emptyDay());
      static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
      if (!shape.match(day).hasMatch() || !QDate::fromString(day, Qt::ISODate).isValid())
        return BackendReply::error(400, QStringLiteral("day must be a date as YYYY-MM-DD."));
      const QJsonValue answer = store.value(key("days")).toObject().value(day);
      return BackendReply::json(answer.isObject() ? answer.toObject() : emptyDay());
    });
  });
}
