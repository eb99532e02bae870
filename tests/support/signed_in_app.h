#pragma once

// The app's shared objects as start-up makes them (Api, Session, Catalog, BillQueue,
// BusinessApp) on in-memory device stores, against an HTTPS test backend of their own,
// signed in as the options say. Area rigs build on it and add their paths and helpers.
#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/session.h"
#include "support/fake_bluetooth_channel.h"
#include "support/fake_platform.h"
#include "support/fake_printing.h"
#include "test_backend.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

struct SignedInApp {
  enum class SignIn {
    restored,   // the user's answer and token stored on the device, the session restored from them
    tokenOnly,  // the Api carries the user's token; the session is not started
    signedOut,  // the session started with nothing stored
    none,       // nothing started: the test signs in itself (signIn())
  };
  // What differs between tests, set in a chain: Options().as("asha").withCatalogue().
  struct Options {
    QString user = QStringLiteral("ravi");
    SignIn signIn = SignIn::restored;
    QStringList rights;                          // when given, the user's rights before sign-in
    std::function<void(TestBackend&)> fixtures;  // changes to the backend's data before sign-in
    bool catalogue = false;        // restored only: the device's catalogue loaded, the store's fetched
    std::optional<QDateTime> now;  // the device clock's moment
    bool printing = false;  // fake print and share services, the bundled receipt fonts, a fake Bluetooth channel

    Options& as(const QString& name) { user = name; return *this; }
    Options& signedIn(SignIn how) { signIn = how; return *this; }
    Options& withRights(const QStringList& can) { rights = can; return *this; }
    Options& withFixtures(std::function<void(TestBackend&)> edit) { fixtures = std::move(edit); return *this; }
    Options& withCatalogue() { catalogue = true; return *this; }
    Options& at(const QDateTime& moment) { now = moment; return *this; }
    Options& withPrinting() { printing = true; return *this; }
  };

  explicit SignedInApp(const Options& options);
  ~SignedInApp();
  // Lets requests nobody waits for settle. A rig whose own fakes such a request may still
  // reach (a URL opener, a location) calls it first in its destructor: the base's own wait
  // comes after those fakes are gone.
  static void settle();
  SignedInApp(const SignedInApp&) = delete;
  SignedInApp& operator=(const SignedInApp&) = delete;

  // Signs a fixture user in through the sign-in requests (with the second step where the
  // user has one).
  bool signIn(const QString& user);

  // The requests that reached `path`, of one method.
  QList<BackendRequest> requests(const QString& method, const QString& path) const;
  static QJsonObject body(const BackendRequest& r) { return r.json().value_or(QJsonObject()); }

  // A fixture user's rights replaced, or one right added to what the user has.
  static void setRights(TestBackend& backend, const QString& user, const QStringList& can);
  static void grant(TestBackend& backend, const QString& user, const QString& right);

  TestBackend backend;
  FakePlatform device;
  FakePrinting printing;
  FakeShare share;
  FakeBluetoothChannel channel;
  Api api;
  Session session;
  Catalog catalog;
  BillQueue queue;
  std::unique_ptr<BusinessApp> app;

private:
  void restore(const QString& user);
  bool bluetooth_ = false;
};
