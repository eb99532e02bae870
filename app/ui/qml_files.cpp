#include "ui/qml_files.h"

#include <QFile>
#include <QQmlEngine>
#include <QUrl>

namespace qml_files {

void registerAll() {
  static bool done = false;
  if (done)
    return;
  done = true;
  // The module's qmldir names each of its QML files with its type and path. Reading it
  // reads one small resource; walking the resource folders would read the start of every
  // file's data, that is every page of the module's QML sources.
  const QString root = QStringLiteral(":/qt/qml/Tillora/");
  QFile qmldir(root + QStringLiteral("qmldir"));
  if (!qmldir.open(QIODevice::ReadOnly)) {
    qWarning("qml_files: the module's qmldir is missing");
    return;
  }
  // A type line: "Name 1.0 folder/File.qml".
  for (const QByteArray& line : qmldir.readAll().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || !QChar::isUpper(uchar(parts[0][0])) ||
        parts[1].isEmpty() || !QChar::isDigit(uchar(parts[1][0])) || !parts[2].endsWith(".qml"))
      continue;
    qmlRegisterType(QUrl(QStringLiteral("qrc") + root + QString::fromUtf8(parts[2])), "Tillora", 1, 0,
                    parts[0].constData());
  }
}

}  // namespace qml_files
