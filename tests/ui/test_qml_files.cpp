// Every QML file of the app's module is a type of Tillora by its file name, in every
// folder of the module, once the module is registered.
#include "support/test_support.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <algorithm>
#include <memory>

class TestQmlFiles : public QObject {
  Q_OBJECT

private slots:
  void everyFileIsAType() {
    test_support::registerQml();
    QStringList files;
    QDirIterator it(QStringLiteral(":/qt/qml/Tillora"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
      files << it.next();
    // The module's start-up screen, its root, a screen and a shared piece at the least.
    for (const char* name : {"StartupScreen.qml", "BusinessApp.qml", "LoginScreen.qml", "HudButton.qml"})
      QVERIFY2(std::any_of(files.cbegin(), files.cend(),
                           [name](const QString& f) { return f.endsWith(QLatin1Char('/') + QLatin1String(name)); }),
               name);
    for (const QString& file : files) {
      const QByteArray name = QFileInfo(file).completeBaseName().toUtf8();
      QVERIFY2(qmlTypeId("Tillora", 1, 0, name.constData()) >= 0, qPrintable(file));
    }
  }

  // A type from a folder of the module is made from its own file.
  void typesComeFromTheirFiles() {
    test_support::registerQml();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import Tillora\nimport QtQuick\nItem { property Item piece: HudText {} }", QUrl());
    std::unique_ptr<QObject> item(component.create());
    QVERIFY2(item, qPrintable(component.errorString()));
    auto* piece = item->property("piece").value<QObject*>();
    QVERIFY(piece);
    // A type made from a QML file is named after the file.
    QVERIFY2(QByteArray(piece->metaObject()->className()).startsWith("HudText_QMLTYPE"),
             piece->metaObject()->className());
  }
};

QTEST_MAIN(TestQmlFiles)
#include "test_qml_files.moc"
