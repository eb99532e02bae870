#pragma once

#include <QObject>

// Tells when the app returns to the foreground.
class AppLifecycle : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
Q_SIGNALS:
  void resumed();
};

// Follows the application state: active again after being inactive is a return.
class QtAppLifecycle final : public AppLifecycle {
  Q_OBJECT
public:
  explicit QtAppLifecycle(QObject* parent = nullptr);

private:
  bool wasInactive_ = false;
};
