#pragma once

#include <QCoroTask>
#include <QPointer>

// A screen's pull-to-refresh: its flag is up and shown while `load` runs, and taken
// down after it unless the screen went meanwhile. The screen has a `changed()` signal.
template <typename Screen, typename Load>
QCoro::Task<> whileRefreshing(Screen* screen, bool Screen::*flag, Load load) {
  QPointer<Screen> self(screen);
  screen->*flag = true;
  Q_EMIT screen->changed();
  co_await load();
  if (!self)
    co_return;
  self->*flag = false;
  Q_EMIT self->changed();
}
