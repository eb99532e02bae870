#pragma once

// A signed-in till on in-memory device stores against the HTTPS test backend: the
// user restored from the device as at start-up, the catalogue fetched once.
#include "support/signed_in_app.h"
#include "utils/printer_settings.h"

#include <QCoroTask>
#include <QJsonArray>

struct TillRig : SignedInApp {
  static inline const QString kSalePath = QStringLiteral("/api/v1/store/sale");
  static inline const QString kLookupPath = QStringLiteral("/api/v1/store/lookup");
  static inline const QString kCustomersPath = QStringLiteral("/api/v1/store/customers");

  // `upi`, when given, becomes the store's UPI account {"id", "name"} before sign-in.
  explicit TillRig(const QString& user = QStringLiteral("ravi"), bool shopPrint = false,
                   const QJsonObject& upi = QJsonObject())
      : SignedInApp(Options().as(user).withCatalogue().withFixtures([upi](TestBackend& b) {
          if (!upi.isEmpty())
            setStoreUpi(b, upi);
        })) {
    // The printer settings are process-wide: every rig starts them as it wants them.
    QCoro::waitFor(printer::settings().setShopAuto(shopPrint));
  }

  static void setStoreUpi(TestBackend& backend, const QJsonObject& upi) {
    QJsonObject& auth = backend.data(QStringLiteral("auth"));
    QJsonArray stores = auth.value(QStringLiteral("stores")).toArray();
    for (int i = 0; i < stores.size(); ++i) {
      QJsonObject store = stores[i].toObject();
      if (store.value(QStringLiteral("slug")) == QStringLiteral("s12")) {
        store.insert(QStringLiteral("upi"), upi);
        stores[i] = store;
      }
    }
    auth.insert(QStringLiteral("stores"), stores);
  }

  // A product of the store in the backend's catalogue, by id.
  QJsonObject backendProduct(qint64 id) {
    for (const QJsonValue& p : storeProducts())
      if (p.toObject().value(QStringLiteral("id")).toInteger() == id)
        return p.toObject();
    return {};
  }
  QJsonArray storeProducts() {
    return backend.data(QStringLiteral("catalog")).value(QStringLiteral("stores")).toObject()
        .value(session.business().value(QStringLiteral("slug")).toString()).toArray();
  }
  // A product only the backend knows (added after the device fetched the catalogue).
  void addBackendProduct(const QJsonObject& product) {
    QJsonObject& data = backend.data(QStringLiteral("catalog"));
    QJsonObject stores = data.value(QStringLiteral("stores")).toObject();
    const QString slug = session.business().value(QStringLiteral("slug")).toString();
    QJsonArray list = stores.value(slug).toArray();
    list.append(product);
    stores.insert(slug, list);
    data.insert(QStringLiteral("stores"), stores);
  }
  double stockOf(qint64 id) const { return catalog.byId(id).value_or(Product()).stock(); }
  QList<BackendRequest> sales() const { return backend.requests(kSalePath); }
};
