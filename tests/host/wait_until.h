#pragma once

#include <QElapsedTimer>
#include <QTest>

// Waits, handling events, until `condition` holds or `ms` have passed; the condition's last answer.
template <typename F>
bool waitUntil(F&& condition, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (condition())
      return true;
    QTest::qWait(10);
  }
  return condition();
}
