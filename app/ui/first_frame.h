#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <functional>

class QQuickWindow;

// Runs a step once, after the first frame of the window an item is shown in: work
// that must not delay the first picture (a start-up sequence, an update check).
class FirstFrame : public QObject {
  Q_OBJECT
public:
  explicit FirstFrame(std::function<void()> step, QObject* parent = nullptr);

  QQuickItem* item() const { return item_; }
  // Watches the window of `item` (and the one it moves to). False when unchanged.
  bool setItem(QQuickItem* item);
  // True once the step has been run.
  bool done() const { return done_; }

private:
  void watch(QQuickWindow* window);

  std::function<void()> step_;
  QPointer<QQuickItem> item_;
  QMetaObject::Connection frameWatch_;
  bool done_ = false;
};
