// Renaming a font's family: the renamed font registers under the new family with
// its style kept; input that is not a well-formed font gives nothing.
#include "support/test_support.h"
#include "utils/sfnt_family.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QTest>

namespace {

// A file that cannot be opened gives an empty array, so callers have to check the result before
// they rely on it.
QByteArray bundled(const char* file) {
  QFile f(QDir(test_support::sourceDir()).filePath(QStringLiteral("assets/fonts/") + QLatin1String(file)));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestSfntFamily : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void renamedFontRegistersUnderTheNewFamily_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("style");
    QTest::newRow("Roboto Bold") << "Roboto-Bold.ttf" << "Bold";
    QTest::newRow("Devanagari Regular") << "NotoSansDevanagari-Regular.ttf" << "Regular";
    QTest::newRow("Devanagari Bold") << "NotoSansDevanagari-Bold.ttf" << "Bold";
  }
  void renamedFontRegistersUnderTheNewFamily() {
    QFETCH(QString, file);
    QFETCH(QString, style);
    const QByteArray font = bundled(file.toLatin1().constData());
    QVERIFY(!font.isEmpty());
    // The file name makes the family different in each row, so the style list below holds the one
    // face registered here.
    const QString family = QStringLiteral("Renamed ") + file;
    const QByteArray renamed = sfnt::withFamily(font, family);
    QVERIFY(!renamed.isEmpty());
    const int id = QFontDatabase::addApplicationFontFromData(renamed);
    QVERIFY(id >= 0);
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{family});
    QCOMPARE(QFontDatabase::styles(family), QStringList{style});
    // The glyphs are the original's.
    const QRawFont before(font, 20), after(renamed, 20);
    QCOMPARE(after.familyName(), family);
    QCOMPARE(after.styleName(), style);
    const QString sample = QStringLiteral("Aa \u0915\u093e");
    // Equal indexes show that the character table still leads to the same glyphs. The sample mixes
    // Latin and Devanagari to suit both kinds of font.
    QCOMPARE(after.glyphIndexesForString(sample), before.glyphIndexesForString(sample));
    QFontDatabase::removeApplicationFont(id);
  }

  void malformedInputGivesNothing_data() {
    QTest::addColumn<QByteArray>("font");
    const QByteArray roboto = bundled("Roboto-Regular.ttf");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a font") << QByteArray("<html>not a font at all</html>");
    // The header is 12 bytes and each directory record 16, so 40 bytes end inside the second
    // record. Half the file keeps the directory, but tables it lists lie beyond the end.
    QTest::newRow("header only") << roboto.left(12);
    QTest::newRow("cut in the table directory") << roboto.left(40);
    QTest::newRow("cut in the tables") << roboto.left(roboto.size() / 2);
    QByteArray noName = roboto;
    const int at = noName.indexOf("name");
    // The match must lie in the directory, within 12 + 16 * 30 = 492 bytes, and not in some
    // table's data. It also fails when the font could not be read. The new tag has the same
    // length, so no offset moves.
    QVERIFY(at > 0 && at < 12 + 16 * 30);
    noName.replace(at, 4, "nome");
    QTest::newRow("no name table") << noName;
  }
  void malformedInputGivesNothing() {
    QFETCH(QByteArray, font);
    QVERIFY(sfnt::withFamily(font, QStringLiteral("Anything")).isEmpty());
  }
};

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  TestSfntFamily test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_sfnt_family.moc"
