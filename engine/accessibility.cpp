#include "accessibility.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>

#include <cstdlib>

namespace engine_accessibility {

RootWindow::RootWindow(QQuickWindow* view) : view_(view) {}

QAccessibleInterface* RootWindow::accessibleRoot() const {
  return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
}

// Qt Quick looks up, once per process, where the Accessible attached properties of an
// item live, and keeps the answer for good. The first item to ask is the view's
// content item when the view first changes size while a screen reader is listening,
// which for an embedded view comes before the app has loaded anything of Qt Quick.
// The answer kept then is "nowhere": for the rest of the run every item is nameless,
// stateless (hidden items read as showing) and fixed in the tree. Importing Qt Quick
// here registers its types first, so the first lookup finds them.
void prepare(QQmlEngine* engine) {
  QQmlComponent quick(engine);
  quick.setData("import QtQuick\nQtObject {}", QUrl());
}

}  // namespace engine_accessibility

#if defined(__linux__)
namespace {
// Qt 6.4 reads the AT-SPI screen-reader switch once, when the application starts,
// and never listens for it again: a screen reader started after the program would
// find nothing. Registering with the accessibility bus whenever there is one (at
// start, or as soon as a screen reader brings one up) lets it attach at any time.
// This must be set before the application object exists, so it runs when the engine
// library is loaded; a value the user set is left alone.
__attribute__((constructor)) void listenForScreenReadersAtAnyTime() {
  setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 0);
}
}  // namespace
#endif
