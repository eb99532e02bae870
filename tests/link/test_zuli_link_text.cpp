// The suite link's own text table and its fall-back to the app's translation.
#include "i18n/i18n.h"
#include "link/apps/zuli_apps.h"
#include "link/zuli_link_text.h"

#include "support/test_support.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using zuli_link_text::rt;

// The tests check one lookup from its steps: rt answers from the suite's row, else from the app's
// translation, else with the English text it was given. The language is a single value shared by
// the whole process, so each test that needs one sets it and cleanup puts English back, or it
// would leak into the next test.
class TestZuliLinkText : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    // Hindi "Ask" stands in both tables with different words, so a wrong order of lookup shows up
    // as "app's own Hindi". Sanskrit has no column in the suite's table, so there the app's words
    // must come through.
    i18n::loadTable("{\"hi\": {\"Ask\": \"app's own Hindi\"},"
                    " \"ta\": {\"Not a suite text\": \"app's own Tamil\"},"
                    " \"sa\": {\"Ask\": \"app's own Sanskrit\"}}");
  }
  void cleanup() { i18n::appLang().set(QStringLiteral("en")); }

  void everyRowHasTwelveTranslations() {
    QCOMPARE(zuli_link_text::languages(),
             QStringList({"hi", "mr", "bn", "te", "ta", "gu", "kn", "ml", "pa", "or", "as", "ne"}));
    // The count is fixed here, so adding or removing a row means changing 94 as well. Column i of
    // a row belongs to languages()[i], which is why the list above is compared in its order.
    QCOMPARE(zuli_link_text::rows().size(), size_t(94));
    QSet<QString> seen;
    for (const auto& row : zuli_link_text::rows()) {
      const QString english = QString::fromUtf8(row.english);
      QVERIFY2(!seen.contains(english), qPrintable(english));
      seen.insert(english);
      for (int i = 0; i < 12; ++i) {
        const QString t = QString::fromUtf8(row.translations[i]);
        QVERIFY2(!t.trimmed().isEmpty(), qPrintable(english + QStringLiteral(" / ") + zuli_link_text::languages()[i]));
        QVERIFY2(t != english, qPrintable(english + QStringLiteral(" left in English in ") + zuli_link_text::languages()[i]));
      }
    }
  }

  // The app's four languages outside the table reach every suite text through the
  // app's own translation table.
  void theOtherLanguagesAreInTheAppsTable() {
    // This reads the shipped asset from the source folder, not the small table that init loaded. A
    // language that is absent there gives an empty object, so its first row already fails.
    QFile f(test_support::sourceDir() + QStringLiteral("/assets/i18n.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject table = QJsonDocument::fromJson(f.readAll()).object();
    for (const char* lang : {"sa", "mai", "kok", "doi"}) {
      const QJsonObject entries = table.value(QLatin1String(lang)).toObject();
      for (const auto& row : zuli_link_text::rows())
        QVERIFY2(!entries.value(QString::fromUtf8(row.english)).toString().isEmpty(),
                 qPrintable(QString::fromUtf8(lang) + QStringLiteral(": ") + QString::fromUtf8(row.english)));
    }
  }

  // The suite's own fixed texts all have rows: section titles and descriptions, the
  // about texts of the built-in apps and the profile labels.
  void theSuiteTextsHaveRows() {
    // The table from init has no Malayalam entries, so a text that comes back changed can only
    // have come from a suite row.
    i18n::appLang().set(QStringLiteral("ml"));
    QStringList texts;
    for (const ZuliSection& s : zuli_apps::sections())
      texts << s.title << s.description;
    for (const ZuliApp& a : zuli_apps::builtInApps())
      texts << a.about;
    for (const char* key : {"name", "dob", "mobile", "business", "vehicle", "plot_l", "plot_b", "bearing", "facing"})
      QVERIFY2(zuli_link_text::zuliFieldName(QString::fromUtf8(key)) != zuli_link_text::zuliFieldNameIn(QString::fromUtf8(key), "en"), key);
    for (const QString& text : texts)
      QVERIFY2(rt(text) != text, qPrintable(text));
  }

  void aboutTexts() {
    ZuliApp app = zuli_apps::builtInApps().at(1);
    // The app is a copy, so these entries stay inside this test. The Tamil one is empty and must
    // count as absent, otherwise the about text would be blank.
    app.aboutT = {{"hi", "रजिस्ट्री का हिंदी पाठ"}, {"ta", ""}};
    i18n::appLang().set(QStringLiteral("hi"));
    QCOMPARE(zuli_link_text::zuliAbout(app), QStringLiteral("रजिस्ट्री का हिंदी पाठ"));
    i18n::appLang().set(QStringLiteral("ta"));  // an empty entry: the table's translation
    QCOMPARE(zuli_link_text::zuliAbout(app), rt(app.about));
    QVERIFY(zuli_link_text::zuliAbout(app) != app.about);
    i18n::appLang().set(QStringLiteral("en"));
    QCOMPARE(zuli_link_text::zuliAbout(app), app.about);
  }

  void theTableComesBeforeTheAppsTranslation() {
    i18n::appLang().set(QStringLiteral("hi"));
    QCOMPARE(rt("Ask"), QStringLiteral("पूछें"));
    QCOMPARE(rt("Update"), QStringLiteral("अपडेट करें"));
    i18n::appLang().set(QStringLiteral("ne"));
    QCOMPARE(rt("Ask"), QStringLiteral("सोध्नुहोस्"));
  }

  // Only Sanskrit has an "Ask" in the loaded table; mai, kok and doi have none and end at the
  // English text.
  void languagesOutsideTheTableUseTheAppsTranslation_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en") << "en" << "Ask";
    QTest::newRow("sa") << "sa" << "app's own Sanskrit";
    QTest::newRow("mai") << "mai" << "Ask";
    QTest::newRow("kok") << "kok" << "Ask";
    QTest::newRow("doi") << "doi" << "Ask";
  }
  void languagesOutsideTheTableUseTheAppsTranslation() {
    QFETCH(QString, lang);
    QFETCH(QString, expected);
    i18n::appLang().set(lang);
    QCOMPARE(rt("Ask"), expected);
  }

  void textsOutsideTheTableUseTheAppsTranslation() {
    i18n::appLang().set(QStringLiteral("ta"));
    QCOMPARE(rt("Not a suite text"), QStringLiteral("app's own Tamil"));
    QCOMPARE(rt("Nobody translated this"), QStringLiteral("Nobody translated this"));
  }

  // A key without a label, such as "city", comes back as it is.
  void fieldNames() {
    i18n::appLang().set(QStringLiteral("en"));
    QCOMPARE(zuli_link_text::zuliFieldName(QStringLiteral("plot_l")), QStringLiteral("Plot length (ft)"));
    QCOMPARE(zuli_link_text::zuliFieldName(QStringLiteral("bearing")), QStringLiteral("Bearing (°)"));
    QCOMPARE(zuli_link_text::zuliFieldName(QStringLiteral("city")), QStringLiteral("city"));
    i18n::appLang().set(QStringLiteral("hi"));
    QCOMPARE(zuli_link_text::zuliFieldName(QStringLiteral("name")), rt("Name"));
  }
};

// Q_OBJECT in a .cpp file needs its .moc included at the end, or the test does not link.
QTEST_GUILESS_MAIN(TestZuliLinkText)
#include "test_zuli_link_text.moc"
