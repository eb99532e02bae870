/*
 * Turns Qt's application state changes into resumed(), emitted on activation only after another
 * state was seen; without a QGuiApplication nothing is connected.
 */
#include "platform/app_lifecycle.h"

#include <QGuiApplication>

QtAppLifecycle::QtAppLifecycle(QObject* parent) : AppLifecycle(parent) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app)
    return;
  connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
      if (wasInactive_)
        Q_EMIT resumed();
      wasInactive_ = false;
    } else {
      wasInactive_ = true;
    }
  });
}
