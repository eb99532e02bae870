// The scan finds the pieces of JSON text as they were written.
#include "base/json_scan.h"

#include <QTest>

using Parts = QList<QByteArray>;
// addColumn and QFETCH carry their cells through QVariant, so the optional has to be a registered
// metatype. The column is an optional because "no such container" (nullopt) and "a container with
// nothing in it" (an empty list) are different answers.
Q_DECLARE_METATYPE(std::optional<Parts>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestJsonScan : public QObject {
  Q_OBJECT
private slots:
  void split_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("open");
    QTest::addColumn<std::optional<Parts>>("parts");
    QTest::newRow("list") << QByteArray("[1, \"a\", {\"b\":2}]") << '[' << std::optional<Parts>(Parts{"1", "\"a\"", "{\"b\":2}"});
    QTest::newRow("empty list") << QByteArray("[ ]") << '[' << std::optional<Parts>(Parts{});
    QTest::newRow("space before") << QByteArray("\n\t [true]") << '[' << std::optional<Parts>(Parts{"true"});
    // Without the C++ escapes the pieces are "a,]", "b\"}" and "c\\". In the second an escaped
    // quote must not end the string before the brace; in the third the backslash is itself
    // escaped, so the quote after it does end the string.
    QTest::newRow("commas and brackets in strings")
        << QByteArray("[\"a,]\", \"b\\\"}\", \"c\\\\\"]") << '[' << std::optional<Parts>(Parts{"\"a,]\"", "\"b\\\"}\"", "\"c\\\\\""});
    QTest::newRow("nested") << QByteArray("[[1,2],{\"x\":[3,{\"y\":4}]}]") << '['
                            << std::optional<Parts>(Parts{"[1,2]", "{\"x\":[3,{\"y\":4}]}"});
    // Opened with a brace, the pieces are whole members: key, colon and value. Spaces inside a
    // member stay, as in "a" : [2, 3], while those around the separating comma go.
    QTest::newRow("members as written") << QByteArray("{\"b\": 1, \"a\" : [2, 3]}") << '{'
                                        << std::optional<Parts>(Parts{"\"b\": 1", "\"a\" : [2, 3]"});
    QTest::newRow("other container") << QByteArray("{}") << '[' << std::optional<Parts>();
    QTest::newRow("not a container") << QByteArray("\"[1]\"") << '[' << std::optional<Parts>();
    QTest::newRow("empty text") << QByteArray() << '[' << std::optional<Parts>();
    // Two brackets open and one closes. The finished piece 1 is not handed out either: the answer
    // is nullopt, not a partial list.
    QTest::newRow("unterminated") << QByteArray("[1, [2]") << '[' << std::optional<Parts>();
  }
  void split() {
    QFETCH(QByteArray, text);
    QFETCH(char, open);
    QFETCH(std::optional<Parts>, parts);
    QCOMPARE(json_scan::split(text, open), parts);
  }

  void member_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<std::optional<QByteArray>>("value");
    // Keys are given with their quotes, as they stand in the text. The value holds a closing brace
    // inside a string, which must not end it early.
    QTest::newRow("object kept as written") << QByteArray("\"payload\"") << std::optional<QByteArray>("{\"z\":1,\"a\":\"}\"}");
    QTest::newRow("number") << QByteArray("\"total\"") << std::optional<QByteArray>("12.50");
    // The key exists one level down, in the value of "note", so a plain text search for it would
    // wrongly succeed.
    QTest::newRow("key only inside a value") << QByteArray("\"inner\"") << std::optional<QByteArray>();
    QTest::newRow("missing") << QByteArray("\"uid\"") << std::optional<QByteArray>();
  }
  void member() {
    QFETCH(QByteArray, key);
    QFETCH(std::optional<QByteArray>, value);
    const QByteArray object = "{\"total\" : 12.50, \"payload\":{\"z\":1,\"a\":\"}\"}, \"note\":{\"inner\":2}}";
    QCOMPARE(json_scan::member(object, key), value);
  }
};

QTEST_GUILESS_MAIN(TestJsonScan)
#include "test_json_scan.moc"
