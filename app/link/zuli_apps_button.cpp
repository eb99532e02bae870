/*
 * Gives the apps button its update count and tip, and starts the update check after the button's
 * window has shown a frame. setView follows the item, watchWindow follows the item's window, and
 * checkAsked_ limits each object to one check.
 */
#include "link/zuli_apps_button.h"

#include "i18n/i18n.h"
#include "link/zuli_link_text.h"

#include <QQuickItem>
#include <QQuickWindow>

ZuliAppsButtonState::ZuliAppsButtonState(QObject* parent) : QObject(parent) {
  // Set before any check can start, since a hidden place drops its messages.
  place_.setShown(true);
  connect(&zuli_update::zuliUpdateCount(), &zuli_update::UpdateCount::changed, this,
          &ZuliAppsButtonState::countChanged);
  i18n::retranslates(this, &ZuliAppsButtonState::countChanged);
}

int ZuliAppsButtonState::count() const { return zuli_update::zuliUpdateCount().value(); }

QString ZuliAppsButtonState::tip() const {
  using zuli_link_text::rt;
  if (count() < 1)
    return rt("TALVEX apps");
  return rt("TALVEX apps") + QStringLiteral(" · ") + rt("Update available");
}

void ZuliAppsButtonState::setView(QQuickItem* view) {
  if (view == view_)
    return;
  if (view_)
    disconnect(view_, nullptr, this, nullptr);
  view_ = view;
  if (view_) {
    connect(view_, &QQuickItem::windowChanged, this, &ZuliAppsButtonState::watchWindow);
    // windowChanged tells only of later changes, and the item may already be in a window.
    watchWindow(view_->window());
  }
  Q_EMIT viewChanged();
}

void ZuliAppsButtonState::watchWindow(QQuickWindow* window) {
  // An item that moves to another window must not leave a watch on the old one.
  disconnect(frameWatch_);
  if (!window || checkAsked_)
    return;
  // frameSwapped comes from the render thread; the check runs on this thread.
  frameWatch_ = connect(
      window, &QQuickWindow::frameSwapped, this,
      [this] {
        // Calls queued before the disconnect still arrive, so the flag is tested again here.
        if (checkAsked_)
          return;
        checkAsked_ = true;
        disconnect(frameWatch_);
        auto run = zuli_update::zuliCheckForUpdates(QPointer<ZuliUpdatePlace>(&place_));  // runs on by itself
      },
      Qt::QueuedConnection);
}
