#include "support/test_support.h"

#include "ui/qml_files.h"

#include <QCoroQml>
#include <QDateTime>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QTest>

#include <time.h>

extern void qml_register_types_Tillora();

namespace test_support {

void registerQml() {
  static bool done = false;
  if (done)
    return;
  done = true;
  QQuickStyle::setStyle(QStringLiteral("Material"));
  QCoro::Qml::registerTypes();
  qml_register_types_Tillora();
  qml_files::registerAll();
}

QString sourceDir() { return qEnvironmentVariable("TILLORA_SOURCE_DIR"); }
QString buildDir() { return qEnvironmentVariable("TILLORA_BUILD_DIR"); }

void failOnQmlWarnings() {
  QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!.*OpenType support missing).*$")));
}

void indiaDayRows() {
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<QByteArray>("zone");
  QTest::addColumn<QDate>("today");
  // 01:30 in India on the 18th; noon of the 17th on the device.
  QTest::newRow("India a day ahead") << QDateTime(QDate(2026, 12, 17), QTime(20, 0), Qt::UTC)
                                     << QByteArray("America/Los_Angeles") << QDate(2026, 12, 18);
  // 23:59:59 in India on the 17th; already the 18th on the device.
  QTest::newRow("the device a day ahead") << QDateTime(QDate(2026, 12, 17), QTime(18, 29, 59), Qt::UTC)
                                          << QByteArray("Asia/Tokyo") << QDate(2026, 12, 17);
  // Midnight in India at the start of March; still February on the device.
  QTest::newRow("India's new month") << QDateTime(QDate(2027, 2, 28), QTime(18, 30), Qt::UTC)
                                     << QByteArray("Europe/London") << QDate(2027, 3, 1);
  // The last day of a leap February in India; already March on the device.
  QTest::newRow("a leap February") << QDateTime(QDate(2028, 2, 29), QTime(17, 0), Qt::UTC)
                                   << QByteArray("Pacific/Kiritimati") << QDate(2028, 2, 29);
}

DeviceZone::DeviceZone(const QByteArray& zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
  qputenv("TZ", zone);
  tzset();
}

DeviceZone::~DeviceZone() {
  if (had_)
    qputenv("TZ", old_);
  else
    qunsetenv("TZ");
  tzset();
}

}  // namespace test_support
