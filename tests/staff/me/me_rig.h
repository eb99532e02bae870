#pragma once

// A signed-in app for the Me tab's tests: in-memory device stores, the HTTPS test
// backend, a fake location and a fake URL opener.
#include "me_fakes.h"

#include "screens/staff/checkin.h"
#include "screens/staff/me_screen.h"
#include "support/signed_in_app.h"

#include <QJsonArray>

struct MeRig : SignedInApp {
  FakeLocation location;
  FakeUrlOpener opener;

  MeRig() : SignedInApp(Options().signedIn(SignIn::none)) {
    me_screen::locate = [this] { return checkin::locateWith(&location); };
    url_opener::setCurrent(&opener);
  }
  ~MeRig() {
    settle();  // a web link or check-in still under way reaches the opener and the location
    me_screen::locate = [] { return checkin::locateWith(location::current()); };
    url_opener::setCurrent(nullptr);
  }

  // A sale of the signed-in store kept in the queue.
  PendingBill keep() {
    QJsonObject item;
    item.insert(QStringLiteral("id"), 1);
    item.insert(QStringLiteral("quantity"), 1);
    item.insert(QStringLiteral("selling_price"), 40);
    QJsonObject sale;
    sale.insert(QStringLiteral("items"), QJsonArray{item});
    sale.insert(QStringLiteral("payments"), QJsonObject{{QStringLiteral("cash"), 40}});
    return QCoro::waitFor(queue.keep(sale, session.scope(), 40));
  }

  QList<QJsonObject> bodies(const QString& path) const {
    QList<QJsonObject> out;
    for (const BackendRequest& r : backend.requests(path))
      out << body(r);
    return out;
  }
};
