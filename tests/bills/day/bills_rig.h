#pragma once

// A signed-in user on in-memory device stores against the HTTPS test backend, with
// fake print and share services: the user restored from the device as at start-up,
// the catalogue fetched once, the device clock at a chosen moment.
#include "support/signed_in_app.h"

#include <QCoroTask>
#include <QJsonArray>

struct BillsRig : SignedInApp {
  static inline const QString kSalesPath = QStringLiteral("/api/v1/store/sales");
  static inline const QString kSalePath = QStringLiteral("/api/v1/store/sale");

  explicit BillsRig(const QString& user = QStringLiteral("ravi"),
                    const QDateTime& now = QDateTime::currentDateTimeUtc())
      : SignedInApp(Options().as(user).withCatalogue().at(now).withPrinting()) {
    // The printer settings are process-wide: the system print dialog on 58 mm paper.
    choosePrinter(QString(), QString(), 58);
  }

  // One line of a sale JSON, as the cart writes it.
  static QJsonObject item(qint64 id, double qty, double price, bool free = false, int parent = -1) {
    QJsonObject line;
    line.insert(QStringLiteral("id"), id);
    line.insert(QStringLiteral("quantity"), qty);
    line.insert(QStringLiteral("selling_price"), price);
    line.insert(QStringLiteral("mrp"), price);
    line.insert(QStringLiteral("discount"), 0);
    line.insert(QStringLiteral("tax_rate"), 5);
    line.insert(QStringLiteral("is_free"), free);
    line.insert(QStringLiteral("is_cold"), false);
    line.insert(QStringLiteral("parent_cart_idx"), parent < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(parent));
    return line;
  }
  static QJsonObject sale(const QJsonArray& items, double cash) {
    QJsonObject pay;
    pay.insert(QStringLiteral("cash"), cash);
    pay.insert(QStringLiteral("card"), 0);
    pay.insert(QStringLiteral("upi"), 0);
    pay.insert(QStringLiteral("credit"), 0);
    QJsonObject s;
    s.insert(QStringLiteral("items"), items);
    s.insert(QStringLiteral("customer_id"), QJsonValue::Null);
    s.insert(QStringLiteral("payments"), pay);
    s.insert(QStringLiteral("discount"), 0);
    return s;
  }

  // Keeps a sale of product 101 on the device without sending it.
  PendingBill keep(double total = 265, QJsonObject payload = {}, QString scope = {}) {
    if (payload.isEmpty())
      payload = sale(QJsonArray{item(101, 1, total)}, total);
    return QCoro::waitFor(queue.keep(payload, scope.isEmpty() ? session.scope() : scope, total));
  }
  // Keeps a sale and has the backend refuse it with `message`.
  PendingBill keepRefused(const QString& message, QJsonObject payload = {}) {
    const PendingBill bill = keep(265, payload);
    backend.setFault(kSalePath, BackendFault::answer(BackendReply::error(422, message)), 1);
    const SendResult r = QCoro::waitFor(queue.send(&api, bill));
    if (r.outcome != SendOutcome::refused)
      qWarning("the backend did not refuse the bill");
    return queue.forScope(session.scope()).last();
  }

  // Adds a bill to the store's history.
  void addHistoryBill(const QJsonObject& bill, const QString& store = QStringLiteral("s12")) {
    QJsonObject& data = backend.data(QStringLiteral("bills"));
    QJsonObject stores = data.value(QStringLiteral("stores")).toObject();
    QJsonArray list = stores.value(store).toArray();
    list.append(bill);
    stores.insert(store, list);
    data.insert(QStringLiteral("stores"), stores);
  }

  double stockOf(qint64 id) const { return catalog.byId(id).value_or(Product()).stock(); }
  QList<BackendRequest> salesRequests() const { return backend.requests(kSalesPath); }
};
