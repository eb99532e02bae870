// The order-preserving JSON writer: keys in the order added, every finite scalar
// written exactly as QJsonDocument writes it, decimals with their ".0", and no
// number that is not finite written at all.
#include "base/json_writer.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Qt's own text for one value. QJsonDocument cannot hold a bare scalar, so it is written as a list
// of one and the brackets are cut off: [5] becomes 5. An Undefined value therefore takes the form
// Qt gives it inside a list.
QByteArray viaQt(const QJsonValue& v) {
  return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
}

}  // namespace

// The expected text has two sources. Where the writer must agree with Qt, viaQt() supplies it;
// where it departs from Qt (key order, the point in decimals, the refusal of inf and NaN) it is
// spelled out in the test.
class TestJsonWriter : public QObject {
  Q_OBJECT
private slots:
  void scalarsMatchQt_data() {
    QTest::addColumn<QJsonValue>("value");
    // The values sit around the places where the notation can change: signed zero, 2^53, the step
    // from plain digits to an exponent at both ends, and 4.9e-324, the smallest double above zero.
    for (double d : {0.0, -0.0, 5.0, -2.0, 0.1, 90.25, 100.13, 1e15, 1e16, 9007199254740992.0, 9007199254740993.0, 1e20,
                     1e21, 1.5e-7, 1e-6, 0.0001, 123456789012.5, 1e300, -1e-300, 4.9e-324})
      QTest::addRow("double %.17g", d) << QJsonValue(d);
    // Built from qint64, the value stays exact. As a double it would round to 9007199254740992.
    QTest::newRow("int64 beyond 2^53") << QJsonValue(qint64(9007199254740993LL));
    QTest::newRow("int64 min") << QJsonValue(std::numeric_limits<qint64>::min());
    QTest::newRow("true") << QJsonValue(true);
    QTest::newRow("null") << QJsonValue();
    QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("escapes") << QJsonValue(QString::fromUtf8("a\"b\\c\b\f\n\r\t\x01\x1f\x7f/ <>&'"));
    QTest::newRow("unicode") << QJsonValue(QString::fromUtf8("₹ हल्दी 😀 é \u2028"));
    // A high surrogate followed by a plain letter and a low one with nothing before it: neither
    // forms a pair. They are appended as QChar because valid UTF-8 cannot carry them.
    QString lone;
    lone.append(QChar(0xD800));
    lone.append(u'x');
    lone.append(QChar(0xDC01));
    QTest::newRow("lone surrogates") << QJsonValue(lone);
    QTest::newRow("object") << QJsonValue(QJsonObject{{QStringLiteral("b"), 1}, {QStringLiteral("a"), QJsonArray{1.5, QStringLiteral("x")}}});
  }
  void scalarsMatchQt() {
    QFETCH(QJsonValue, value);
    QCOMPARE(json_writer::value(value), viaQt(value));
  }

  void randomDoublesMatchQt() {
    // The fixed seed gives the same 20000 values on each run, so a failure can be repeated.
    QRandomGenerator rng(7);
    for (int i = 0; i < 20000; ++i) {
      quint64 bits = rng.generate64();
      double d;
      // Copying 64 random bits into a double reaches the whole range, with subnormals, infinities
      // and NaNs among them. memcpy does this without breaking the aliasing rules.
      std::memcpy(&d, &bits, sizeof d);
      // Random bits hardly ever give an everyday amount, so odd rounds use hundredths between
      // -10000.00 and 9999.99: a draw of 1000050 becomes 0.50.
      if (i % 2)
        d = double(qint64(rng.bounded(2000000)) - 1000000) / 100.0;  // amounts in paise
      const QJsonValue v(d);
      if (std::isfinite(d))
        QCOMPARE(json_writer::value(v), viaQt(v));
      else
        QVERIFY_THROWS_EXCEPTION(json_writer::NotFinite, json_writer::value(v));
    }
  }

  // QJsonDocument writes null for inf and NaN; where an amount is expected that
  // would lose the bill, so the writer refuses and leaves the object as it was.
  void nonFiniteNumbersRefused_data() {
    QTest::addColumn<double>("number");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    // 2.45e309 is past the largest double, about 1.8e308, so a product of two finite numbers
    // arrives as inf.
    QTest::newRow("overflowed product") << 1e307 * 245.0;
  }
  void nonFiniteNumbersRefused() {
    QFETCH(double, number);
    OrderedJsonObject o;
    o.add("a", 1);
    // The literal key and the QString key are both tried, as is a ready-made decimal. In the
    // decimal line the throw may come from decimal() or from add(); the test accepts either.
    QVERIFY_THROWS_EXCEPTION(json_writer::NotFinite, o.add("total", QJsonValue(number)));
    QVERIFY_THROWS_EXCEPTION(json_writer::NotFinite, o.add(QStringLiteral("total"), QJsonValue(number)));
    QVERIFY_THROWS_EXCEPTION(json_writer::NotFinite, o.add("qty", json_writer::decimal(number)));
    // A key or comma written ahead of the check would show up here, after three refused adds.
    QCOMPARE(o.toJson(), QByteArray(R"({"a":1})"));
    OrderedJsonArray list;
    list.append(QJsonValue(2));
    QVERIFY_THROWS_EXCEPTION(json_writer::NotFinite, list.append(QJsonValue(number)));
    QVERIFY_THROWS_EXCEPTION(json_writer::NotFinite, list.append(json_writer::decimal(number)));
    QCOMPARE(list.toJson(), QByteArray("[2]"));
    QCOMPARE(list.size(), 1);
  }

  // Decimals keep their point: a whole value goes as 1.0, never as the integer 1.
  void decimals_data() {
    QTest::addColumn<double>("number");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("one") << 1.0 << QByteArray("1.0");
    QTest::newRow("price") << 245.0 << QByteArray("245.0");
    QTest::newRow("zero") << 0.0 << QByteArray("0.0");
    // The sign of zero is dropped in a decimal. Plain values follow Qt here instead, as
    // scalarsMatchQt checks.
    QTest::newRow("minus zero") << -0.0 << QByteArray("0.0");
    QTest::newRow("limit") << 2000.0 << QByteArray("2000.0");
    QTest::newRow("crore") << 1e9 << QByteArray("1000000000.0");
    QTest::newRow("paise") << 100.13 << QByteArray("100.13");
    QTest::newRow("half") << 2.5 << QByteArray("2.5");
    QTest::newRow("negative") << -3.5 << QByteArray("-3.5");
    QTest::newRow("grams") << 0.125 << QByteArray("0.125");
    QTest::newRow("smallest plain") << 0.0001 << QByteArray("0.0001");
    // Below 0.0001 the exponent form takes over. It has no point, but the exponent still marks it
    // as a decimal and not an integer.
    QTest::newRow("tiny") << 0.00001 << QByteArray("1e-05");
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
    QTest::newRow("huge") << 1e20 << QByteArray("1e+20");
  }
  void decimals() {
    QFETCH(double, number);
    QFETCH(QByteArray, text);
    OrderedJsonObject o;
    o.add("n", json_writer::decimal(number));
    QCOMPARE(o.toJson(), "{\"n\":" + text + "}");
    OrderedJsonArray list;
    list.append(json_writer::decimal(number));
    QCOMPARE(list.toJson(), "[" + text + "]");
    QCOMPARE(o.toObject().value(QStringLiteral("n")).toDouble(), number);
  }

  // Any finite double goes out as a decimal that reads back to the same value.
  void decimalsReadBackExactly() {
    QRandomGenerator rng(11);
    for (int i = 0; i < 20000; ++i) {
      quint64 bits = rng.generate64();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      if (i % 2)
        d = double(qint64(rng.bounded(2000000)) - 1000000) / 100.0;
      if (!std::isfinite(d))
        continue;
      QByteArray text;
      json_writer::appendDecimal(text, d);
      // Either mark keeps a reader from taking the text for an integer: 5 has to go out as 5.0.
      QVERIFY2(text.contains('.') || text.contains('e'), text.constData());
      const QJsonDocument back = QJsonDocument::fromJson("[" + text + "]");
      // A random -0.0 is written as 0.0, so the expected value is brought to plain zero too.
      QCOMPARE(back.array().at(0).toDouble(), d == 0 ? 0.0 : d);
    }
  }

  void keysInOrderNested() {
    OrderedJsonObject inner;
    // The same inner object goes into the list and then under a key of its own, so adding it must
    // leave it usable. A default QJsonValue is written as null.
    inner.add("z", 1).add("a", QJsonValue());
    OrderedJsonArray list;
    list.append(inner).append(QJsonValue(QStringLiteral("s"))).append(OrderedJsonArray());
    OrderedJsonObject o;
    o.add("zeta", list).add(QStringLiteral("älpha"), inner).add("m", QJsonArray{2, 1});
    // zeta, älpha, m is not a sorted order, so a detour through QJsonObject would fail here. The
    // key outside ASCII is written as it is, without an escape.
    QCOMPARE(o.toJson(), QByteArray(R"({"zeta":[{"z":1,"a":null},"s",[]],"älpha":{"z":1,"a":null},"m":[2,1]})"));
    QCOMPARE(o.toObject().value(QStringLiteral("m")).toArray().size(), 2);
    QCOMPARE(OrderedJsonObject().toJson(), QByteArray("{}"));
  }

  void continuesStoredObject() {
    // The spaces around the object are part of the test: the new member has to land before the
    // closing brace, and the text that comes out has lost them.
    auto o = OrderedJsonObject::fromJson(R"( {"items":[],"discount":0} )");
    QVERIFY(o);
    o->add("client_uid", QStringLiteral("abc"));
    QCOMPARE(o->toJson(), QByteArray(R"({"items":[],"discount":0,"client_uid":"abc"})"));
    auto empty = OrderedJsonObject::fromJson("{}");
    QVERIFY(empty);
    // The first member of an empty object takes no comma before it: {"a":1}, not {,"a":1}.
    empty->add("a", 1);
    QCOMPARE(empty->toJson(), QByteArray(R"({"a":1})"));
    QVERIFY(!OrderedJsonObject::fromJson("[1]"));
    QVERIFY(!OrderedJsonObject::fromJson("{\"a\":"));
  }
};

QTEST_GUILESS_MAIN(TestJsonWriter)
#include "test_json_writer.moc"
