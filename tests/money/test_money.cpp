/*
 * Tests number reading, rounding and Indian money formatting, and the reading of timestamps as
 * India time. A slot ending in `_data` fills a table, and the slot of the same name runs once per
 * row, fetching the columns by name and type. The three time tests at the end have no table and
 * build their moments themselves. An India time here is a QDateTime labelled UTC whose date and
 * time fields already hold the India clock, so its epoch value lies 5 h 30 min ahead of the real
 * instant.
 */
#include "data/india_time.h"
#include "data/money.h"
#include "support/fake_platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <climits>
#include <cmath>
#include <limits>

class TestMoney : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Text counts only when all of it, apart from outer spaces, is a finite number. There is no
  // partial reading: "12abc" gives 0, not 12, and "12,5" gives 0, not 12 or 125.
  void toD_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("number 7") << QJsonValue(7) << 7.0;
    QTest::newRow("negative number") << QJsonValue(-2.25) << -2.25;
    QTest::newRow("text 12.50") << QJsonValue(QStringLiteral("12.50")) << 12.5;
    QTest::newRow("text with spaces") << QJsonValue(QStringLiteral("  3.5 ")) << 3.5;
    QTest::newRow("exponent") << QJsonValue(QStringLiteral("1.5e2")) << 150.0;
    QTest::newRow("leading dot") << QJsonValue(QStringLiteral("-.5")) << -0.5;
    QTest::newRow("abc") << QJsonValue(QStringLiteral("abc")) << 0.0;
    QTest::newRow("empty text") << QJsonValue(QString()) << 0.0;
    QTest::newRow("none") << QJsonValue(QJsonValue::Null) << 0.0;
    QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << 0.0;
    // Only numbers and text convert; a true is not taken as 1, nor a list by its length or first
    // item.
    QTest::newRow("boolean") << QJsonValue(true) << 0.0;
    QTest::newRow("list") << QJsonValue(QJsonArray{1}) << 0.0;
    QTest::newRow("object") << QJsonValue(QJsonObject{{QStringLiteral("a"), 1}}) << 0.0;
    // Qt's own text conversion accepts "inf" and "nan", so these rows hold that a result which is
    // not finite becomes 0 and cannot spread through later sums.
    QTest::newRow("inf") << QJsonValue(QStringLiteral("inf")) << 0.0;
    QTest::newRow("Infinity") << QJsonValue(QStringLiteral("Infinity")) << 0.0;
    QTest::newRow("nan") << QJsonValue(QStringLiteral("nan")) << 0.0;
    // The largest double is about 1.8e308, so this well-formed number has no finite value and
    // reads as 0.
    QTest::newRow("overflow") << QJsonValue(QStringLiteral("1e999")) << 0.0;
    QTest::newRow("decimal comma") << QJsonValue(QStringLiteral("12,5")) << 0.0;
    QTest::newRow("trailing junk") << QJsonValue(QStringLiteral("12abc")) << 0.0;
    QTest::newRow("hex") << QJsonValue(QStringLiteral("0x10")) << 0.0;
    QTest::newRow("infinite number") << QJsonValue(std::numeric_limits<double>::infinity()) << 0.0;
  }
  void toD() {
    QFETCH(QJsonValue, value);
    QFETCH(double, expected);
    QCOMPARE(money::toD(value), expected);
    // QML hands values over as variants; the same reading applies.
    QCOMPARE(money::toD(value.toVariant()), expected);
  }

  // Whole numbers from the backend: cut toward zero, within range, or refused.
  void whole_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<qint64>("lo");
    QTest::addColumn<qint64>("hi");
    // A variant keeps refusal apart from a real 0: the last row expects a valid 0, while the null
    // and boolean rows expect no value.
    QTest::addColumn<QVariant>("expected");  // null when refused
    const qint64 min = std::numeric_limits<qint64>::min();
    const qint64 max = std::numeric_limits<qint64>::max();
    QTest::newRow("number") << QJsonValue(42) << min << max << QVariant(qint64(42));
    QTest::newRow("fraction cut") << QJsonValue(2.7) << min << max << QVariant(qint64(2));
    QTest::newRow("negative fraction cut toward zero") << QJsonValue(-2.7) << min << max << QVariant(qint64(-2));
    QTest::newRow("numeric text") << QJsonValue(QStringLiteral(" 31 ")) << min << max << QVariant(qint64(31));
    QTest::newRow("text with a hash") << QJsonValue(QStringLiteral("31#")) << min << max << QVariant();
    QTest::newRow("1e300") << QJsonValue(1e300) << min << max << QVariant();
    QTest::newRow("-1e300") << QJsonValue(-1e300) << min << max << QVariant();
    QTest::newRow("1e300 as text") << QJsonValue(QStringLiteral("1e300")) << min << max << QVariant();
    // The largest qint64 is 2^63 - 1, which as a double rounds up to 2^63. A check of the form `x
    // <= double(max)` would therefore let this value in, and the cast to qint64 would be
    // undefined.
    QTest::newRow("2^63 is past the end") << QJsonValue(9223372036854775808.0) << min << max << QVariant();
    // -2^63 is exact as a double and equals the smallest qint64, so the lower bound is inclusive.
    QTest::newRow("-2^63 is the first") << QJsonValue(-9223372036854775808.0) << min << max << QVariant(min);
    // This is 2^53 + 1, which no double can hold. The row parses JSON text so that the value
    // arrives as an integer; a detour through double would give 9007199254740992.
    QTest::newRow("large whole keeps its digits") << QJsonDocument::fromJson("[9007199254740993]").array().at(0) << min
                                                 << max << QVariant(qint64(9007199254740993LL));
    QTest::newRow("infinite") << QJsonValue(std::numeric_limits<double>::infinity()) << min << max << QVariant();
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << min << max << QVariant();
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << min << max << QVariant();
    QTest::newRow("boolean") << QJsonValue(true) << min << max << QVariant();
    QTest::newRow("list") << QJsonValue(QJsonArray{1}) << min << max << QVariant();
    QTest::newRow("above an int") << QJsonValue(3e9) << qint64(INT_MIN) << qint64(INT_MAX) << QVariant();
    // The cut comes before the range check: 2147483647.9 becomes 2147483647, which fits. Compared
    // uncut, it would be above the limit and refused.
    QTest::newRow("int's top") << QJsonValue(2147483647.9) << qint64(INT_MIN) << qint64(INT_MAX)
                              << QVariant(qint64(INT_MAX));
    QTest::newRow("below the floor") << QJsonValue(0) << qint64(1) << max << QVariant();
    QTest::newRow("a fraction below one is zero") << QJsonValue(0.9) << qint64(0) << max << QVariant(qint64(0));
  }
  void whole() {
    QFETCH(QJsonValue, value);
    QFETCH(qint64, lo);
    QFETCH(qint64, hi);
    QFETCH(QVariant, expected);
    const std::optional<qint64> got = money::whole(value, lo, hi);
    // Presence is compared first, so the value is read below only when both sides have one.
    QCOMPARE(got.has_value(), expected.isValid());
    if (got)
      QCOMPARE(*got, expected.toLongLong());
  }

  void round2_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    // 0.125 is exact in binary, so this is a true tie at 12.5 hundredths, and ties move away from
    // zero.
    QTest::newRow("half up") << 0.125 << 0.13;
    QTest::newRow("half away from zero") << -0.125 << -0.13;
    // The double nearest 1.255 is slightly smaller, about 1.25499999999999989, so the correct
    // result is 1.25. The same holds for 1.005 in the next row.
    QTest::newRow("binary just below half") << 1.255 << 1.25;
    QTest::newRow("1.005") << 1.005 << 1.0;
    QTest::newRow("whole") << 42.0 << 42.0;
    QTest::newRow("two decimals stay") << 19.99 << 19.99;
    // Finite stays finite: x × 100 would pass the largest double.
    QTest::newRow("huge") << 1e307 << 1e307;
    QTest::newRow("largest double") << -1.7976931348623157e308 << -1.7976931348623157e308;
    // Near 1e16 neighbouring doubles are 2 apart, so there are no hundredths to round and the
    // value must come back unchanged.
    QTest::newRow("beyond paisa") << 1e16 + 2 << 1e16 + 2;
  }
  void round2() {
    QFETCH(double, x);
    QFETCH(double, expected);
    QCOMPARE(money::round2(x), expected);
  }

  // Quantities are rounded to three decimals, then lose trailing zeros and a bare decimal point:
  // 2.0004 becomes 2.000 and then "2".
  void qtyText_data() {
    QTest::addColumn<double>("q");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 3.0 << "3";
    QTest::newRow("negative whole") << -2.0 << "-2";
    QTest::newRow("10.0") << 10.0 << "10";
    QTest::newRow("1.5") << 1.5 << "1.5";
    QTest::newRow("0.125") << 0.125 << "0.125";
    QTest::newRow("0.25") << 0.25 << "0.25";
    QTest::newRow("2.0004") << 2.0004 << "2";
    // 9.9996 rounds to 10.000. Trimming has to stop at the decimal point, or the zero of the 10
    // would go too and leave "1".
    QTest::newRow("9.9996 rounds up") << 9.9996 << "10";
    QTest::newRow("0.0004") << 0.0004 << "0";
    // Once rounding leaves only zeros the minus sign goes as well, so "-0" is not shown.
    QTest::newRow("tiny negative") << -0.0004 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
  }
  void qtyText() {
    QFETCH(double, q);
    QFETCH(QString, expected);
    QCOMPARE(money::qtyText(q), expected);
  }

  void money_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<QString>("expected");
    const QString r = money::kRupee;
    // The last three digits form one group and those before them go in pairs: 1234567 splits into
    // 12, 34 and 567.
    QTest::newRow("lakhs") << 1234567.5 << r << false << "₹12,34,567.50";
    QTest::newRow("one lakh") << 100000.0 << r << false << "₹1,00,000.00";
    QTest::newRow("thousands") << 12345.0 << r << false << "₹12,345.00";
    QTest::newRow("1000") << 1000.0 << r << false << "₹1,000.00";
    QTest::newRow("999") << 999.0 << r << false << "₹999.00";
    QTest::newRow("crore") << 123456789.0 << r << false << "₹12,34,56,789.00";
    QTest::newRow("zero") << 0.0 << r << false << "₹0.00";
    QTest::newRow("negative") << -50.0 << r << false << "-₹50.00";
    // The sign follows x, not the rounded digits, so a tiny negative keeps its minus here, unlike
    // in qtyText.
    QTest::newRow("negative rounding to zero") << -0.001 << r << false << "-₹0.00";
    QTest::newRow("trim whole") << 250.0 << r << true << "₹250";
    // Trimming drops the decimals only when both are zero; 250.5 keeps two places and does not
    // become ₹250.5.
    QTest::newRow("trim keeps fraction") << 250.5 << r << true << "₹250.50";
    QTest::newRow("bare number") << 1234.5 << QString() << false << "1,234.50";
    QTest::newRow("correctly rounded") << 1.005 << r << false << "₹1.00";
    // Rounding comes before grouping: 999.999 becomes 1000.00 and only then gets its comma.
    QTest::newRow("rounds into next group") << 999.999 << r << false << "₹1,000.00";
  }
  void money() {
    QFETCH(double, x);
    QFETCH(QString, symbol);
    QFETCH(bool, trim);
    QFETCH(QString, expected);
    // This slot shares its name with the namespace. In `money::money` the part before `::` is
    // looked up among namespaces and types only, so the slot does not hide it.
    QCOMPARE(money::money(x, symbol, trim), expected);
  }

  void istOf_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");  // invalid: none
    // Builds an expected value: the arguments are India clock fields, and the UTC label is only
    // the carrier.
    const auto utc = [](int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
      return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
    };
    QTest::newRow("Z") << "2024-05-01T00:00:00Z" << utc(2024, 5, 1, 5, 30);
    // 20:00 plus 5:30 is 25:30, so the date moves to 2 May and the time is 01:30.
    QTest::newRow("evening crosses midnight") << "2024-05-01T20:00:00Z" << utc(2024, 5, 2, 1, 30);
    // QTime holds milliseconds, so the digits past .123 are lost.
    QTest::newRow("fraction") << "2024-05-01T10:15:30.123456Z" << utc(2024, 5, 1, 15, 45, 30, 123);
    QTest::newRow("India offset") << "2024-05-01T09:00:00+05:30" << utc(2024, 5, 1, 9, 0);
    // 22:00 at two hours behind UTC is midnight UTC on 1 May, which is 05:30 in India.
    QTest::newRow("negative offset") << "2024-04-30T22:00:00-0200" << utc(2024, 5, 1, 5, 30);
    QTest::newRow("space separator") << "2024-05-01 00:00Z" << utc(2024, 5, 1, 5, 30);
    QTest::newRow("year end") << "2024-12-31T23:00:00Z" << utc(2025, 1, 1, 4, 30);
    QTest::newRow("not a date") << "yesterday" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("month 13") << "2024-13-01T00:00:00Z" << QDateTime();
    QTest::newRow("30 February") << "2024-02-30" << QDateTime();
    QTest::newRow("hour 25") << "2024-05-01T25:00:00Z" << QDateTime();
  }
  void istOf() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const auto got = india_time::istOf(text);
    // Without a result there is nothing to dereference, so the row ends here.
    if (!expected.isValid()) {
      QVERIFY(!got);
      return;
    }
    QVERIFY(got);
    QCOMPARE(got->timeSpec(), Qt::UTC);
    QCOMPARE(got->date(), expected.date());
    QCOMPARE(got->time(), expected.time());
  }

  void istOfLocalTextIsDeviceTime() {
    // No zone: the device's local time; the India fields follow from its UTC instant.
    const QDateTime local(QDate(2024, 5, 1), QTime(12, 0), Qt::LocalTime);
    const auto got = india_time::istOf(QStringLiteral("2024-05-01T12:00:00"));
    QVERIFY(got);
    QCOMPARE(*got, india_time::ist(local));
    const auto dateOnly = india_time::istOf(QStringLiteral("2024-05-01"));
    QVERIFY(dateOnly);
    // A date alone stands for the start of that day on the device, not for midnight in India or
    // UTC.
    QCOMPARE(*dateOnly, india_time::ist(QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime)));
  }

  void istFieldsReadAsIndiaTime() {
    const QDateTime t(QDate(2024, 3, 9), QTime(20, 0), QTimeZone::utc());
    const QDateTime i = india_time::ist(t);
    QCOMPARE(i.timeSpec(), Qt::UTC);
    // 20:00 UTC on 9 March is 01:30 on the 10th in India.
    QCOMPARE(i.date(), QDate(2024, 3, 10));
    QCOMPARE(i.time(), QTime(1, 30));
    // The same instant given in another zone reads the same.
    QCOMPARE(india_time::ist(t.toTimeZone(QTimeZone(-5 * 3600))), i);
  }

  void istNowUsesTheClock() {
    FakeClock clock;
    clock.current = QDateTime(QDate(2026, 12, 17), QTime(18, 45), Qt::UTC);
    const QDateTime now = india_time::istNow(&clock);
    QCOMPARE(now.date(), QDate(2026, 12, 18));
    QCOMPARE(now.time(), QTime(0, 15));
    // Without a clock the system time is used. The India value's epoch runs 19800 s (5.5 × 3600)
    // ahead, which is subtracted here; the two readings can fall in different seconds, hence the
    // tolerance below.
    const qint64 drift = india_time::istNow().toSecsSinceEpoch() - QDateTime::currentSecsSinceEpoch() - 19800;
    QVERIFY(qAbs(drift) <= 2);
  }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
