// GET "/api/v1/store/customers": the store's customers whose name or phone holds the query.
#include "test_backend.h"

namespace {

// Finds customers of the caller's store by a part of their name or phone, for callers with the
// "till" right. The list is scanned in stored order and the scan ends at this limit, so later
// matches are left out without notice.
constexpr int kMaxCustomers = 20;

// Names match in either case; phones match as stored, spaces and signs included.
bool matches(const QJsonObject& customer, const QString& q) {
  return customer.value(QStringLiteral("name")).toString().contains(q, Qt::CaseInsensitive) ||
         customer.value(QStringLiteral("phone")).toString().contains(q);
}

}  // namespace

void registerCustomersRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/customers"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("till"), [&](const Caller& who) {
      const QString q = r.queryValue(QStringLiteral("q")).trimmed();
      // Measured after trimming, so "a " counts as one character and is refused.
      if (q.size() < 2)
        return BackendReply::error(422, QStringLiteral("Type at least 2 characters."));
      const QJsonArray all = backend.data(QStringLiteral("customers"))
                                 .value(QStringLiteral("stores")).toObject()
                                 .value(who.storeSlug()).toArray();
      QJsonArray found;
      for (const QJsonValue& c : all) {
        if (matches(c.toObject(), q))
          found.append(c);
        // At most one is added per turn, so the count cannot jump past the limit.
        if (found.size() == kMaxCustomers)
          break;
      }
      return BackendReply::json(QJsonObject{{QStringLiteral("customers"), found}});
    });
  });
}
