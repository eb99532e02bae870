// Every fixed text of the app's sources has a translation in every language of the table.
#include "support/test_support.h"
#include "text_extractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using text_extractor::Language;

namespace {

// Read in both directions: everyTextTranslatedInEveryLanguage demands entries for each code here,
// and translationsKeepPlaceholders rejects a table key that is not here. A new language therefore
// has to enter this list and assets/i18n.json together.
const QStringList kLanguages{"hi", "mr", "bn", "te", "ta", "gu", "kn", "ml",
                             "pa", "or", "as", "ne", "sa", "mai", "kok", "doi"};

// Texts that stay in English in every language.
const QSet<QString> kKeptInEnglish{
    QStringLiteral("MRP"),        QStringLiteral("UPI"),         QStringLiteral("GST"),
    QStringLiteral(" · MRP "),    QStringLiteral("MRP "),        QStringLiteral(" · GST "),
    QStringLiteral("GSTIN "),     QStringLiteral("GST %"),       QStringLiteral("ESI"),
    QStringLiteral("TDS"),        QStringLiteral("₹"),           QStringLiteral("Bluetooth · "),
    QStringLiteral("58 mm"),      QStringLiteral("80 mm"),       QStringLiteral("TALVEX Business"),
};

// One place where a text is used: the path relative to the scanned directory and the 1-based line
// of the call.
struct Use {
  QString file;
  int line;
};

// Maps each text to all its places under appDir. A text enters the map only together with a place,
// so the lists are never empty and the report can take first() of them.
QMap<QString, QList<Use>> collectTexts(const QString& appDir) {
  QMap<QString, QList<Use>> texts;
  QDirIterator it(appDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
      continue;
    const Language lang = path.endsWith(QLatin1String(".qml")) ? Language::Qml : Language::Cpp;
    // The exemption compares the whole text, spaces included, which is why "MRP" and "MRP " are
    // separate entries in kKeptInEnglish. Empty literals need no translation and are dropped too.
    for (const auto& found : text_extractor::extract(QString::fromUtf8(f.readAll()), lang))
      if (!found.text.isEmpty() && !kKeptInEnglish.contains(found.text))
        texts[found.text].append({QDir(appDir).relativeFilePath(path), found.line});
  }
  return texts;
}

// The distinct Qt placeholders of a text. Being a set, it ignores order and repetition: "%1 of %2"
// and "%2: %1, %1" both give {%1, %2}, so a translation may reorder them. "%1" and "%L1" count as
// different.
QSet<QString> placeholders(const QString& s) {
  // Up to two digits are taken, so "%10" is one placeholder and not "%1" followed by a zero. A
  // lone percent sign, as in "GST %", does not match.
  static const QRegularExpression re(QStringLiteral("%(?:L?\\d{1,2}|n)"));
  QSet<QString> out;
  auto it = re.globalMatch(s);
  while (it.hasNext())
    out.insert(it.next().captured());
  return out;
}

}  // namespace

// The first test pins down the extractor on small sources, since the coverage test can only report
// texts the extractor finds. The other two compare the app and assets/i18n.json from opposite
// sides: texts without an entry, and entries whose placeholders differ.
class TestI18nCoverage : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test runs extractsTheCommonForms once for each row. The expected texts stand in source
  // order, because the lists are compared element by element.
  void extractsTheCommonForms_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("qml");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain call") << "x = i18n::t(\"Sign in\");" << false << QStringList{"Sign in"};
    QTest::newRow("wrappers")
        << "i18n::t(QStringLiteral(\"A\")); i18n::t(QString::fromUtf8(\"B\")); t(QLatin1String(\"C\"));" << false
        << QStringList{"A", "B", "C"};
    QTest::newRow("joined literals over lines") << "i18n::t(\"Still offline \"\n   \"— safe\")" << false
                                                << QStringList{"Still offline — safe"};
    QTest::newRow("escapes") << "t(\"Say \\\"hi\\\"\\n\"); t(\"\\u20B9 x\");" << false
                             << QStringList{"Say \"hi\"\n", "₹ x"};
    // The argument ends at the closing parenthesis, so what is joined to the call's result plays
    // no part.
    QTest::newRow("pieces joined outside") << "i18n::t(\"Sent\") + \": \" + n" << false << QStringList{"Sent"};
    // Two refusals: after "Hello " comes a plus sign instead of a comma or parenthesis, and msg is
    // not a literal at all.
    QTest::newRow("composite argument skipped") << "i18n::t(\"Hello \" + name); i18n::t(msg);" << false
                                                << QStringList{};
    QTest::newRow("comments skipped") << "// i18n::t(\"Old\")\n/* t(\"Gone\") */ t(\"Kept\")" << false
                                      << QStringList{"Kept"};
    // The t of set( and rt( follows a word character, which the call pattern's lookbehind refuses.
    QTest::newRow("other names ignored") << "set(\"x\"); rt(\"y\"); QT_TR_NOOP(\"Cash\")" << false
                                         << QStringList{"Cash"};
    QTest::newRow("translate noop") << "QT_TRANSLATE_NOOP(\"ctx\", \"Card\")" << false << QStringList{"Card"};
    QTest::newRow("qml qsTr") << "text: qsTr(\"OK\")\nlabel: qsTr('Cancel')" << true << QStringList{"OK", "Cancel"};
    // Only the first argument is the text; a comma after the literal ends it just as a parenthesis
    // does.
    QTest::newRow("qml plural and arg") << "qsTr(\"%n bills\", \"\", n); qsTr(\"Sent: %1\").arg(3)" << true
                                        << QStringList{"%n bills", "Sent: %1"};
    QTest::newRow("qml escapes") << "qsTr(\"It\\'s \\u20B9\")" << true << QStringList{"It's ₹"};
    QTest::newRow("qml string holding a comment mark") << "qsTr(\"a // b\") // qsTr(\"c\")" << true
                                                       << QStringList{"a // b"};
  }
  void extractsTheCommonForms() {
    QFETCH(QString, source);
    QFETCH(bool, qml);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const auto& f : text_extractor::extract(source, qml ? Language::Qml : Language::Cpp))
      got << f.text;
    QCOMPARE(got, expected);
  }

  void everyTextTranslatedInEveryLanguage() {
    const QString root = test_support::sourceDir();
    QVERIFY2(!root.isEmpty(), "TILLORA_SOURCE_DIR is not set");
    const auto texts = collectTexts(root + QStringLiteral("/app"));
    // Without this floor, an extractor that finds nothing would let the test pass with nothing to
    // check.
    QVERIFY2(texts.size() > 5, "found almost no translatable texts: is the extractor broken?");

    QFile f(root + QStringLiteral("/assets/i18n.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A file that does not parse gives an empty object here, so every text is then reported as
    // missing; translationsKeepPlaceholders names the parse failure itself.
    const QJsonObject table = QJsonDocument::fromJson(f.readAll()).object();

    // Language to {text: ""}, holding only what is missing. It has the table's own shape, so it
    // can be written out as the skeleton to fill in.
    QJsonObject fragment;
    for (const QString& lang : kLanguages) {
      const QJsonObject entries = table.value(lang).toObject();
      QJsonObject missing;
      for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // An absent key, a value that is not a string and an empty string all read as empty, so
        // each counts as missing.
        if (entries.value(it.key()).toString().isEmpty())
          missing.insert(it.key(), QString());
      }
      if (!missing.isEmpty())
        fragment.insert(lang, missing);
    }
    if (fragment.isEmpty())
      return;

    QStringList report;
    // A text missing in several languages turns up under each of them; this set gives it one
    // report line, which then names all those languages.
    QSet<QString> listed;
    for (const auto& lang : fragment.keys())
      for (const auto& text : fragment.value(lang).toObject().keys())
        if (!listed.contains(text)) {
          listed.insert(text);
          QStringList langs;
          for (const auto& l : fragment.keys())
            if (fragment.value(l).toObject().contains(text))
              langs << l;
          const Use use = texts.value(text).first();
          report << QStringLiteral("  \"%1\"  (%2:%3)  missing in: %4")
                        .arg(text, use.file)
                        .arg(use.line)
                        .arg(langs.join(QLatin1Char(' ')));
        }
    const QString out = test_support::buildDir() + QStringLiteral("/i18n-missing.json");
    QFile skeleton(out);
    if (skeleton.open(QIODevice::WriteOnly))
      skeleton.write(QJsonDocument(fragment).toJson());
    // The count replaces %1 first. The three strings then go in together in one pass, so a "%1"
    // inside a reported text is left as it is, and both uses of %3 receive the path.
    QFAIL(qPrintable(QStringLiteral("%1 text(s) lack a translation:\n%2\n"
                                    "Add them: fill in every empty value of %3 (a real translation in each "
                                    "language), then run scripts/i18n-merge %3\n"
                                    "(a text that must stay in English belongs in kKeptInEnglish of %4).")
                         .arg(listed.size())
                         .arg(report.join(QLatin1Char('\n')), out, QStringLiteral(__FILE__))));
  }

  // A broken structure or an unknown language stops the test at once, while placeholder
  // differences are collected so that one run shows them all.
  void translationsKeepPlaceholders() {
    QFile f(test_support::sourceDir() + QStringLiteral("/assets/i18n.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    QVERIFY2(doc.isObject(), "assets/i18n.json does not parse as a JSON object");
    QStringList bad;
    const QJsonObject table = doc.object();
    for (auto lang = table.begin(); lang != table.end(); ++lang) {
      QVERIFY2(kLanguages.contains(lang.key()), qPrintable(QStringLiteral("unknown language ") + lang.key()));
      QVERIFY2(lang.value().isObject(), qPrintable(lang.key() + QStringLiteral(" is not an object")));
      const QJsonObject entries = lang.value().toObject();
      // An empty value has no placeholders, so "%1 bills" with "" is listed here as well, while a
      // text without placeholders passes and is left to the coverage test.
      for (auto e = entries.begin(); e != entries.end(); ++e)
        if (placeholders(e.key()) != placeholders(e.value().toString()))
          bad << QStringLiteral("  %1: \"%2\" -> \"%3\"").arg(lang.key(), e.key(), e.value().toString());
    }
    QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("translations that lose or add a placeholder:\n") +
                                       bad.join(QLatin1Char('\n'))));
  }
};

QTEST_GUILESS_MAIN(TestI18nCoverage)
#include "test_i18n_coverage.moc"
