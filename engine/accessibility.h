#pragma once

#include <QPointer>
#include <QQuickWindow>
#include <QWindow>

class QAccessibleInterface;
class QQmlEngine;

namespace engine_accessibility {

// Screen readers list only top-level windows with an accessible root; an embedded
// view has a foreign parent and would vanish. This never-shown window lends the
// view's accessible tree a top-level home.
class RootWindow : public QWindow {
public:
  explicit RootWindow(QQuickWindow* view);
  QAccessibleInterface* accessibleRoot() const override;

private:
  QPointer<QQuickWindow> view_;
};

// Loads Qt Quick's own types into `engine` before the view can change size; see the
// definition for why the order matters.
void prepare(QQmlEngine* engine);

}  // namespace engine_accessibility
