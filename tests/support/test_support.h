#pragma once

#include <QByteArray>
#include <QString>

namespace test_support {

// Registers the app's QML module and the QCoro types once per test process.
void registerQml();
// Source and build folders, from the environment CTest gives every test.
QString sourceDir();
QString buildDir();
// Fails the running test on any QML warning (except a harmless font notice).
void failOnQmlWarnings();

// Test rows of moments where the device's date and India's differ: columns "now"
// (QDateTime, UTC), "zone" (QByteArray, the device's zone) and "today" (QDate in India).
void indiaDayRows();

// The device's time zone (the TZ variable) while it lives; the one before comes back
// after. For dates that must follow India time, not the device's zone.
class DeviceZone {
public:
  explicit DeviceZone(const QByteArray& zone);
  ~DeviceZone();
  DeviceZone(const DeviceZone&) = delete;
  DeviceZone& operator=(const DeviceZone&) = delete;

private:
  bool had_;
  QByteArray old_;
};

}  // namespace test_support
