#pragma once

// A signed-in owner's app against the HTTPS test backend for the Today dashboard,
// team attendance and the held messages.
#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/session.h"
#include "support/fake_platform.h"
#include "test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

struct TodayRig {
  explicit TodayRig(const QString& user = QStringLiteral("asha"))
      : api(backend.baseUrl(), backend.caCertificates()), session(&api, &device.prefs, &device.credentials),
        catalog(&device.prefs), queue(&device.prefs, &device.clock, &device.random) {
    api.setToken(backend.issueToken(user));
    app = std::make_unique<BusinessApp>(device.platform(), &api, &session, &catalog, &queue);
  }

  QList<BackendRequest> requests(const QString& method, const QString& path) const {
    QList<BackendRequest> out;
    for (const BackendRequest& r : backend.requests(path))
      if (r.method == method)
        out << r;
    return out;
  }
  static QJsonObject body(const BackendRequest& r) { return r.json().value_or(QJsonObject()); }

  TestBackend backend;
  FakePlatform device;
  Api api;
  Session session;
  Catalog catalog;
  BillQueue queue;
  std::unique_ptr<BusinessApp> app;
};
