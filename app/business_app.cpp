#include "business_app.h"

#include "api/api.h"
#include "data/bill_queue.h"
#include "data/cart.h"
#include "data/catalog.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "platform/preferences.h"
#include "platform/running_app.h"

#include <QQmlEngine>

namespace {
QPointer<BusinessApp> g_instance;
}

BusinessApp::BusinessApp(Platform platform, Api* api, Session* session, Catalog* catalog, BillQueue* queue,
                         QObject* parent)
    : QObject(parent), platform_(std::move(platform)), api_(api), session_(session), catalog_(catalog),
      queue_(queue) {
  g_instance = this;
  running_app::install(&platform_, api_);
  screen_ = firstScreen();
  homeKey_ = session_->signedIn() ? session_->scope() : QString();
  connect(session_, &Session::changed, this, &BusinessApp::sessionChanged);
}

BusinessApp::~BusinessApp() {
  if (g_instance == this)
    g_instance = nullptr;
  running_app::remove(&platform_);
}

BusinessApp* BusinessApp::instance() { return g_instance; }

BusinessApp* BusinessApp::create(QQmlEngine*, QJSEngine*) {
  QQmlEngine::setObjectOwnership(g_instance, QQmlEngine::CppOwnership);
  return g_instance;
}

Cart* BusinessApp::cart() {
  if (!cart_)
    cart_ = new Cart(this);
  return cart_;
}

QString BusinessApp::storeNotice() const {
  if (!platform_.prefs || !platform_.prefs->setAside())
    return QString();
  return i18n::t("Data stored on this device was damaged and has been set aside. Waiting bills that could still be read "
                 "were kept.");
}

QString BusinessApp::firstScreen() const {
  if (!session_->ready())
    return QStringLiteral("progress");
  return session_->signedIn() ? QStringLiteral("home") : QStringLiteral("login");
}

void BusinessApp::sessionChanged() {
  const QString screen = firstScreen();
  const QString key = screen == QLatin1String("home") ? session_->scope() : QString();
  if (key != homeKey_) {
    homeKey_ = key;
    Q_EMIT homeKeyChanged();
  }
  if (screen != screen_) {
    screen_ = screen;
    Q_EMIT firstScreenChanged();
  }
}
