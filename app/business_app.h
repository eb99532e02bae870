#pragma once

#include "data/bill_queue.h"
#include "data/cart.h"
#include "data/catalog.h"
#include "data/session.h"
#include "platform/platform.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class Api;
class QJSEngine;
class QQmlEngine;

// The application root's shared objects. QML reaches them through the singleton
// `App` (App.session, App.cart, ...); they live as long as the app.
class BusinessApp : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(App)
  QML_SINGLETON
  Q_PROPERTY(Session* session READ session CONSTANT)
  Q_PROPERTY(Catalog* catalog READ catalog CONSTANT)
  Q_PROPERTY(BillQueue* queue READ queue CONSTANT)
  Q_PROPERTY(Cart* cart READ cart CONSTANT)
  Q_PROPERTY(QString firstScreen READ firstScreen NOTIFY firstScreenChanged)
  Q_PROPERTY(QString homeKey READ homeKey NOTIFY homeKeyChanged)
  // Told on screen: stored data that could not be read was set aside at start-up, or
  // the store is held by another program (until it opens again).
  Q_PROPERTY(QString storeNotice READ storeNotice NOTIFY storeNoticeChanged)
public:
  BusinessApp(Platform platform, Api* api, Session* session, Catalog* catalog, BillQueue* queue,
              QObject* parent = nullptr);
  ~BusinessApp() override;

  static BusinessApp* instance();
  // The running app's clock; none while no app runs (the system's clock then).
  static const Clock* runningClock();
  static BusinessApp* create(QQmlEngine*, QJSEngine*);

  const Platform& platform() const { return platform_; }
  Api* api() const { return api_; }
  Session* session() const { return session_; }
  Catalog* catalog() const { return catalog_; }
  BillQueue* queue() const { return queue_; }
  // The one cart, made on first use and never cleared on a change of user.
  Cart* cart();

  // "progress" until the session is ready, "login" while nobody is signed in, else "home".
  QString firstScreen() const;
  // The identity of the home shell: a new scope gets a fresh one.
  QString homeKey() const { return homeKey_; }
  QString storeNotice() const;
  // How often a store another program holds is tried again.
  static constexpr int kStoreRetryMs = 2000;

Q_SIGNALS:
  void firstScreenChanged();
  void homeKeyChanged();
  void storeNoticeChanged();

private:
  void sessionChanged();
  // Opens the store again until it opens, then restores what start-up could not read.
  QCoro::Task<> reopenStore();

  Platform platform_;
  Api* api_;
  Session* session_;
  Catalog* catalog_;
  BillQueue* queue_;
  Cart* cart_ = nullptr;
  QString screen_;
  QString homeKey_;
  bool storeBusy_ = false;
};
