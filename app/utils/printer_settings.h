#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Preferences;

// How receipts print on this device: the Bluetooth receipt printer (none means
// the system print dialog), the paper width and the shop print-station switch.
// One instance per process (`printer::settings()`); the values live in the
// preferences store and are read once per process.
class PrinterSettings : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("one per process")
  Q_PROPERTY(QString mac READ mac NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(int paper READ paper NOTIFY changed)
  Q_PROPERTY(bool shopAuto READ shopAuto NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool bluetoothReady READ bluetoothReady NOTIFY changed)
public:
  // Finds the preferences store when it is needed; null when there is none.
  using StoreLookup = std::function<Preferences*()>;

  // Given values replace the current ones; absent ones stay.
  struct Change {
    std::optional<QString> mac;
    std::optional<QString> name;
    std::optional<int> paper;
  };

  static inline const QString kMacKey = QStringLiteral("printer_mac");
  static inline const QString kNameKey = QStringLiteral("printer_name");
  static inline const QString kPaperKey = QStringLiteral("printer_paper");
  static inline const QString kShopAutoKey = QStringLiteral("print_at_shop");

  // Without a lookup the store is the running app's preferences.
  explicit PrinterSettings(StoreLookup store = {}, QObject* parent = nullptr);

  const QString& mac() const { return mac_; }
  const QString& name() const { return name_; }
  int paper() const { return paper_; }
  bool shopAuto() const { return shopAuto_; }
  bool loaded() const { return loaded_; }
  bool bluetoothReady() const { return !mac_.isEmpty(); }
  // Any width below 80 mm is the narrow paper.
  bool wide() const { return paper_ >= 80; }

  // Reads the four preferences on the first call; later calls return at once.
  QCoro::Task<> load();
  // Assigns what is given, notifies, then writes mac, name and paper in that order.
  QCoro::Task<> set(Change change);
  QCoro::Task<> setShopAuto(bool value);

Q_SIGNALS:
  void changed();

private:
  void readStored(Preferences* prefs);

  StoreLookup store_;
  QString mac_;
  QString name_;
  int paper_ = 58;
  bool shopAuto_ = false;
  bool loaded_ = false;
};

namespace printer {
// The process-wide printer settings, made on first use.
PrinterSettings& settings();
}  // namespace printer
