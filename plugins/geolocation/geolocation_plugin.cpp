/*
 * Publishes a location service over Qt's default position source. The source is made on first need
 * and shared by all requests, while each request has its own handlers and its own finished flag.
 * One position or error from the source therefore answers every request still waiting.
 */
#include "plugin_registration.h"
#include "services.h"

#include <QGeoPositionInfoSource>
#include <QPointer>

#include <memory>

namespace {

class GeolocationService final : public services::Geolocation {
public:
  bool serviceEnabled() override { return source() != nullptr; }

  bool permissionGranted() override { return source() && source()->error() != QGeoPositionInfoSource::AccessError; }

  // Without a source, done runs before this returns; otherwise the answer comes through the
  // source's signals.
  void currentPosition(int timeoutMs, std::function<void(services::Position)> done) override {
    QGeoPositionInfoSource* src = source();
    if (!src) {
      done({false, 0, 0, 0, QStringLiteral("Location services are off.")});
      return;
    }
    src->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    // Shared by both handlers, so done runs once even if a position and an error both arrive.
    auto finished = std::make_shared<bool>(false);
    // The handlers' copies keep this context object alive after the method returns; its
    // destruction would cut both connections.
    auto ctx = std::make_shared<QObject>();
    QObject::connect(src, &QGeoPositionInfoSource::positionUpdated, ctx.get(),
                     [done, finished, ctx](const QGeoPositionInfo& info) mutable {
                       if (*finished)
                         return;
                       *finished = true;
                       const auto c = info.coordinate();
                       // An accuracy of 0 means the source gave none, not an exact position.
                       const double acc = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                                              ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
                                              : 0;
                       done({true, c.latitude(), c.longitude(), acc, {}});
                       ctx.reset();
                     });
    QObject::connect(src, &QGeoPositionInfoSource::errorOccurred, ctx.get(),
                     [done, finished, ctx](QGeoPositionInfoSource::Error) mutable {
                       if (*finished)
                         return;
                       *finished = true;
                       done({false, 0, 0, 0, QStringLiteral("Could not get the location.")});
                       ctx.reset();
                     });
    // Asked for only after both handlers are connected, so an immediate answer is not missed. A
    // timeout comes through errorOccurred.
    src->requestUpdate(timeoutMs);
  }

private:
  QGeoPositionInfoSource* source() {
    // A null result is not remembered as final: the next call tries to create the source again.
    if (!source_)
      source_ = QGeoPositionInfoSource::createDefaultSource(nullptr);
    return source_;
  }
  QPointer<QGeoPositionInfoSource> source_;
};

}  // namespace

extern "C" void tl_geolocation_plugin_register(TlPluginRegistrar* registrar) {
  static GeolocationService service;
  tl_registrar_publish(registrar, services::kGeolocation, static_cast<services::Geolocation*>(&service));
}
