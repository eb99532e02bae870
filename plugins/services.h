// The services the native plug-ins publish to the app, by name. The app reaches
// them through the engine's service lookup and casts to these interfaces.
#ifndef TILLORA_PLUGIN_SERVICES_H
#define TILLORA_PLUGIN_SERVICES_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace services {

inline constexpr char kGeolocation[] = "geolocation";
inline constexpr char kBluetoothPrinter[] = "bluetooth_printer";
inline constexpr char kPrinting[] = "printing";
inline constexpr char kShare[] = "share";
inline constexpr char kUrlLauncher[] = "url_launcher";

struct Position {
  bool ok = false;
  double latitude = 0;
  double longitude = 0;
  double accuracy = 0;
  QString error;
};

class Geolocation {
public:
  virtual ~Geolocation() = default;
  virtual bool serviceEnabled() = 0;
  virtual bool permissionGranted() = 0;
  // Asks for one high-accuracy fix; the callback runs once, on the UI thread.
  virtual void currentPosition(int timeoutMs, std::function<void(Position)> done) = 0;
};

class UrlLauncher {
public:
  virtual ~UrlLauncher() = default;
  // Hands the link to the system; only http, https, tel and mailto are allowed.
  virtual bool open(const QUrl& url) = 0;
};

// How a print through the system dialog ended.
struct PrintOutcome {
  enum class Status { Printed, Cancelled, Failed };
  Status status = Status::Failed;
  QString error;  // why it failed, for the log
};

class Printing {
public:
  virtual ~Printing() = default;
  // Shows the system print dialog for a PDF on a roll page of the given width,
  // as tall as the receipt, with the given margin on every side. `done` runs once,
  // on the UI thread, when the dialog has ended.
  virtual void printPdf(const QByteArray& pdf, const QString& jobName, double rollWidthMm, double marginMm,
                        std::function<void(PrintOutcome)> done) = 0;
};

class Share {
public:
  virtual ~Share() = default;
  // Offers a file to the user; returns an empty text on success, else the failure.
  virtual QString shareFile(const QString& path, const QString& mimeType) = 0;
};

// Receipt printers are reached over Bluetooth LE from the app itself; this
// service only reports whether the platform has a Bluetooth stack at all.
class BluetoothPrinter {
public:
  virtual ~BluetoothPrinter() = default;
  virtual bool available() = 0;
};

}  // namespace services

#endif
