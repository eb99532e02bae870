// The order-preserving JSON writer: keys in the order added, and every scalar
// written exactly as QJsonDocument writes it.
#include "utils/json_writer.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <cstring>
#include <limits>

namespace {

// QJsonDocument takes only an array or object at the top level, so the scalar is wrapped in an
// array and the brackets are cut off again: 5 becomes "[5]", then "5".
QByteArray viaQt(const QJsonValue& v) {
  return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
}

}  // namespace

class TestJsonWriter : public QObject {
  Q_OBJECT
private slots:
  void scalarsMatchQt_data() {
    QTest::addColumn<QJsonValue>("value");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // These sit at the edges of number formatting: negative zero, switches to exponents, the
    // smallest subnormal, and values JSON cannot express. 9007199254740993.0 has no exact double
    // and rounds to the value before it.
    for (double d : {0.0, -0.0, 5.0, -2.0, 0.1, 90.25, 100.13, 1e15, 1e16, 9007199254740992.0, 9007199254740993.0, 1e20,
                     1e21, 1.5e-7, 1e-6, 0.0001, 123456789012.5, 1e300, -1e-300, 4.9e-324, nan, inf, -inf})
      QTest::addRow("double %.17g", d) << QJsonValue(d);
    // QJsonValue keeps a qint64 as an integer, so the final 3 must survive; going through a double
    // would turn it into 2.
    QTest::newRow("int64 beyond 2^53") << QJsonValue(qint64(9007199254740993LL));
    QTest::newRow("int64 min") << QJsonValue(std::numeric_limits<qint64>::min());
    QTest::newRow("true") << QJsonValue(true);
    QTest::newRow("null") << QJsonValue();
    QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("escapes") << QJsonValue(QString::fromUtf8("a\"b\\c\b\f\n\r\t\x01\x1f\x7f/ <>&'"));
    QTest::newRow("unicode") << QJsonValue(QString::fromUtf8("₹ हल्दी 😀 é \u2028"));
    QString lone;
    // The x between the two halves keeps them from forming a valid surrogate pair.
    lone.append(QChar(0xD800));
    lone.append(u'x');
    lone.append(QChar(0xDC01));
    QTest::newRow("lone surrogates") << QJsonValue(lone);
    // Qt sorts object keys, so a plain QJsonObject comes out with a before b; insertion order
    // holds for OrderedJsonObject.
    QTest::newRow("object") << QJsonValue(QJsonObject{{QStringLiteral("b"), 1}, {QStringLiteral("a"), QJsonArray{1.5, QStringLiteral("x")}}});
  }
  void scalarsMatchQt() {
    QFETCH(QJsonValue, value);
    QCOMPARE(json_writer::value(value), viaQt(value));
  }

  void randomDoublesMatchQt() {
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    QRandomGenerator rng(7);
    for (int i = 0; i < 20000; ++i) {
      quint64 bits = rng.generate64();
      double d;
      // Copying raw bits reaches the whole range of exponents, including NaN and infinities,
      // without the undefined behaviour of a pointer cast.
      std::memcpy(&d, &bits, sizeof d);
      if (i % 2)
        d = double(qint64(rng.bounded(2000000)) - 1000000) / 100.0;  // amounts in paise
      const QJsonValue v(d);
      QCOMPARE(json_writer::value(v), viaQt(v));
    }
  }

  void keysInOrderNested() {
    OrderedJsonObject inner;
    inner.add("z", 1).add("a", QJsonValue());
    OrderedJsonArray list;
    list.append(inner).append(QJsonValue(QStringLiteral("s"))).append(OrderedJsonArray());
    OrderedJsonObject o;
    // inner is used a second time here, so appending it to the list must leave it intact.
    o.add("zeta", list).add(QStringLiteral("älpha"), inner).add("m", QJsonArray{2, 1});
    QCOMPARE(o.toJson(), QByteArray(R"({"zeta":[{"z":1,"a":null},"s",[]],"älpha":{"z":1,"a":null},"m":[2,1]})"));
    QCOMPARE(o.toObject().value(QStringLiteral("m")).toArray().size(), 2);
    QCOMPARE(OrderedJsonObject().toJson(), QByteArray("{}"));
  }

  // Stored text is reopened and extended at its end. Existing keys keep their order, items before
  // discount, and the surrounding blanks disappear.
  void continuesStoredObject() {
    auto o = OrderedJsonObject::fromJson(R"( {"items":[],"discount":0} )");
    QVERIFY(o);
    o->add("client_uid", QStringLiteral("abc"));
    QCOMPARE(o->toJson(), QByteArray(R"({"items":[],"discount":0,"client_uid":"abc"})"));
    auto empty = OrderedJsonObject::fromJson("{}");
    QVERIFY(empty);
    // The first key added to an empty object must not be preceded by a comma.
    empty->add("a", 1);
    QCOMPARE(empty->toJson(), QByteArray(R"({"a":1})"));
    QVERIFY(!OrderedJsonObject::fromJson("[1]"));
    QVERIFY(!OrderedJsonObject::fromJson("{\"a\":"));
  }
};

QTEST_GUILESS_MAIN(TestJsonWriter)
#include "test_json_writer.moc"
