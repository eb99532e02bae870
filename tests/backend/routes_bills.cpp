// The bills a store holds: GET "/api/v1/store/sales" lists one India-time day,
// GET "/api/v1/store/bill/{id}" gives one bill or credit note. A store's bills are
// its history in fixtures/bills.json plus every sale accepted through the sale path.
//
// A history bill carries either "at" (ISO-8601) or "days_ago" with "ist_time" (HH:MM,
// India time), so demo runs always have bills today and yesterday.
#include "test_backend.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace {

const QString kBills = QStringLiteral("bills");
const QString kSale = QStringLiteral("sale");
const QTimeZone kIst(19800);

QDate istToday() { return QDateTime::currentDateTimeUtc().toTimeZone(kIst).date(); }

// The India-time date of an ISO-8601 time; invalid when it does not parse.
QDate istDateOf(const QString& at) {
  const QDateTime t = QDateTime::fromString(at, Qt::ISODateWithMs);
  return t.isValid() ? t.toTimeZone(kIst).date() : QDate();
}

// A history bill as the backend shows it: its time fixed, defaults filled in.
QJsonObject historyBill(QJsonObject bill) {
  if (bill.contains(QStringLiteral("days_ago"))) {
    const QDate day = istToday().addDays(-bill.value(QStringLiteral("days_ago")).toInt());
    const QTime time = QTime::fromString(bill.value(QStringLiteral("ist_time")).toString(), QStringLiteral("HH:mm"));
    bill.insert(QStringLiteral("at"), QDateTime(day, time, kIst).toUTC().toString(Qt::ISODate));
    bill.remove(QStringLiteral("days_ago"));
    bill.remove(QStringLiteral("ist_time"));
  }
  if (!bill.contains(QStringLiteral("status")))
    bill.insert(QStringLiteral("status"), QStringLiteral("paid"));
  if (!bill.contains(QStringLiteral("is_return")))
    bill.insert(QStringLiteral("is_return"), false);
  return bill;
}

// A bill made through the sale path: paid unless some of it went on credit.
QJsonObject saleBill(QJsonObject bill) {
  const double credit = bill.value(QStringLiteral("pay")).toObject().value(QStringLiteral("credit")).toDouble();
  const double total = bill.value(QStringLiteral("total")).toDouble();
  QString status = QStringLiteral("paid");
  if (credit > 0)
    status = credit >= total ? QStringLiteral("unpaid") : QStringLiteral("partial");
  bill.insert(QStringLiteral("status"), status);
  bill.insert(QStringLiteral("is_return"), false);
  return bill;
}

// Every bill of the caller's store.
QList<QJsonObject> billsOf(TestBackend& backend, const Caller& who) {
  QList<QJsonObject> out;
  const QJsonArray history =
      backend.data(kBills).value(QStringLiteral("stores")).toObject().value(who.storeSlug()).toArray();
  for (const QJsonValue& v : history)
    out.append(historyBill(v.toObject()));
  for (const QJsonValue& v : backend.data(kSale).value(QStringLiteral("sales")).toArray()) {
    const QJsonObject sale = v.toObject();
    const QJsonObject bill = sale.value(QStringLiteral("answer")).toObject().value(QStringLiteral("bill")).toObject();
    if (sale.value(QStringLiteral("store")).toString() == who.storeSlug() && !bill.isEmpty())
      out.append(saleBill(bill));
  }
  return out;
}

QJsonObject rowOf(const QJsonObject& bill) {
  return QJsonObject{{QStringLiteral("id"), bill.value(QStringLiteral("id"))},
                     {QStringLiteral("bill_no"), bill.value(QStringLiteral("bill_no"))},
                     {QStringLiteral("at"), bill.value(QStringLiteral("at"))},
                     {QStringLiteral("items"), bill.value(QStringLiteral("lines")).toArray().size()},
                     {QStringLiteral("cashier"), bill.value(QStringLiteral("cashier"))},
                     {QStringLiteral("status"), bill.value(QStringLiteral("status"))},
                     {QStringLiteral("total"), bill.value(QStringLiteral("total"))},
                     {QStringLiteral("is_return"), bill.value(QStringLiteral("is_return"))}};
}

// "YYYY-MM-DD" of a real date; invalid otherwise.
QDate dayOf(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  if (!form.match(text).hasMatch())
    return QDate();
  return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

void registerBillsRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/sales"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("till"), [&](const Caller& who) {
      QDate day = istToday();
      if (r.hasQuery(QStringLiteral("day"))) {
        day = dayOf(r.queryValue(QStringLiteral("day")));
        if (!day.isValid())
          return BackendReply::error(422, QStringLiteral("day must be a date as YYYY-MM-DD."));
      }
      QList<QJsonObject> bills;
      for (const QJsonObject& b : billsOf(backend, who))
        if (istDateOf(b.value(QStringLiteral("at")).toString()) == day)
          bills.append(b);
      // Latest first.
      std::stable_sort(bills.begin(), bills.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return QDateTime::fromString(a.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs) >
               QDateTime::fromString(b.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
      });
      QJsonArray rows;
      double total = 0;
      for (const QJsonObject& b : bills) {
        rows.append(rowOf(b));
        const double amount = b.value(QStringLiteral("total")).toDouble();
        total += b.value(QStringLiteral("is_return")).toBool() ? -amount : amount;
      }
      return BackendReply::json(QJsonObject{{QStringLiteral("day"), day.toString(Qt::ISODate)},
                                            {QStringLiteral("count"), rows.size()},
                                            {QStringLiteral("total"), total},
                                            {QStringLiteral("bills"), rows}});
    });
  });

  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/bill/{}"), [&backend](const BackendRequest& r) {
    return backend.withRight(r, QStringLiteral("till"), [&](const Caller& who) {
      bool whole = false;
      const qint64 id = r.args.value(0).toLongLong(&whole);
      if (whole)
        for (const QJsonObject& b : billsOf(backend, who))
          if (b.value(QStringLiteral("id")).toInteger(-1) == id)
            return BackendReply::json(QJsonObject{{QStringLiteral("bill"), b}});
      return BackendReply::error(404, QStringLiteral("No such bill."));
    });
  });
}
