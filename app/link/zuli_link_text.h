#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <span>

class QJSEngine;
class QQmlEngine;
struct ZuliApp;

// The suite link's own texts: a built-in table of 12 languages keyed by the exact
// English text; texts and languages outside it go to the app's ordinary translation.
namespace zuli_link_text {

// The 12 language codes of the table, in the order of its columns.
const QStringList& languages();

// One row of the table: the English text and its translations in column order.
struct Row {
  const char* english;
  const char* translations[12];
};
std::span<const Row> rows();

// The suite translation of a fixed English text in the chosen language (i18n::appLang).
QString rt(const QString& text);
inline QString rt(const char* text) { return rt(QString::fromUtf8(text)); }
// The same in a given language.
QString rtIn(const QString& text, const QString& lang);

// The description of a suite app in the chosen language: its registry text for the
// language when there is a non-empty one, else the table's translation of its English text.
QString zuliAbout(const ZuliApp& app);
QString zuliAboutIn(const ZuliApp& app, const QString& lang);

// The label of a shared-profile key, translated; an unknown key is itself translated.
QString zuliFieldName(const QString& key);
QString zuliFieldNameIn(const QString& key, const QString& lang);

}  // namespace zuli_link_text

// QML's door to the table: ZuliText.rt("Ask", I18n.appLang). Handing the language in
// makes the binding follow a language change.
class ZuliText : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  static ZuliText* create(QQmlEngine*, QJSEngine*);
  Q_INVOKABLE QString rt(const QString& text, const QString& lang) const;
  Q_INVOKABLE QString fieldName(const QString& key, const QString& lang) const;

private:
  ZuliText() = default;
};
