#pragma once

// A signed-in app for the Me tab's tests: in-memory device stores, the HTTPS test
// backend, a fake location and a fake URL opener.
#include "me_fakes.h"

#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/session.h"
#include "screens/staff/checkin.h"
#include "screens/staff/me_screen.h"
#include "support/fake_platform.h"
#include "test_backend.h"
#include "ui/snack_bar.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

struct MeRig {
  FakePlatform device;
  TestBackend backend;
  FakeLocation location;
  FakeUrlOpener opener;
  std::unique_ptr<Api> api;
  std::unique_ptr<Session> session;
  std::unique_ptr<Catalog> catalog;
  std::unique_ptr<BillQueue> queue;
  std::unique_ptr<BusinessApp> app;

  MeRig() {
    api = std::make_unique<Api>(backend.baseUrl(), backend.caCertificates());
    session = std::make_unique<Session>(api.get(), &device.prefs, &device.credentials);
    catalog = std::make_unique<Catalog>(&device.prefs);
    queue = std::make_unique<BillQueue>(&device.prefs, &device.clock, &device.random);
    app = std::make_unique<BusinessApp>(device.platform(), api.get(), session.get(), catalog.get(), queue.get());
    me_screen::locate = [this] { return checkin::locateWith(&location); };
    url_opener::setCurrent(&opener);
  }
  ~MeRig() {
    me_screen::locate = [] { return checkin::locateWith(location::current()); };
    url_opener::setCurrent(nullptr);
    QTest::qWait(20);  // let requests nobody waits for settle before the backend goes
  }

  // Signs a fixture user in (with the second step where the user has one).
  bool signIn(const QString& user) {
    QCoro::waitFor(session->init());
    const LoginResult first = QCoro::waitFor(session->login(user, user + QStringLiteral("@123")));
    if (first.mfaToken)
      return QCoro::waitFor(session->verifyMfa(*first.mfaToken, QStringLiteral("246810"))).ok;
    return first.ok;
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
    return QCoro::waitFor(queue->keep(sale, session->scope(), 40));
  }

  QList<QJsonObject> bodies(const QString& path) const {
    QList<QJsonObject> out;
    for (const BackendRequest& r : backend.requests(path))
      out << r.json().value_or(QJsonObject());
    return out;
  }
};

// Snack bar texts shown while it lives.
struct Snacks {
  QSignalSpy spy{&SnackBar::instance(), &SnackBar::shown};
  QStringList texts() const {
    QStringList out;
    for (const auto& args : spy)
      out << args.value(0).toString();
    return out;
  }
};
