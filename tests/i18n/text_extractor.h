#pragma once

#include <QList>
#include <QString>

// Finds the translatable literals of the app's sources: i18n::t("...") in its
// common C++ spellings, qsTr("...") in QML, and QT_TR_NOOP / QT_TRANSLATE_NOOP marks.
namespace text_extractor {

struct Found {
  QString text;
  int line = 0;
};

enum class Language { Cpp, Qml };

// Comments blanked out (line breaks kept), string and character literals untouched.
QString stripComments(const QString& source);
QList<Found> extract(const QString& source, Language language);

}  // namespace text_extractor
