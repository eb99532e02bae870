/*
 * Backs the tabbed home: it picks the tabs from the session's rights, mirrors session and queue
 * state to QML, and starts the background work. The view's first frame triggers start(), which
 * loads the catalogue if its scope differs, turns on automatic sending, refreshes the catalogue
 * and finally sends waiting bills. The tab list is set in the constructor and not changed later,
 * so the index stays a valid position in it. Coroutines can outlive the shell, so they check a
 * guarded pointer after a wait before using members.
 */
#include "screens/shell/home_shell.h"

#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "link/zuli_hookup.h"
#include "link/zuli_open_tab.h"
#include "platform/app_lifecycle.h"
#include "ui/snack_bar.h"

#include <QQuickItem>
#include <QQuickWindow>

HomeShell::HomeShell(QObject* parent) : HomeShell(BusinessApp::instance(), parent) {}

HomeShell::HomeShell(BusinessApp* app, QObject* parent)
    : QObject(parent), app_(app), tabs_(tabsFor(app ? app->session() : nullptr)) {
  i18n::retranslates(this, &HomeShell::textsChanged);
  if (!app)
    return;
  connect(app->session(), &Session::changed, this, &HomeShell::textsChanged);
  // waiting() counts bills for the session's scope, so a session change can alter the number even
  // when the queue itself hasn't changed.
  connect(app->session(), &Session::changed, this, &HomeShell::queueChanged);
  connect(app->queue(), &BillQueue::changed, this, &HomeShell::queueChanged);
  if (auto* lifecycle = app->platform().lifecycle)
    connect(lifecycle, &AppLifecycle::resumed, this, &HomeShell::resumed);
  // This catches requests made while the shell exists; one set earlier is picked up by the
  // openAsked() call in start().
  connect(&zuli_hookup::zuliOpenTab(), &zuli_hookup::OpenTabRequest::changed, this, &HomeShell::openAsked);
}

QStringList HomeShell::tabsFor(const Session* s) {
  QStringList tabs;
  if (s) {
    if (s->can(QStringLiteral("owner")))
      tabs << QStringLiteral("today");
    if (s->isBusinessOwner())
      tabs << QStringLiteral("insights");
    if (s->can(QStringLiteral("till")))
      tabs << QStringLiteral("till") << QStringLiteral("bills");
    if (s->can(QStringLiteral("stock")))
      tabs << QStringLiteral("stock");
  }
  // Added without any right, so the list is never empty, which the bounds in setIndex() rely on. A
  // session with just the till right gets till, bills, me.
  tabs << QStringLiteral("me");
  return tabs;
}

QString HomeShell::label(const QString& key) {
  if (key == QLatin1String("today"))
    return i18n::t(QStringLiteral("Today"));
  if (key == QLatin1String("insights"))
    return i18n::t(QStringLiteral("Insights"));
  if (key == QLatin1String("till"))
    return i18n::t(QStringLiteral("Till"));
  if (key == QLatin1String("bills"))
    return i18n::t(QStringLiteral("Bills"));
  if (key == QLatin1String("stock"))
    return i18n::t(QStringLiteral("Stock"));
  return i18n::t(QStringLiteral("Me"));
}

QString HomeShell::icon(const QString& key) {
  if (key == QLatin1String("today"))
    return QStringLiteral("insights");
  if (key == QLatin1String("insights"))
    return QStringLiteral("query_stats");
  if (key == QLatin1String("till"))
    return QStringLiteral("point_of_sale");
  if (key == QLatin1String("bills"))
    return QStringLiteral("receipt_long");
  if (key == QLatin1String("stock"))
    return QStringLiteral("inventory_2");
  return QStringLiteral("person");
}

QString HomeShell::sentText(int sent) {
  // Zero also stands for a pass that threw, because sendWaiting() reports a failure as nothing
  // sent.
  if (sent < 1)
    return i18n::t(QStringLiteral("Still offline — the bills are safe on this phone."));
  return i18n::t(QStringLiteral("Sent")) + QStringLiteral(": ") + QString::number(sent);
}

QStringList HomeShell::labels() const {
  QStringList out;
  for (const auto& key : tabs_)
    out << label(key);
  return out;
}

QStringList HomeShell::icons() const {
  QStringList out;
  for (const auto& key : tabs_)
    out << icon(key);
  return out;
}

void HomeShell::setIndex(int index) {
  // Out-of-range values are clamped, not refused: with three tabs, 7 selects 2 and -1 selects 0.
  index = qBound(0, index, int(tabs_.size()) - 1);
  if (index == index_)
    return;
  index_ = index;
  Q_EMIT indexChanged();
}

QString HomeShell::title() const {
  const QString name = app_ ? app_->session()->businessName() : QString();
  return name.isEmpty() ? i18n::t(QStringLiteral("TALVEX Business")) : name;
}

int HomeShell::waiting() const { return app_ ? app_->queue()->waitingFor(app_->session()->scope()) : 0; }

bool HomeShell::sending() const { return app_ && app_->queue()->sending(); }

void HomeShell::setView(QQuickItem* view) {
  if (firstFrame_.setItem(view))
    Q_EMIT viewChanged();
}

// indexOf() gives -1 for an unknown key, which qMax turns into the first tab.
void HomeShell::onTab(const QString& key) { setIndex(qMax(0, int(tabs_.indexOf(key)))); }

QCoro::Task<> HomeShell::start() {
  if (started_ || !app_)
    co_return;
  // Set before the first wait, so a second call made while the sequence is still running returns
  // at once.
  started_ = true;
  Q_EMIT startedChanged();
  QPointer<HomeShell> self(this);
  Session* session = app_->session();
  Catalog* catalog = app_->catalog();
  BillQueue* queue = app_->queue();
  Api* api = app_->api();

  if (catalog->scope() != session->scope()) {
    co_await catalog->load(session->scope());
    if (!self)
      co_return;
  }
  // The queue may keep calling this function after the sequence has ended, so it holds a guarded
  // pointer and reads the scope afresh on each call instead of a copy taken now.
  QPointer<Session> current(session);
  queue->startAuto(api, [current] { return current ? current->scope() : QString(); });
  auto push = ZuliPush::start();  // not awaited
  openAsked();
  // The refresh is skipped for users who have neither the till nor the stock right.
  if (session->can(QString::fromUtf8("till")) || session->can(QString::fromUtf8("stock"))) {
    try {
      co_await catalog->refresh(api);
    } catch (...) {
      // The cached catalogue stays.
    }
    if (!self)
      co_return;
  }
  // A failed pass is dropped silently; automatic sending was already started above.
  try {
    co_await queue->sendAll(api, session->scope());
  } catch (...) {
  }
}

void HomeShell::openAsked() {
  auto& request = zuli_hookup::zuliOpenTab();
  if (!request.value())
    return;
  // Copied, because the request is cleared below while the key came from inside it.
  const QString key = *request.value();
  if (tabs_.contains(key))
    setIndex(int(tabs_.indexOf(key)));
  // Cleared even when this user has no such tab, so an unusable request doesn't linger and open
  // later.
  request.set(std::nullopt);
}

void HomeShell::resumed() {
  if (app_ && app_->queue())
    app_->queue()->sendInBackground(app_->api(), app_->session()->scope());
}

QCoro::Task<QString> HomeShell::sendWaiting() {
  QPointer<HomeShell> self(this);
  int sent = 0;
  if (app_) {
    BillQueue* queue = app_->queue();
    Api* api = app_->api();
    const QString scope = app_->session()->scope();
    try {
      sent = co_await queue->sendAll(api, scope);
    } catch (...) {
      sent = 0;
    }
  }
  // Built from static functions, so the caller still gets the text if the shell was destroyed
  // during the wait; only the snack bar is skipped.
  const QString text = sentText(sent);
  if (self)
    snack::show(text);
  co_return text;
}

void HomeShell::tapWaiting() {
  auto run = sendWaiting();  // runs on by itself and shows its snack bar
}
