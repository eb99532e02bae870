#pragma once

// A bill queue on in-memory device stores, posting to the HTTPS test backend.
#include "api/api.h"
#include "data/bill_queue.h"
#include "support/fake_platform.h"
#include "test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace queue_rig {

inline const QString kSalePath = QStringLiteral("/api/v1/store/sale");

// The catalogue fixture's products of a store.
inline QJsonArray productsOf(TestBackend& backend, const QString& store) {
  return backend.data(QStringLiteral("catalog")).value(QStringLiteral("stores")).toObject().value(store).toArray();
}

// A sale JSON of the cart's shape for one product of the store.
inline QJsonObject saleOf(TestBackend& backend, const QString& store, int productIndex = 0, double qty = 1) {
  const QJsonObject p = productsOf(backend, store).at(productIndex).toObject();
  // The fixture keeps prices as text, as the backend sends them.
  auto number = [&p](const char* key) { return p.value(QLatin1String(key)).toVariant().toDouble(); };
  const double price = number("selling_price");
  QJsonObject item{{QStringLiteral("id"), p.value(QStringLiteral("id"))},
                   {QStringLiteral("quantity"), qty},
                   {QStringLiteral("selling_price"), price},
                   {QStringLiteral("mrp"), number("mrp")},
                   {QStringLiteral("discount"), 0},
                   {QStringLiteral("tax_rate"), number("tax_rate")},
                   {QStringLiteral("is_free"), false},
                   {QStringLiteral("is_cold"), false},
                   {QStringLiteral("parent_cart_idx"), QJsonValue::Null}};
  return QJsonObject{{QStringLiteral("items"), QJsonArray{item}},
                     {QStringLiteral("customer_id"), QJsonValue::Null},
                     {QStringLiteral("payments"), QJsonObject{{QStringLiteral("cash"), price * qty},
                                                              {QStringLiteral("card"), 0},
                                                              {QStringLiteral("upi"), 0},
                                                              {QStringLiteral("credit"), 0}}},
                     {QStringLiteral("discount"), 0},
                     {QStringLiteral("notes"), QString()},
                     {QStringLiteral("gift_card_no"), QString()},
                     {QStringLiteral("loyalty_points_redeem"), 0},
                     {QStringLiteral("carry_bags"), QJsonArray()}};
}

// The sales the backend holds under a client uid.
inline int held(TestBackend& backend, const QString& uid) {
  int n = 0;
  for (const QJsonValue& s : backend.data(QStringLiteral("sale")).value(QStringLiteral("sales")).toArray())
    n += s.toObject().value(QStringLiteral("client_uid")).toString() == uid ? 1 : 0;
  return n;
}

inline int heldTotal(TestBackend& backend) {
  return int(backend.data(QStringLiteral("sale")).value(QStringLiteral("sales")).toArray().size());
}

// The client uids of the sale posts the backend received, in order.
inline QStringList postedUids(TestBackend& backend) {
  QStringList out;
  for (const auto& r : backend.requests(kSalePath))
    out << r.json().value_or(QJsonObject()).value(QStringLiteral("client_uid")).toString();
  return out;
}

struct Rig {
  explicit Rig(const QString& user = QStringLiteral("ravi"))
      : api(backend.baseUrl(), backend.caCertificates()), queue(&device.prefs, &device.clock, &device.random) {
    api.setToken(backend.issueToken(user));
    api.setStallTimeout(400);
  }
  QJsonObject sale(int productIndex = 0) { return saleOf(backend, QStringLiteral("s12"), productIndex); }

  TestBackend backend;
  Api api;
  FakePlatform device;
  BillQueue queue;
};

}  // namespace queue_rig
