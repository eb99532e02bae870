// JSON values as text, as every layer reads them: one number format (whole numbers
// without decimals within the 64-bit range, any other the shortest text that reads
// back the same), integers the reader kept whole written exactly, and a number that
// is not finite treated as no number.
#include "base/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// The value of {"v": <json>} as the reader gives it.
QJsonValue parsed(const char* json) {
  // QJsonDocument takes an object or array at the top, so a scalar is wrapped to get it through
  // the parser. Text that does not parse raises nothing here: the empty document yields Undefined,
  // and a mistyped row would look like an absent value.
  return QJsonDocument::fromJson(QByteArray("{\"v\":") + json + "}").object().value(QLatin1String("v"));
}

}  // namespace

// Values that JSON can spell go through parsed(), because the parser decides whether a number is
// held as an integer or a double, and the expected text depends on that. Undefined, infinity and
// NaN have no JSON spelling and are built directly.
class TestJsonText : public QObject {
  Q_OBJECT
private slots:
  void text_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("of");
    QTest::addColumn<QString>("ofAny");
    // QJsonObject holds its keys sorted, so the object row, written with "b" first, is expected
    // back with "a" first.
    const QString compactObject = QStringLiteral(R"({"a":[1.5,"x"],"b":1})");
    QTest::newRow("string") << parsed(R"("S12-0041")") << "S12-0041" << "S12-0041";
    QTest::newRow("empty string") << parsed(R"("")") << "" << "";
    QTest::newRow("whole") << parsed("245") << "245" << "245";
    QTest::newRow("whole written as decimal") << parsed("245.0") << "245" << "245";
    QTest::newRow("negative whole") << parsed("-2") << "-2" << "-2";
    QTest::newRow("fraction") << parsed("90.25") << "90.25" << "90.25";
    QTest::newRow("fraction shortest") << parsed("0.1") << "0.1" << "0.1";
    // Whole and below 2^63 (about 9.2e18), so the digits are written out; 1e20 further down is
    // past that bound and takes the exponent form.
    QTest::newRow("large whole double") << parsed("1e16") << "10000000000000000" << "10000000000000000";
    // This is 2^53 + 1, which a double cannot hold. A detour through double would give a text
    // ending in 992.
    QTest::newRow("integer beyond 2^53") << parsed("9007199254740993") << "9007199254740993" << "9007199254740993";
    QTest::newRow("beyond the 64-bit range") << parsed("1e20") << "1e+20" << "1e+20";
    QTest::newRow("tiny") << parsed("1.5e-7") << "1.5e-07" << "1.5e-07";
    QTest::newRow("true") << parsed("true") << "true" << "true";
    QTest::newRow("false") << parsed("false") << "false" << "false";
    // Null, absent and the empty string share one text, so a caller that must tell them apart has
    // to look at the value itself.
    QTest::newRow("null") << parsed("null") << "" << "";
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "" << "";
    // The two functions part ways on containers: of() gives an empty text, ofAny() the compact
    // JSON.
    QTest::newRow("array") << parsed(R"([1,"a",true])") << "" << R"([1,"a",true])";
    QTest::newRow("object") << parsed(R"({"b":1,"a":[1.5,"x"]})") << "" << compactObject;
  }
  void text() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, of);
    QFETCH(QString, ofAny);
    QCOMPARE(json_text::of(value), of);
    QCOMPARE(json_text::ofAny(value), ofAny);
  }

  void numberThatIsNotFiniteIsNoNumber() {
    for (double d : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
      QCOMPARE(json_text::number(d), QString());
      QCOMPARE(json_text::of(QJsonValue(d)), QString());
      QVERIFY(!json_text::finite(QJsonValue(d)));
    }
  }

  void finite_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("present");
    QTest::addColumn<double>("number");
    QTest::newRow("number") << parsed("12.5") << true << 12.5;
    QTest::newRow("zero") << parsed("0") << true << 0.0;
    QTest::newRow("numeric text") << parsed(R"("12.5")") << false << 0.0;
    QTest::newRow("text inf") << parsed(R"("inf")") << false << 0.0;
    QTest::newRow("bool") << parsed("true") << false << 0.0;
    QTest::newRow("null") << parsed("null") << false << 0.0;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false << 0.0;
  }
  void finite() {
    QFETCH(QJsonValue, value);
    QFETCH(bool, present);
    QFETCH(double, number);
    const std::optional<double> got = json_text::finite(value);
    QCOMPARE(got.has_value(), present);
    // Reading an empty optional is undefined, so the number is compared when one is expected; in
    // the other rows its column is a filler.
    if (present)
      QCOMPARE(*got, number);
  }

  // Whole numbers are cut toward zero and must fit 64 bits: a larger one is no number
  // rather than an undefined conversion.
  void whole_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("present");
    QTest::addColumn<qint64>("number");
    QTest::newRow("whole") << parsed("491600") << true << qint64(491600);
    QTest::newRow("cut") << parsed("12.9") << true << qint64(12);
    QTest::newRow("negative cut") << parsed("-12.9") << true << qint64(-12);
    // Doubles just below 2^63 lie 1024 apart, and 2^63 - 1024 = 9223372036854774784 is the last
    // one that fits. The next double is 2^63 itself, the row after, which must give no number.
    QTest::newRow("largest below 2^63") << parsed("9223372036854774784") << true << qint64(9223372036854774784LL);
    QTest::newRow("2^63") << parsed("9223372036854775808") << false << qint64(0);
    // The range is lopsided: -2^63 is a valid qint64 and +2^63 is not, so the lower bound is
    // included and the upper one excluded.
    QTest::newRow("-2^63") << parsed("-9223372036854775808") << true << std::numeric_limits<qint64>::min();
    QTest::newRow("huge") << parsed("1e300") << false << qint64(0);
    QTest::newRow("text") << parsed(R"("5")") << false << qint64(0);
    QTest::newRow("null") << parsed("null") << false << qint64(0);
  }
  void whole() {
    QFETCH(QJsonValue, value);
    QFETCH(bool, present);
    QFETCH(qint64, number);
    const std::optional<qint64> got = json_text::whole(value);
    QCOMPARE(got.has_value(), present);
    if (present)
      QCOMPARE(*got, number);
  }
};

QTEST_GUILESS_MAIN(TestJsonText)
#include "test_json_text.moc"
