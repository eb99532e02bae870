/*
 * Checks translation from the JSON table, the choice and storing of the language, and the live
 * update of QML texts. The language, the table and the preferences store are shared by the whole
 * process, so init() resets them before each test and each data row. Tests then load a table or
 * run initI18n again with their own store and path, switch the language, and compare what i18n::t,
 * the Qt translator or a QML object shows.
 */
#include "i18n/i18n.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The gaps matter as much as the entries: "Blank" is present but empty, Tamil has only "Cancel",
// and Marathi has no table at all.
const QByteArray kTable = R"({
  "hi": {"Cancel": "रद्द करें", "OK": "ठीक है", "Sent: %1": "भेजे गए: %1", "Blank": ""},
  "ta": {"Cancel": "ரத்து"}
})";

// A controller whose text is composed in C++ and follows the language.
class Greeting : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY textsChanged)
public:
  // The title is composed anew at each read and never cached, so emitting textsChanged on a
  // language change is enough for a QML binding to fetch the new text.
  Greeting() { i18n::retranslates(this, &Greeting::textsChanged); }
  // The number goes in after the lookup, because the table's key is the text with its %1 still in
  // place.
  QString title() const { return i18n::t("Sent: %1").arg(3); }
Q_SIGNALS:
  void textsChanged();
};

}  // namespace

class TestI18n : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    qmlRegisterType<Greeting>("I18nTest", 1, 0, "Greeting");
  }
  void init() {
    // The null store and the missing file detach i18n from the previous test's preferences and
    // folder. loadTable has to follow, since initI18n is expected to drop a table loaded before
    // it.
    QCoro::waitFor(i18n::initI18n(nullptr, QStringLiteral("/nonexistent/i18n.json")));
    i18n::loadTable(kTable);
    i18n::appLang().set(QStringLiteral("en"));
  }

  void translates_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("english is the text itself") << "en" << "Cancel" << "Cancel";
    QTest::newRow("hindi entry") << "hi" << "Cancel" << "रद्द करें";
    QTest::newRow("no entry shows English") << "hi" << "Sign in" << "Sign in";
    QTest::newRow("language without a table") << "mr" << "Cancel" << "Cancel";
    // An empty entry counts as no entry; otherwise a label would turn blank in Hindi.
    QTest::newRow("empty translation shows English") << "hi" << "Blank" << "Blank";
    QTest::newRow("empty text, english") << "en" << "" << "";
    QTest::newRow("empty text, hindi") << "hi" << "" << "";
    QTest::newRow("empty text, tamil") << "ta" << "" << "";
  }
  void translates() {
    QFETCH(QString, lang);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    i18n::appLang().set(lang);
    QCOMPARE(i18n::t(text), expected);
  }

  void malformedTableLeavesEverythingEnglish_data() {
    QTest::addColumn<QByteArray>("json");
    // The Hindi part is well formed here, yet it must not be used: one bad language rejects the
    // whole table.
    QTest::newRow("a language holds a list") << QByteArray(R"({"hi": {"Cancel": "रद्द करें"}, "ta": ["x"]})");
    QTest::newRow("not an object") << QByteArray(R"(["hi"])");
    QTest::newRow("does not parse") << QByteArray(R"({"hi": {"Cancel": )");
    QTest::newRow("empty") << QByteArray();
  }
  void malformedTableLeavesEverythingEnglish() {
    QFETCH(QByteArray, json);
    // init() has already loaded a good table with a Hindi "Cancel". English afterwards therefore
    // shows that a failed load also clears the old table instead of keeping it.
    i18n::loadTable(json);
    i18n::appLang().set(QStringLiteral("hi"));
    QCOMPARE(i18n::t("Cancel"), QStringLiteral("Cancel"));
  }

  void initReadsTableAndStoredLanguage_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("tableExists");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("stored hindi") << QVariant(QStringLiteral("hi")) << true << "hi" << "रद्द करें";
    // A stored code outside the language list, or a value that is not a string, starts the app in
    // English.
    QTest::newRow("stored xx starts in English") << QVariant(QStringLiteral("xx")) << true << "en" << "Cancel";
    QTest::newRow("nothing stored") << QVariant() << true << "en" << "Cancel";
    QTest::newRow("stored number") << QVariant(qint64(5)) << true << "en" << "Cancel";
    // The stored language holds even without a table; only its texts fall back to English.
    QTest::newRow("missing table") << QVariant(QStringLiteral("hi")) << false << "hi" << "Cancel";
  }
  void initReadsTableAndStoredLanguage() {
    QFETCH(QVariant, stored);
    QFETCH(bool, tableExists);
    QFETCH(QString, lang);
    QFETCH(QString, cancel);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("i18n.json"));
    if (tableExists) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(kTable);
    }
    // Any "stale" in the result would mean that initI18n kept an earlier table. The missing-table
    // row depends on this most, as no file replaces the entry there.
    i18n::loadTable(R"({"hi": {"Cancel": "stale"}})");
    MemoryPreferences prefs;
    // An invalid QVariant stands for a key that was never written, so it is left out of the store.
    if (stored.isValid())
      prefs.values.insert(QStringLiteral("app_lang"), stored);
    QCoro::waitFor(i18n::initI18n(&prefs, path));
    QCOMPARE(i18n::appLang().code(), lang);
    QCOMPARE(i18n::t("Cancel"), cancel);
  }

  // The table is read when a language other than English is first needed, never at an
  // English start: a file made after the start serves the first switch, and a file gone
  // by the next switch leaves that language in English.
  void tableReadWhenALanguageNeedsIt() {
    // With nothing stored the start is English, so initI18n succeeds although the file does not
    // exist yet.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("i18n.json"));
    MemoryPreferences prefs;
    QCoro::waitFor(i18n::initI18n(&prefs, path));
    i18n::TableTranslator translator;
    QCOMPARE(i18n::t("Cancel"), QStringLiteral("Cancel"));
    // Unlike t(), which returns the English text itself, the translator answers a missing entry
    // with an empty string.
    QCOMPARE(translator.translate("", "Cancel", nullptr, -1), QString());

    QFile table(path);
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write(kTable);
    // Closing flushes the buffered text to disk before setLang reads the file.
    table.close();
    QCoro::waitFor(i18n::setLang(QStringLiteral("hi")));
    QCOMPARE(i18n::t("Cancel"), QStringLiteral("रद्द करें"));
    QCOMPARE(translator.translate("", "OK", nullptr, -1), QStringLiteral("ठीक है"));

    // The table just read had a Tamil "Cancel" as well. English after this switch shows that the
    // file is read again for the new language and that the earlier contents are not reused.
    QVERIFY(table.remove());
    QCoro::waitFor(i18n::setLang(QStringLiteral("ta")));
    QCOMPARE(i18n::t("Cancel"), QStringLiteral("Cancel"));
  }

  void setLangStoresAndFallsBackToEnglish_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("failWrites");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hindi") << "hi" << false << "hi";
    // Dogri is a supported language without a table here: its code is kept, unlike "fr", which is
    // not in the list.
    QTest::newRow("dogri") << "doi" << false << "doi";
    QTest::newRow("fr becomes en") << "fr" << false << "en";
    QTest::newRow("store fails, change holds") << "ta" << true << "ta";
  }
  void setLangStoresAndFallsBackToEnglish() {
    QFETCH(QString, code);
    QFETCH(bool, failWrites);
    QFETCH(QString, expected);
    MemoryPreferences prefs;
    prefs.failWrites = failWrites;
    i18n::appLang().set(QStringLiteral("mr"));
    // setLang takes only a code, so the store it writes to is the one handed over here.
    QCoro::waitFor(i18n::initI18n(&prefs, QStringLiteral("/nonexistent/i18n.json")));
    i18n::loadTable(kTable);
    QCoro::waitFor(i18n::setLang(code));
    QCOMPARE(i18n::appLang().code(), expected);
    // What is stored is the language in effect, not the one asked for: "fr" leaves "en" in the
    // store. When writes fail nothing is stored, though the language has changed.
    QCOMPARE(prefs.values.value(QStringLiteral("app_lang")).toString(), failWrites ? QString() : expected);
  }

  void appLangNotifiesOnlyOnChange() {
    QSignalSpy spy(&i18n::appLang(), &i18n::AppLang::changed);
    // init() left the language at English, so this sets the same value and must stay silent; of
    // the two "bn" calls below only the first may signal.
    i18n::appLang().set(QStringLiteral("en"));
    QCOMPARE(spy.count(), 0);
    i18n::appLang().set(QStringLiteral("bn"));
    i18n::appLang().set(QStringLiteral("bn"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), QStringLiteral("bn"));
  }

  void languagesInOrderWithOwnScripts() {
    const auto& langs = i18n::languages();
    QStringList codes;
    for (const auto& l : langs)
      codes << QString::fromUtf8(l.code);
    // The order is part of the check, and the name checks below pick their languages by position
    // in this list.
    QCOMPARE(codes, QStringList({"en", "hi", "mr", "bn", "te", "ta", "gu", "kn", "ml", "pa", "or", "as", "ne", "sa",
                                 "mai", "kok", "doi"}));
    QCOMPARE(QString::fromUtf8(langs[1].name), QStringLiteral("हिंदी"));
    // Nukta as a separate code point.
    QCOMPARE(QString::fromUtf8(langs[10].name).toUcs4(), QList<uint>({0x0B13, 0x0B21, 0x0B3C, 0x0B3F, 0x0B06}));
    // 0x09AF followed by 0x09BC looks the same as the single code point 0x09DF, so the names are
    // compared by code point.
    QCOMPARE(QString::fromUtf8(langs[11].name).toUcs4(),
             QList<uint>({0x0985, 0x09B8, 0x09AE, 0x09C0, 0x09AF, 0x09BC, 0x09BE}));
  }

  // A language change re-evaluates qsTr texts and C++-composed texts in place;
  // a field keeps what was typed.
  void languageChangeRetranslatesInPlace() {
    i18n::TableTranslator translator;
    // Installed before the component is created, so its qsTr calls go through the table from the
    // first evaluation.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QQmlEngine engine;
    // retranslate() re-evaluates the bindings that use qsTr. The greeting does not depend on it:
    // it follows its own textsChanged signal.
    QObject::connect(&i18n::appLang(), &i18n::AppLang::changed, &engine, [&engine] { engine.retranslate(); });
    QQmlComponent c(&engine);
    c.setData(R"(
      import QtQuick
      import Tillora
      import I18nTest
      Item {
        property string cancel: qsTr("Cancel")
        property string sent: qsTr("Sent: %1").arg(2)
        property string missing: qsTr("Sign in")
        property string lang: I18n.appLang
        property int count: I18n.languages.length
        property string greeting: g.title
        property alias typed: input.text
        TextInput { id: input }
        Greeting { id: g }
        function pick(code) { I18n.setLang(code) }
      })",
              QUrl());
    // Declared after the engine, so the object is destroyed before the engine it runs in.
    std::unique_ptr<QObject> root(c.create());
    QVERIFY2(root, qPrintable(c.errorString()));
    root->setProperty("typed", QStringLiteral("12 kg"));
    QCOMPARE(root->property("cancel").toString(), QStringLiteral("Cancel"));
    QCOMPARE(root->property("count").toInt(), 17);

    // An untyped QML function parameter is passed as a QVariant. No event loop runs before the
    // checks below, so the language and all the texts must have changed by the time this call
    // returns.
    QVERIFY(QMetaObject::invokeMethod(root.get(), "pick", Q_ARG(QVariant, QStringLiteral("hi"))));
    QCOMPARE(i18n::appLang().code(), QStringLiteral("hi"));
    QCOMPARE(root->property("lang").toString(), QStringLiteral("hi"));
    QCOMPARE(root->property("cancel").toString(), QStringLiteral("रद्द करें"));
    // The whole binding runs again, arg(2) included; the 3 in the greeting comes from the C++
    // title.
    QCOMPARE(root->property("sent").toString(), QStringLiteral("भेजे गए: 2"));
    QCOMPARE(root->property("missing").toString(), QStringLiteral("Sign in"));
    QCOMPARE(root->property("greeting").toString(), QStringLiteral("भेजे गए: 3"));
    QCOMPARE(root->property("typed").toString(), QStringLiteral("12 kg"));

    // Sets the language directly, without setLang and its store: the changed signal alone must
    // bring the English texts back.
    i18n::appLang().set(QStringLiteral("en"));
    QCOMPARE(root->property("cancel").toString(), QStringLiteral("Cancel"));
    QCOMPARE(root->property("greeting").toString(), QStringLiteral("Sent: 3"));
    QCoreApplication::removeTranslator(&translator);
  }
};

QTEST_MAIN(TestI18n)
#include "test_i18n.moc"
