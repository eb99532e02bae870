/*
 * Holds the app's shared services for QML and derives the first screen and the home key from the
 * session, again on each session change. If the preferences store cannot be opened at
 * construction, a coroutine retries until it opens and then reloads session, queue and catalog in
 * that order. Until that ends, storeNotice() reports the store as busy.
 */
#include "business_app.h"

#include "api/api.h"
#include "data/bill_queue.h"
#include "data/cart.h"
#include "data/catalog.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "platform/preferences.h"
#include "platform/running_app.h"

#include <QCoroTimer>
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
  // Set before the signal is connected, so the first change is compared with the real starting
  // state.
  homeKey_ = session_->signedIn() ? session_->scope() : QString();
  connect(session_, &Session::changed, this, &BusinessApp::sessionChanged);
  if (platform_.prefs && !platform_.prefs->available()) {
    storeBusy_ = true;
    // Not awaited: the constructor returns while the retries go on in the event loop.
    reopenStore();
  }
}

// The app may be destroyed during any wait, so self is checked after each one before a member is
// used.
QCoro::Task<> BusinessApp::reopenStore() {
  QPointer<BusinessApp> self(this);
  Preferences* prefs = platform_.prefs;
  bool open = false;
  while (!open) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(kStoreRetryMs));
    if (!self)
      co_return;
    open = co_await prefs->reopen();
    if (!self)
      co_return;
  }
  // The signed-in user, the waiting bills and the products were never read: they are now.
  co_await session_->init();
  if (!self)
    co_return;
  co_await queue_->load();
  if (!self)
    co_return;
  // Comes after the session's init(), because the scope is read from the session.
  co_await catalog_->load(session_->scope());
  if (!self)
    co_return;
  storeBusy_ = false;
  Q_EMIT storeNoticeChanged();
}

BusinessApp::~BusinessApp() {
  // Only the current instance clears the pointer; a newer one stays registered.
  if (g_instance == this)
    g_instance = nullptr;
  running_app::remove(&platform_);
}

BusinessApp* BusinessApp::instance() { return g_instance; }

const Clock* BusinessApp::runningClock() { return g_instance ? g_instance->platform_.clock : nullptr; }

BusinessApp* BusinessApp::create(QQmlEngine*, QJSEngine*) {
  // Keeps the QML engine from deleting an object that C++ owns. The app must exist before QML
  // first asks for it.
  QQmlEngine::setObjectOwnership(g_instance, QQmlEngine::CppOwnership);
  return g_instance;
}

Cart* BusinessApp::cart() {
  if (!cart_)
    cart_ = new Cart(this);
  return cart_;
}

QString BusinessApp::storeNotice() const {
  // A busy store hides the notice about damaged data until it is open.
  if (storeBusy_)
    return i18n::t("This device's storage is in use by another program. Sales cannot be kept until it is free; trying "
                   "again…");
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
  // The key is updated before the screen, so a handler of firstScreenChanged already reads the new
  // scope.
  if (key != homeKey_) {
    homeKey_ = key;
    Q_EMIT homeKeyChanged();
  }
  if (screen != screen_) {
    screen_ = screen;
    Q_EMIT firstScreenChanged();
  }
}
