#pragma once

// A signed-in member of staff on in-memory device stores against the HTTPS test
// backend, the store's catalogue fetched once. Default user: kiran (MG Road store,
// rights till, stock, owner).
#include "support/signed_in_app.h"

#include <QJsonArray>

struct StockRig : SignedInApp {
  static inline const QString kBase = QStringLiteral("/api/v1/store/stock");

  // `can`, when given, replaces the user's list of rights before sign-in.
  explicit StockRig(const QString& user = QStringLiteral("kiran"), const QStringList& can = {})
      : SignedInApp(Options().as(user).withRights(can).withCatalogue()) {}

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
};

inline QJsonObject bodyOf(const BackendRequest& r) { return SignedInApp::body(r); }
