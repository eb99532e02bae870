#pragma once

#include "platform/location.h"

#include <functional>

namespace services {
class Geolocation;
}

// The location through the "geolocation" plug-in service.
class PluginLocation final : public Location {
public:
  using Lookup = std::function<services::Geolocation*()>;
  // Without a lookup the service is the running app's plug-in.
  explicit PluginLocation(Lookup lookup = {});

  QCoro::Task<bool> serviceEnabled() override;
  QCoro::Task<LocationPermission> checkPermission() override;
  QCoro::Task<LocationPermission> requestPermission() override;
  QCoro::Task<GeoFix> currentPosition(int timeLimitMs) override;

private:
  services::Geolocation* service() const;
  Lookup lookup_;
};
