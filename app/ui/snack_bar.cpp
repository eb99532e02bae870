/*
 * Keeps one message and a single-shot timer that hides it; a new message restarts the full time.
 */
#include "ui/snack_bar.h"

#include <QJSEngine>

SnackBar::SnackBar() {
  hide_.setSingleShot(true);
  hide_.setInterval(kShowMs);
  connect(&hide_, &QTimer::timeout, this, &SnackBar::dismiss);
}

SnackBar& SnackBar::instance() {
  static SnackBar bar;
  return bar;
}

SnackBar* SnackBar::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
  return &instance();
}

void SnackBar::show(const QString& text) {
  if (text.isEmpty())
    return;
  text_ = text;
  showing_ = true;
  // Lets a view notice the same text shown twice.
  ++serial_;
  hide_.start();
  Q_EMIT changed();
  Q_EMIT shown(text);
}

void SnackBar::dismiss() {
  // Nothing is announced when no message is showing.
  if (!showing_)
    return;
  hide_.stop();
  showing_ = false;
  Q_EMIT changed();
}
