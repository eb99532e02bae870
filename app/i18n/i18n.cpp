#include "i18n/i18n.h"

#include "platform/preferences.h"

#include <QFile>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QVariantMap>

#include <optional>

namespace i18n {
namespace {

// Only the table's path is kept; the file is read when a language other than English
// is first needed, and only that language's entries stay (nothing at all while the app
// shows English). Guarded by g_mutex.
QString g_tablePath;
std::optional<QByteArray> g_tableText;  // a table given as text instead of the file
QString g_tableLang;                    // the language g_lang holds
QHash<QString, QString> g_lang;
QMutex g_mutex;
QPointer<Preferences> g_prefs;

// The table's text; a missing or unreadable file reads as an empty table (English shows).
QByteArray tableText() {
  if (g_tableText)
    return *g_tableText;
  QFile file(g_tablePath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Forgets the language read out of the table, so the next need reads it afresh.
void forgetLanguage() {
  g_tableLang.clear();
  g_lang.clear();
}

// The entries of one language; none when the table is malformed, since one malformed
// language leaves every language untranslated.
QHash<QString, QString> readLanguage(const QByteArray& json, const QString& code) {
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  if (!doc.isObject())
    return {};
  const QJsonObject root = doc.object();
  for (auto it = root.begin(); it != root.end(); ++it)
    if (!it.value().isObject())
      return {};
  QHash<QString, QString> table;
  const QJsonObject entries = root.value(code).toObject();
  for (auto e = entries.begin(); e != entries.end(); ++e) {
    // Values are read as text; an empty one would blank the English, so it counts as missing.
    const QString text = e.value().isString() ? e.value().toString() : e.value().toVariant().toString();
    if (!text.isEmpty())
      table.insert(e.key(), text);
  }
  return table;
}

}  // namespace

bool isKnown(const QString& code) {
  for (const auto& l : languages())
    if (code == QLatin1String(l.code))
      return true;
  return false;
}

const QList<Language>& languages() {
  static const QList<Language> list{
      {"en", "English"},
      {"hi", "हिंदी"},
      {"mr", "मराठी"},
      {"bn", "বাংলা"},
      {"te", "తెలుగు"},
      {"ta", "தமிழ்"},
      {"gu", "ગુજરાતી"},
      {"kn", "ಕನ್ನಡ"},
      {"ml", "മലയാളം"},
      {"pa", "ਪੰਜਾਬੀ"},
      {"or", "\u0B13\u0B21\u0B3C\u0B3F\u0B06"},
      {"as", "\u0985\u09B8\u09AE\u09C0\u09AF\u09BC\u09BE"},
      {"ne", "नेपाली"},
      {"sa", "संस्कृतम्"},
      {"mai", "मैथिली"},
      {"kok", "कोंकणी"},
      {"doi", "डोगरी"},
  };
  return list;
}

void AppLang::set(const QString& code) {
  if (code == code_)
    return;
  code_ = code;
  Q_EMIT changed(code_);
}

AppLang* AppLang::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(&appLang(), QJSEngine::CppOwnership);
  return &appLang();
}

QVariantList AppLang::languageList() const {
  QVariantList out;
  for (const auto& l : languages())
    out.append(QVariantMap{{QStringLiteral("code"), QString::fromUtf8(l.code)},
                           {QStringLiteral("name"), QString::fromUtf8(l.name)}});
  return out;
}

void AppLang::setLang(const QString& code) {
  // Runs on by itself; the change shows at once, the store completes later.
  i18n::setLang(code);
}

AppLang& appLang() {
  static AppLang lang;
  return lang;
}

void loadTable(const QByteArray& json) {
  QMutexLocker lock(&g_mutex);
  g_tableText = json;
  forgetLanguage();
}

QCoro::Task<> initI18n(Preferences* prefs, QString tablePath) {
  g_prefs = prefs;
  {
    QMutexLocker lock(&g_mutex);
    g_tablePath = tablePath;
    g_tableText.reset();
    forgetLanguage();
  }
  if (prefs) {
    const auto stored = prefs->getString(QString::fromUtf8("app_lang"));
    if (stored && isKnown(*stored))
      appLang().set(*stored);
  }
  co_return;
}

QString t(const QString& text) {
  const QString code = appLang().code();
  if (text.isEmpty() || code == QLatin1String("en"))
    return text;
  QMutexLocker lock(&g_mutex);
  if (code != g_tableLang) {
    g_lang = readLanguage(tableText(), code);
    g_tableLang = code;
  }
  const auto entry = g_lang.constFind(text);
  return entry == g_lang.constEnd() ? text : *entry;
}

QCoro::Task<> setLang(QString code) {
  if (!isKnown(code))
    code = QString::fromUtf8("en");
  appLang().set(code);
  if (g_prefs)
    co_await g_prefs->set(QString::fromUtf8("app_lang"), code);
}

QString TableTranslator::translate(const char*, const char* sourceText, const char*, int) const {
  const QString source = QString::fromUtf8(sourceText);
  const QString out = t(source);
  // A null string tells Qt there is no translation, so the English shows.
  return out == source ? QString() : out;
}

}  // namespace i18n
