#include "theme/app_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

namespace app_fonts {

bool install(const QString& folder) {
  QStringList families;
  for (const char* file : {"Roboto-Regular.ttf", "Roboto-Bold.ttf", "NotoSansDevanagari-Regular.ttf"}) {
    const int id = QFontDatabase::addApplicationFont(QDir(folder).filePath(QLatin1String(file)));
    const QStringList added = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || added.isEmpty())
      return false;
    if (!families.contains(added.first()))
      families.append(added.first());
  }
  // Texts without a family of their own take the default one; a character missing from
  // the first family is looked for in the next before any face of the system.
  QFont font = QGuiApplication::font();
  font.setFamilies(families);
  QGuiApplication::setFont(font);
  return true;
}

}  // namespace app_fonts
