// The store's catalogue.
#include "test_backend.h"

// Answers with the product list of the caller's own store, picked by store slug from the "catalog"
// data. Either of two rights is enough, so the check sits in the handler and no single right is
// passed to withRight.
void registerCatalogRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/catalog"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QString(), [&](const Caller& who) {
      // The till and stock work both read the catalogue.
      if (!who.can(QStringLiteral("till")) && !who.can(QStringLiteral("stock")))
        return BackendReply::error(403, QStringLiteral("You do not have access to the product catalogue."));
      const QJsonObject stores = backend.data(QStringLiteral("catalog")).value(QStringLiteral("stores")).toObject();
      // A store without an entry gets an empty list, not an error.
      return BackendReply::json(QJsonObject{{QStringLiteral("products"), stores.value(who.storeSlug()).toArray()}});
    });
  });
}
