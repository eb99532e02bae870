#pragma once

// Stand-ins for the device's location and the system's URL opener.
#include "platform/location.h"
#include "platform/url_opener.h"
#include "services.h"

#include <QCoroTimer>
#include <QList>
#include <QUrl>

#include <chrono>
#include <optional>

class FakeLocation final : public Location {
public:
  bool enabled = true;
  bool failEnabled = false;  // serviceEnabled() throws
  LocationPermission permission = LocationPermission::whileInUse;
  std::optional<LocationPermission> afterRequest;  // what a request turns the permission into
  std::optional<GeoFix> fix = GeoFix{18.5204, 73.8567, 12.5};  // none: the platform fails
  int delayMs = 0;                                              // the fix takes this long
  int requests = 0;
  int positionCalls = 0;
  int lastLimitMs = 0;

  QCoro::Task<bool> serviceEnabled() override {
    if (failEnabled)
      throw LocationError("platform error");
    co_return enabled;
  }
  QCoro::Task<LocationPermission> checkPermission() override { co_return LocationPermission(permission); }
  QCoro::Task<LocationPermission> requestPermission() override {
    ++requests;
    if (afterRequest)
      permission = *afterRequest;
    co_return LocationPermission(permission);
  }
  QCoro::Task<GeoFix> currentPosition(int timeLimitMs) override {
    ++positionCalls;
    lastLimitMs = timeLimitMs;
    if (delayMs > 0)
      co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    if (!fix)
      throw LocationError("no fix");
    co_return GeoFix(*fix);
  }
};

class FakeUrlOpener final : public UrlOpener {
public:
  bool result = true;   // what the system answers
  bool raise = false;   // the opener throws instead
  QList<QUrl> opened;

  QCoro::Task<bool> openExternal(QUrl url) override {
    if (raise)
      throw UrlOpenError("no handler");
    opened << url;
    co_return bool(result);
  }
};

// The geolocation plug-in's service: answers at once, fails, or never calls back.
class FakeGeoService final : public services::Geolocation {
public:
  enum class Mode { answer, fail, never };
  bool enabled = true;
  bool granted = true;
  Mode mode = Mode::answer;
  services::Position position{true, 12.9716, 77.5946, 8, {}};
  int askedTimeoutMs = 0;
  std::function<void(services::Position)> pending;  // the callback of a "never" request

  bool serviceEnabled() override { return enabled; }
  bool permissionGranted() override { return granted; }
  void currentPosition(int timeoutMs, std::function<void(services::Position)> done) override {
    askedTimeoutMs = timeoutMs;
    switch (mode) {
    case Mode::answer:
      done(position);
      break;
    case Mode::fail:
      done({false, 0, 0, 0, QStringLiteral("Could not get the location.")});
      break;
    case Mode::never:
      pending = std::move(done);
      break;
    }
  }
};

class FakeUrlLauncher final : public services::UrlLauncher {
public:
  QList<QUrl> opened;
  bool open(const QUrl& url) override {
    opened << url;
    return true;
  }
};
