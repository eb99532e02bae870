#pragma once

// A signed-in user's app against the HTTPS test backend for the return screens: the
// shared objects on in-memory device stores, the fake clock driving the quote's wait.
#include "support/signed_in_app.h"

#include <QCoroTask>
#include <QJsonArray>

struct ReturnsRig : SignedInApp {
  static inline const QString kBill = QStringLiteral("/api/v1/store/returns/bill");
  static inline const QString kPreview = QStringLiteral("/api/v1/store/returns/preview");
  static inline const QString kSend = QStringLiteral("/api/v1/store/returns");
  static inline const QString kRequests = QStringLiteral("/api/v1/store/returns/requests");
  static inline const QString kLimit = QStringLiteral("/api/v1/store/returns/limit");

  explicit ReturnsRig(const QString& user = QStringLiteral("ravi"))
      : SignedInApp(Options().as(user).signedIn(SignIn::tokenOnly)) {}

  QJsonObject& state() { return backend.data(QStringLiteral("returns")); }
  QList<BackendRequest> posts(const QString& path) const { return requests(QStringLiteral("POST"), path); }
  QList<BackendRequest> gets(const QString& path) const { return requests(QStringLiteral("GET"), path); }
  // Another user's call straight to the backend (the owner deciding meanwhile).
  QJsonObject postAs(const QString& user, const QString& path, const QJsonObject& body) {
    Api other(backend.baseUrl(), backend.caCertificates());
    other.setToken(backend.issueToken(user));
    return QCoro::waitFor(other.postJson(path, body));
  }
};
