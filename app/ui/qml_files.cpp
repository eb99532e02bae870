#include "ui/qml_files.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QQmlEngine>
#include <QUrl>

namespace qml_files {

void registerAll() {
  static bool done = false;
  if (done)
    return;
  done = true;
  const QString root = QStringLiteral(":/qt/qml/Tillora");
  QDirIterator it(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    qmlRegisterType(QUrl(QStringLiteral("qrc") + path), "Tillora", 1, 0,
                    QFileInfo(path).completeBaseName().toUtf8().constData());
  }
}

}  // namespace qml_files
