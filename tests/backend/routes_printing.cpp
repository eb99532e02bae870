// The shop's print station: its status, a test page, and printing a bill there.
// Jobs are queued whatever the station's state; an open station prints them.
#include "test_backend.h"

namespace {

// Reports the print station of the caller's store and queues jobs for it in the "print_station"
// data. Each route asks for the "till" right. The two POST routes check their input, then pass a
// small job object to queued(), which stores it and answers with the station's state.
const QString kStation = QStringLiteral("print_station");
const QString kSale = QStringLiteral("sale");

// A store without an entry reads as an empty object, so it is reported as offline with an empty
// name instead of as an error.
QJsonObject stationOf(TestBackend& backend, const Caller& who) {
  const QJsonObject s = backend.data(kStation).value(QStringLiteral("stations")).toObject().value(who.storeSlug()).toObject();
  return QJsonObject{{QStringLiteral("online"), s.value(QStringLiteral("online")).toBool(false)},
                     {QStringLiteral("name"), s.value(QStringLiteral("name")).toString()}};
}

// A bill the store has made (through the sale path).
bool billOfStore(TestBackend& backend, const Caller& who, qint64 id) {
  for (const QJsonValue& v : backend.data(kSale).value(QStringLiteral("sales")).toArray()) {
    const QJsonObject sale = v.toObject();
    const QJsonObject bill = sale.value(QStringLiteral("answer")).toObject().value(QStringLiteral("bill")).toObject();
    // Store and id must both match, so another store's bill ends in the same 404 as an unknown id.
    if (sale.value(QStringLiteral("store")).toString() == who.storeSlug() && bill.value(QStringLiteral("id")).toInteger(-1) == id)
      return true;
  }
  return false;
}

BackendReply queued(TestBackend& backend, const Caller& who, const QJsonObject& job) {
  // `state` is a reference into the backend's data, but toArray() gives a copy, so the longer list
  // has to be inserted again to take effect.
  QJsonObject& state = backend.data(kStation);
  QJsonArray jobs = state.value(QStringLiteral("jobs")).toArray();
  QJsonObject entry = job;
  entry.insert(QStringLiteral("store"), who.storeSlug());
  entry.insert(QStringLiteral("by"), who.username());
  jobs.append(entry);
  state.insert(QStringLiteral("jobs"), jobs);
  return BackendReply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("station"), stationOf(backend, who)}});
}

}  // namespace

void registerPrintingRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/print-station"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("till"), [&](const Caller& who) {
      return BackendReply::json(QJsonObject{{QStringLiteral("station"), stationOf(backend, who)}});
    });
  });

  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/print-station/test"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("till"), [&](const Caller& who) {
      if (!r.json())
        return BackendReply::error(422, QStringLiteral("The body must be a JSON object."));
      return queued(backend, who, QJsonObject{{QStringLiteral("kind"), QStringLiteral("test")}});
    });
  });

  backend.route(QStringLiteral("POST"), QStringLiteral("/api/v1/store/bill/{}/print-at-shop"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("till"), [&](const Caller& who) {
      // No member of the body is read; it just has to be an object.
      if (!r.json())
        return BackendReply::error(422, QStringLiteral("The body must be a JSON object."));
      bool whole = false;
      // Text such as "12a" leaves `whole` false and is answered as an unknown bill.
      const qint64 id = r.args.value(0).toLongLong(&whole);
      if (!whole || !billOfStore(backend, who, id))
        return BackendReply::error(404, QStringLiteral("No such bill."));
      return queued(backend, who, QJsonObject{{QStringLiteral("kind"), QStringLiteral("bill")}, {QStringLiteral("bill_id"), id}});
    });
  });
}
