#pragma once

#include <QCoroTask>

#include <stdexcept>

// The answer of a location permission check or request.
enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

// One position fix: degrees and metres.
struct GeoFix {
  double lat = 0;
  double lng = 0;
  double acc = 0;
};

// A position could not be had: a platform error or the time limit passing.
class LocationError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The device's location service. The operations may throw LocationError.
class Location {
public:
  virtual ~Location() = default;
  virtual QCoro::Task<bool> serviceEnabled() = 0;
  virtual QCoro::Task<LocationPermission> checkPermission() = 0;
  virtual QCoro::Task<LocationPermission> requestPermission() = 0;
  // One high-accuracy fix without a distance filter, within `timeLimitMs`.
  virtual QCoro::Task<GeoFix> currentPosition(int timeLimitMs) = 0;
};

namespace location {

// The location in use: the one set, else the platform's (the "geolocation" plug-in).
Location* current();
// Replaces it (tests); null brings back the platform's.
void setCurrent(Location* location);

}  // namespace location
