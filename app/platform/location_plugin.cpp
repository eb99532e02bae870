#include "platform/location_plugin.h"

#include "platform/callback_waiter.h"
#include "platform/running_app.h"
#include "services.h"

#include <QCoreApplication>

#include <chrono>
#include <memory>

namespace {

Location* g_override = nullptr;

GeoFix fixOf(const services::Position& p) {
  GeoFix fix;
  fix.lat = p.latitude;
  fix.lng = p.longitude;
  fix.acc = p.accuracy;
  return fix;
}

}  // namespace

PluginLocation::PluginLocation(Lookup lookup) : lookup_(std::move(lookup)) {}

services::Geolocation* PluginLocation::service() const {
  if (lookup_)
    return lookup_();
  return static_cast<services::Geolocation*>(running_app::service(services::kGeolocation));
}

QCoro::Task<bool> PluginLocation::serviceEnabled() {
  services::Geolocation* geo = service();
  co_return geo && geo->serviceEnabled();
}

QCoro::Task<LocationPermission> PluginLocation::checkPermission() {
  services::Geolocation* geo = service();
  if (!geo)
    throw LocationError("no location service");
  co_return geo->permissionGranted() ? LocationPermission::whileInUse : LocationPermission::denied;
}

// The desktop platform has no permission prompt of its own (the system's privacy
// settings decide), so a request reads the state again.
QCoro::Task<LocationPermission> PluginLocation::requestPermission() { co_return co_await checkPermission(); }

QCoro::Task<GeoFix> PluginLocation::currentPosition(int timeLimitMs) {
  services::Geolocation* geo = service();
  if (!geo)
    throw LocationError("no location service");
  CallbackWaiter<services::Position> waiter;
  geo->currentPosition(timeLimitMs, waiter.callback());
  // Our own limit too: a plug-in that never calls back must not hold the check.
  const std::optional<services::Position> fix = co_await waiter.result(std::chrono::milliseconds(timeLimitMs));
  if (!fix)
    throw LocationError("no position within the time limit");
  if (!fix->ok)
    throw LocationError(fix->error.toStdString());
  co_return fixOf(*fix);
}

namespace location {

Location* current() {
  if (g_override)
    return g_override;
  static PluginLocation* platform = new PluginLocation();
  return platform;
}

void setCurrent(Location* location) { g_override = location; }

}  // namespace location

