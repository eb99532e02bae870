/*
 * Gives QML a countdown text that is computed at each read from the clock, so no remaining time is
 * stored. The setters and a periodic timer only emit changed(), which makes bindings read text()
 * again.
 */
#include "link/places/zuli_places_countdown.h"

#include "link/places/zuli_places.h"
#include "platform/clock.h"

namespace {

Clock* placesClock() {
  // Static, so the fallback clock outlives every state holding its pointer.
  static SystemClock system;
  ZuliPlaces* places = ZuliPlaces::instance();
  return places && places->clock() ? places->clock() : &system;
}

}  // namespace

ZuliPlacesCountdownState::ZuliPlacesCountdownState(QObject* parent)
    : ZuliPlacesCountdownState(placesClock(), parent) {}

ZuliPlacesCountdownState::ZuliPlacesCountdownState(Clock* clock, QObject* parent) : QObject(parent), clock_(clock) {
  // Ticking twice a minute keeps the shown minute at most about 30 seconds behind.
  timer_ = clock_->every(30000, [this] { Q_EMIT changed(); });
}

ZuliPlacesCountdownState::~ZuliPlacesCountdownState() = default;

void ZuliPlacesCountdownState::setUntil(const QString& until) {
  if (until == until_)
    return;
  until_ = until;
  Q_EMIT changed();
}

void ZuliPlacesCountdownState::setAfter(const QString& after) {
  if (after == after_)
    return;
  after_ = after;
  Q_EMIT changed();
}

QString ZuliPlacesCountdownState::text() const { return zuli_places::countdownText(until_, after_, clock_->now()); }
