// The faces the app draws its text with: its own Latin and Devanagari faces as the
// default family.
#include "support/test_support.h"
#include "support/text_audit.h"
#include "theme/app_fonts.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>

class TestAppFaces : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(app_fonts::install(QDir(test_support::sourceDir()).filePath(QStringLiteral("assets/fonts"))));
  }

  // Money, dashes, bullets and Hindi, at the weights the screens use, draw in the app's
  // faces only and whole: no character is left without a glyph.
  void defaultFamilyDrawsEveryCharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("faces");
    const QStringList latin{QStringLiteral("Roboto")};
    const QStringList both{QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Roboto")};
    QTest::newRow("rupees") << QString::fromUtf8("₹ 1,23,456.50") << latin;
    QTest::newRow("dash and bullet") << QString::fromUtf8("Sign in — Code • Password…") << latin;
    QTest::newRow("hindi") << QString::fromUtf8("साइन इन करें") << QStringList{QStringLiteral("Noto Sans Devanagari")};
    QTest::newRow("hindi with latin and money")
        << QString::fromUtf8("TALVEX से कनेक्ट नहीं हो सका — ₹ 250 बाकी।") << both;
  }
  void defaultFamilyDrawsEveryCharacter() {
    QFETCH(QString, text);
    QFETCH(QStringList, faces);
    for (const int weight : {400, 600, 800}) {
      QFont font = QGuiApplication::font();
      font.setWeight(QFont::Weight(weight));
      const test_support::DrawnFaces drawn = test_support::drawnFaces(text, font);
      QCOMPARE(drawn.faces, faces);
      QVERIFY2(!drawn.missing, qPrintable(QStringLiteral("weight %1").arg(weight)));
    }
  }
};

QTEST_MAIN(TestAppFaces)
#include "test_app_faces.moc"
