#pragma once

// A signed-in member of staff on in-memory device stores against the HTTPS test
// backend, the store's catalogue fetched once. Default user: kiran (MG Road store,
// rights till, stock, owner).
#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/session.h"
#include "support/fake_platform.h"
#include "test_backend.h"
#include "ui/snack_bar.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

struct StockRig {
  static inline const QString kBase = QStringLiteral("/api/v1/store/stock");

  // `can`, when given, replaces the user's list of rights before sign-in.
  explicit StockRig(const QString& user = QStringLiteral("kiran"), const QStringList& can = {})
      : api(backend.baseUrl(), backend.caCertificates()), session(&api, &device.prefs, &device.credentials),
        catalog(&device.prefs), queue(&device.prefs, &device.clock, &device.random) {
    if (!can.isEmpty())
      setRights(user, can);
    const QString token = backend.issueToken(user);
    api.setToken(token);
    const QJsonObject me = QCoro::waitFor(api.get(QStringLiteral("/api/v1/store/me")));
    api.setToken(std::nullopt);
    device.prefs.values.insert(Session::kMeKey, QString::fromUtf8(QJsonDocument(me).toJson(QJsonDocument::Compact)));
    device.credentials.secrets.insert(Session::kTokenKey, token);
    QCoro::waitFor(session.init());
    QTest::qWait(50);  // the background refresh of the user
    QCoro::waitFor(catalog.load(session.scope()));
    QCoro::waitFor(refreshQuietly(&catalog, &api));  // a user without the right gets none
    app = std::make_unique<BusinessApp>(device.platform(), &api, &session, &catalog, &queue);
    backend.clearLog();
  }

  // QCoro::waitFor never returns for a task that throws.
  static QCoro::Task<> refreshQuietly(Catalog* catalog, Api* api) {
    try {
      co_await catalog->refresh(api);
    } catch (...) {
    }
  }

  void setRights(const QString& user, const QStringList& can) {
    QJsonObject& auth = backend.data(QStringLiteral("auth"));
    QJsonArray users = auth.value(QStringLiteral("users")).toArray();
    for (int i = 0; i < users.size(); ++i) {
      QJsonObject u = users[i].toObject();
      if (u.value(QStringLiteral("username")).toString() == user) {
        u.insert(QStringLiteral("can"), QJsonArray::fromStringList(can));
        users[i] = u;
      }
    }
    auth.insert(QStringLiteral("users"), users);
  }

  // The store's part of the stock fixture (a copy).
  QJsonObject store() {
    return backend.data(QStringLiteral("stock")).value(QStringLiteral("stores")).toObject()
        .value(session.business().value(QStringLiteral("slug")).toString()).toObject();
  }
  QJsonObject countOf(qint64 id) {
    for (const QJsonValue& c : store().value(QStringLiteral("counts")).toArray())
      if (c.toObject().value(QStringLiteral("id")).toInteger() == id)
        return c.toObject();
    return {};
  }
  QList<BackendRequest> requests(const QString& path) const { return backend.requests(kBase + path); }
  void fault(const QString& path, BackendFault f, int times = -1) { backend.setFault(kBase + path, std::move(f), times); }

  TestBackend backend;
  FakePlatform device;
  Api api;
  Session session;
  Catalog catalog;
  BillQueue queue;
  std::unique_ptr<BusinessApp> app;
};

// The texts the app's snack bar shows from now on.
struct SnackLog {
  SnackLog() : spy(&SnackBar::instance(), &SnackBar::shown) {}
  QStringList texts() const {
    QStringList out;
    for (const auto& call : spy)
      out << call.at(0).toString();
    return out;
  }
  QSignalSpy spy;
};

inline QJsonObject bodyOf(const BackendRequest& r) { return r.json().value_or(QJsonObject()); }
