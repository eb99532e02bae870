// GET "/api/v1/store/lookup": one product of the store by its exact barcode, else its SKU.
#include "test_backend.h"

namespace {

// The store's products in the backend's catalogue.
QJsonArray productsOf(TestBackend& backend, const QString& store) {
  // A store is either a plain array of products or an object with a "products" array. An unknown
  // store gives an empty array, so the lookup ends in 404.
  const QJsonValue v = backend.data(QStringLiteral("catalog")).value(QStringLiteral("stores")).toObject().value(store);
  return v.isArray() ? v.toArray() : v.toObject().value(QStringLiteral("products")).toArray();
}

// A code may be stored as a JSON number. Going through an integer keeps all its digits:
// 8901234567890 does not turn into "8.90123e+12".
QString codeText(const QJsonValue& v) {
  return v.isDouble() ? QString::number(v.toInteger()) : v.toString();
}

}  // namespace

void registerTillRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/lookup"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("till"), [&](const Caller& who) {
      const QString code = r.queryValue(QStringLiteral("code")).trimmed();
      if (code.isEmpty())
        return BackendReply::error(422, QStringLiteral("code is required."));
      const QJsonArray products = productsOf(backend, who.storeSlug());
      // All barcodes are tried before any SKU, so a product with barcode "100" wins over an
      // earlier one with SKU "100".
      for (const char* key : {"barcode", "sku"}) {
        for (const QJsonValue& p : products) {
          if (codeText(p.toObject().value(QLatin1String(key))) == code)
            return BackendReply::json(QJsonObject{{QStringLiteral("product"), p}});
        }
      }
      return BackendReply::error(404, QStringLiteral("No product with this code."));
    });
  });
}
