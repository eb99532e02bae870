#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTranslator>

class Preferences;

namespace i18n {

struct Language {
  const char* code;
  const char* name;  // in its own script, UTF-8
};

// The 17 languages, in the order the language list shows them.
const QList<Language>& languages();

// The chosen language, process-wide and observable.
class AppLang : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString code READ code NOTIFY changed)
public:
  QString code() const { return code_; }
  void set(const QString& code);
Q_SIGNALS:
  void changed(const QString& code);

private:
  QString code_ = QStringLiteral("en");
};

AppLang& appLang();

// Loads the table from `tablePath` and the stored language from `prefs`.
QCoro::Task<> initI18n(Preferences* prefs, QString tablePath);
// Loads a table from JSON text; a table that is malformed anywhere leaves the catalog empty.
void loadTable(const QByteArray& json);
QString t(const QString& text);
// Changes and stores the language; an unknown code becomes "en".
QCoro::Task<> setLang(QString code);

// Feeds QML's qsTr() from the same table.
class TableTranslator : public QTranslator {
public:
  QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override;
  bool isEmpty() const override { return false; }
};

}  // namespace i18n
