#include "support/test_support.h"

#include "ui/qml_files.h"

#include <QCoroQml>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QTest>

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

}  // namespace test_support
