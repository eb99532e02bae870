/*
 * Waits for a frameSwapped of the window the item is in, then runs the step a single time. watch()
 * drops the earlier window's connection before it makes the next.
 */
#include "ui/first_frame.h"

#include <QQuickWindow>

FirstFrame::FirstFrame(std::function<void()> step, QObject* parent) : QObject(parent), step_(std::move(step)) {}

bool FirstFrame::setItem(QQuickItem* item) {
  if (item == item_)
    return false;
  if (item_)
    disconnect(item_, nullptr, this, nullptr);
  item_ = item;
  if (item_) {
    connect(item_, &QQuickItem::windowChanged, this, &FirstFrame::watch);
    watch(item_->window());
  }
  return true;
}

void FirstFrame::watch(QQuickWindow* window) {
  disconnect(frameWatch_);
  if (!window || done_)
    return;
  // frameSwapped comes from the render thread; the step runs on this thread.
  frameWatch_ = connect(
      window, &QQuickWindow::frameSwapped, this,
      [this] {
        // A second swap can already be queued when the first is handled; it stops here.
        if (done_)
          return;
        done_ = true;
        disconnect(frameWatch_);
        step_();
      },
      Qt::QueuedConnection);
}
