#include "startup_screen.h"

#include <QColor>
#include <QQuickView>
#include <QTimer>
#include <QUrl>

namespace startup_screen {

void showThen(QQuickView* view, std::function<void()> restore, int fallbackMs) {
  // The window's clear colour is the theme's background: the screens draw over it
  // and no screen needs a full-window rectangle of its own.
  view->setColor(QColor(0x07, 0x0A, 0x12));
  view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Tillora/StartupScreen.qml")));
  // Owned by the view: gone with it, and with it every way to call `restore`.
  auto* once = new QObject(view);
  const auto run = [once, restore = std::move(restore)] {
    if (once->property("done").toBool())
      return;
    once->setProperty("done", true);
    once->deleteLater();
    restore();
  };
  // Swapped on the render thread; restoring runs on the UI thread, after the frame.
  QObject::connect(view, &QQuickWindow::frameSwapped, once, run, Qt::QueuedConnection);
  QTimer::singleShot(fallbackMs, once, run);
}

}  // namespace startup_screen
