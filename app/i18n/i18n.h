#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTranslator>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class Preferences;
class QJSEngine;
class QQmlEngine;

// Translation of the app's English texts into the chosen language.
//
// QML: qsTr("English text"); a language change re-evaluates it in place.
// C++: i18n::t("English text"). A text a controller composes in C++ must re-read on a
// language change: give the property a NOTIFY signal and call
// i18n::retranslates(this, &MyScreen::textsChanged) in the constructor.
// Texts kept in tables and translated later: mark them QT_TR_NOOP("...").
namespace i18n {

struct Language {
  const char* code;
  const char* name;  // in its own script, UTF-8
};

// The 17 languages, in the order the language list shows them.
const QList<Language>& languages();
bool isKnown(const QString& code);

// The chosen language, process-wide and observable. QML: the singleton I18n
// (I18n.appLang, I18n.languages, I18n.setLang(code)).
class AppLang : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(I18n)
  QML_SINGLETON
  Q_PROPERTY(QString code READ code NOTIFY changed)
  Q_PROPERTY(QString appLang READ code NOTIFY changed)
  // [{code, name}] in the list's order; names in their own scripts.
  Q_PROPERTY(QVariantList languages READ languageList CONSTANT)
public:
  static AppLang* create(QQmlEngine*, QJSEngine*);

  QString code() const { return code_; }
  void set(const QString& code);
  QVariantList languageList() const;

  // Changes and stores the language (see i18n::setLang).
  Q_INVOKABLE void setLang(const QString& code);

Q_SIGNALS:
  void changed(const QString& code);

private:
  // One per process: QML gets it through create(), C++ through appLang().
  AppLang() = default;
  friend AppLang& appLang();
  QString code_ = QStringLiteral("en");
};

AppLang& appLang();

// Re-emits `signal` of `receiver` on every language change (see the note above).
template <typename Receiver, typename Signal>
QMetaObject::Connection retranslates(Receiver* receiver, Signal signal) {
  return QObject::connect(&appLang(), &AppLang::changed, receiver, signal);
}

// Reads the stored language from `prefs` and keeps the table's path: the table itself is
// read when a language other than English is first needed.
QCoro::Task<> initI18n(Preferences* prefs, QString tablePath);
// Uses a table given as JSON text instead of the file; a table that is malformed anywhere
// leaves every language untranslated.
void loadTable(const QByteArray& json);
QString t(const QString& text);
inline QString t(const char* text) { return t(QString::fromUtf8(text)); }
// Changes and stores the language; an unknown code becomes "en". A failed store is ignored.
QCoro::Task<> setLang(QString code);

// Feeds QML's qsTr() from the same table.
class TableTranslator : public QTranslator {
public:
  QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override;
  bool isEmpty() const override { return false; }
};

}  // namespace i18n
