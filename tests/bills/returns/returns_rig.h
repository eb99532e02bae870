#pragma once

// A signed-in user's app against the HTTPS test backend for the return screens: the
// shared objects on in-memory device stores, the fake clock driving the quote's wait.
#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/session.h"
#include "support/fake_platform.h"
#include "test_backend.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

struct ReturnsRig {
  static inline const QString kBill = QStringLiteral("/api/v1/store/returns/bill");
  static inline const QString kPreview = QStringLiteral("/api/v1/store/returns/preview");
  static inline const QString kSend = QStringLiteral("/api/v1/store/returns");
  static inline const QString kRequests = QStringLiteral("/api/v1/store/returns/requests");
  static inline const QString kLimit = QStringLiteral("/api/v1/store/returns/limit");

  explicit ReturnsRig(const QString& user = QStringLiteral("ravi"))
      : api(backend.baseUrl(), backend.caCertificates()), session(&api, &device.prefs, &device.credentials),
        catalog(&device.prefs), queue(&device.prefs, &device.clock, &device.random) {
    api.setToken(backend.issueToken(user));
    app = std::make_unique<BusinessApp>(device.platform(), &api, &session, &catalog, &queue);
  }

  QJsonObject& state() { return backend.data(QStringLiteral("returns")); }
  static QJsonObject body(const BackendRequest& r) { return r.json().value_or(QJsonObject()); }
  QList<BackendRequest> posts(const QString& path) const {
    QList<BackendRequest> out;
    for (const BackendRequest& r : backend.requests(path))
      if (r.method == QLatin1String("POST"))
        out << r;
    return out;
  }
  QList<BackendRequest> gets(const QString& path) const {
    QList<BackendRequest> out;
    for (const BackendRequest& r : backend.requests(path))
      if (r.method == QLatin1String("GET"))
        out << r;
    return out;
  }
  // Another user's call straight to the backend (the owner deciding meanwhile).
  QJsonObject postAs(const QString& user, const QString& path, const QJsonObject& body) {
    Api other(backend.baseUrl(), backend.caCertificates());
    other.setToken(backend.issueToken(user));
    return QCoro::waitFor(other.postJson(path, body));
  }

  TestBackend backend;
  FakePlatform device;
  Api api;
  Session session;
  Catalog catalog;
  BillQueue queue;
  std::unique_ptr<BusinessApp> app;
};
