#pragma once

// A signed-in till on in-memory device stores against the HTTPS test backend: the
// user restored from the device as at start-up, the catalogue fetched once.
#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/session.h"
#include "support/fake_platform.h"
#include "test_backend.h"
#include "utils/printer_settings.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

struct TillRig {
  static inline const QString kSalePath = QStringLiteral("/api/v1/store/sale");
  static inline const QString kLookupPath = QStringLiteral("/api/v1/store/lookup");
  static inline const QString kCustomersPath = QStringLiteral("/api/v1/store/customers");

  // `upi`, when given, becomes the store's UPI account {"id", "name"} before sign-in.
  explicit TillRig(const QString& user = QStringLiteral("ravi"), bool shopPrint = false,
                   const QJsonObject& upi = QJsonObject())
      : api(backend.baseUrl(), backend.caCertificates()), session(&api, &device.prefs, &device.credentials),
        catalog(&device.prefs), queue(&device.prefs, &device.clock, &device.random) {
    if (!upi.isEmpty())
      setStoreUpi(upi);
    const QString token = backend.issueToken(user);
    api.setToken(token);
    const QJsonObject me = QCoro::waitFor(api.get(QStringLiteral("/api/v1/store/me")));
    api.setToken(std::nullopt);
    device.prefs.values.insert(QStringLiteral("business.me"),
                               QString::fromUtf8(QJsonDocument(me).toJson(QJsonDocument::Compact)));
    device.credentials.secrets.insert(QStringLiteral("business.token"), token);
    QCoro::waitFor(session.init());
    QTest::qWait(50);  // the background refresh of the user
    QCoro::waitFor(catalog.load(session.scope()));
    QCoro::waitFor(catalog.refresh(&api));
    app = std::make_unique<BusinessApp>(device.platform(), &api, &session, &catalog, &queue);
    // The printer settings are process-wide: every rig starts them as it wants them.
    QCoro::waitFor(printer::settings().setShopAuto(shopPrint));
    backend.clearLog();
  }

  void setStoreUpi(const QJsonObject& upi) {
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

  TestBackend backend;
  FakePlatform device;
  Api api;
  Session session;
  Catalog catalog;
  BillQueue queue;
  std::unique_ptr<BusinessApp> app;
};
