#pragma once

#include "link/apps/zuli_apps.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// An update offer of the registry: a newer build of a suite app and its package.
struct ZuliUpdate {
  ZuliApp app;
  qint64 build = 0;
  qint64 size = 0;      // the package's bytes; 0 when the registry gives none
  QString zip;          // the package's https address
  bool install = false;  // to install an app not on the device; never here
  QString sha256;       // the package's digest in lower-case hex; empty when not given

  bool isSelf() const { return app.id == QLatin1String("business"); }
};

namespace zuli_update {

// The number of updates on offer; the apps button shows it as its badge.
class UpdateCount : public QObject {
  Q_OBJECT
public:
  int value() const { return value_; }
  void set(int value);
Q_SIGNALS:
  void changed(int value);

private:
  int value_ = 0;
};
UpdateCount& zuliUpdateCount();

// The offer of one registry row for a device running `build`; none unless its "windows"
// object names a newer build and an https package address.
std::optional<ZuliUpdate> zuliOffer(const ZuliApp& app, qint64 build, const QStringList& abis, bool android,
                                    bool install = false);
QCoro::Task<std::optional<ZuliUpdate>> zuliSelfUpdate(bool force = false);
// Offers for the suite's other apps: none on this system.
QCoro::Task<QList<ZuliUpdate>> zuliOtherUpdates();

// A whole number of an update record: 0 when missing, none when not a number.
std::optional<qint64> wholeOr0(const QJsonObject& o, const char* key);

// The build's date in India time, "DD-MM-YYYY".
QString zuliBuildDate(qint64 build);

}  // namespace zuli_update
