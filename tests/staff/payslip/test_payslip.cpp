// Payslips against the HTTPS test backend: month names, the Me tab's rows, and the
// payslip screen's title, attendance line and amount rows.
#include "../me/me_rig.h"

#include "screens/staff/me_screen.h"
#include "screens/staff/payslip_screen.h"

#include <QJsonArray>
#include <QTest>

namespace {

// The amount rows as "label=amount" ("|" for a divider, "*" marking a big row).
QStringList lines(const QVariantList& rows) {
  QStringList out;
  // A big row labelled "Net salary" with the amount "₹16,750.50" becomes "*Net salary=₹16,750.50",
  // so one list comparison covers order, labels, amounts, dividers and emphasis.
  for (const QVariant& v : rows) {
    const QVariantMap r = v.toMap();
    if (r.value("divider").toBool())
      out << "|";
    else
      out << (r.value("big").toBool() ? "*" : "") + r.value("label").toString() + "=" + r.value("amount").toString();
  }
  return out;
}

}  // namespace

// Tests that need special records edit the backend's data after sign-in and before load(), because
// the screens read it only when they load. The path under test runs from MeScreen through
// PayslipRows, which turns its payslips into display rows and asks it to open one, to
// PayslipScreen, which fetches a single slip by id.
class TestPayslip : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void monthNames_data() {
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("name");
    QTest::newRow("1") << 1 << "January";
    QTest::newRow("9") << 9 << "September";
    QTest::newRow("12") << 12 << "December";
    // Months outside 1 to 12 come back as their own digits, so 0 gives "0" and 13 gives "13" and
    // nothing is looked up past the ends of the year.
    QTest::newRow("0") << 0 << "0";
    QTest::newRow("13") << 13 << "13";
  }
  void monthNames() {
    QFETCH(int, month);
    QFETCH(QString, name);
    QCOMPARE(me_screen::monthName(month), name);
  }

  void meRows() {
    MeRig rig;
    QVERIFY(rig.signIn("ravi"));
    // data() gives a reference to the backend's own object, but toObject() and toArray() return
    // copies. Each changed copy is therefore stored back, innermost first, or the backend would go
    // on serving the old record.
    QJsonObject& staff = rig.backend.data("staff");
    QJsonObject employees = staff["employees"].toObject();
    QJsonObject ravi = employees["ravi"].toObject();
    QJsonArray payslips = ravi["payslips"].toArray();
    for (int i = 0; i < 5; ++i)
      payslips << QJsonObject{{"id", 300 + i}, {"month", 9 - i}, {"year", 2026}, {"net", "oops"}};
    ravi["payslips"] = payslips;
    employees["ravi"] = ravi;
    staff["employees"] = employees;
    MeScreen me(rig.app.get(), nullptr);
    QCoro::waitFor(me.load());
    PayslipRows rows;
    rows.setScreen(&me);
    const QVariantList list = rows.rows();
    // The record's own rows, at least the two checked below, plus the five appended make seven or
    // more, so the list is cut at six.
    QCOMPARE(list.size(), 6);
    QCOMPARE(list.at(0).toMap().value("title").toString(), QStringLiteral("November 2026"));
    QCOMPARE(list.at(0).toMap().value("net").toString(), QString::fromUtf8("₹18,650.00"));
    QCOMPARE(list.at(1).toMap().value("net").toString(), QString::fromUtf8("₹18,200.50"));
    // A net that is not a number, "oops", shows as ₹0.00, and the row is kept.
    QCOMPARE(list.at(2).toMap().value("net").toString(), QString::fromUtf8("₹0.00"));
    QCOMPARE(list.at(1).toMap().value("id").toInt(), 388);

    // PayslipRows opens nothing itself. It has the MeScreen emit openScreen, with the screen's
    // name first and a map of its parameters second.
    QSignalSpy opened(&me, &MeScreen::openScreen);
    rows.open("411");
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().value(0).toString(), QStringLiteral("payslip"));
  }

  // A month or id past any whole number is not wrapped round into a negative one.
  void rowNumbersOutOfRange() {
    MeRig rig;
    QVERIFY(rig.signIn("ravi"));
    QJsonObject& staff = rig.backend.data("staff");
    QJsonObject employees = staff["employees"].toObject();
    QJsonObject ravi = employees["ravi"].toObject();
    // 1e300 is a valid JSON number but fits no integer type, so both id and month fall back to 0,
    // and month 0 gives the title "0 2026". The second row sends its id and month as text, and "3"
    // must still read as March.
    ravi["payslips"] = QJsonArray{QJsonObject{{"id", 1e300}, {"month", 1e300}, {"year", 2026}, {"net", 10}},
                                  QJsonObject{{"id", "412"}, {"month", "3"}, {"year", 2026}, {"net", 10}}};
    employees["ravi"] = ravi;
    staff["employees"] = employees;
    MeScreen me(rig.app.get(), nullptr);
    QCoro::waitFor(me.load());
    PayslipRows rows;
    rows.setScreen(&me);
    const QVariantList list = rows.rows();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).toMap().value("title").toString(), QStringLiteral("0 2026"));
    QCOMPARE(list.at(0).toMap().value("id").toInt(), 0);
    QCOMPARE(list.at(1).toMap().value("title").toString(), QStringLiteral("March 2026"));
    QCOMPARE(list.at(1).toMap().value("id").toInt(), 412);
  }

  // Ids past any int (and past a double's precision) reach the row, the opened
  // screen and the request path with every digit.
  void idsKeptWhole_data() {
    QTest::addColumn<qint64>("id");
    // Each value breaks a different narrowing. 2^31 is one more than the largest 32-bit int, 2^32
    // + 1 would wrap to 1 in 32 bits, and 2^53 + 1 would round to 9007199254740992 as a double.
    QTest::newRow("2^31") << qint64(2147483648LL);
    QTest::newRow("2^32 + 1") << qint64(4294967297LL);
    QTest::newRow("2^53 + 1") << qint64(9007199254740993LL);
  }
  void idsKeptWhole() {
    QFETCH(qint64, id);
    const QString text = QString::number(id);
    MeRig rig;
    QVERIFY(rig.signIn("ravi"));
    QJsonObject& staff = rig.backend.data("staff");
    QJsonObject employees = staff["employees"].toObject();
    QJsonObject ravi = employees["ravi"].toObject();
    ravi["payslips"] = QJsonArray{QJsonObject{{"id", id}, {"month", 10}, {"year", 2026}, {"net", 10}}};
    employees["ravi"] = ravi;
    staff["employees"] = employees;
    QJsonObject& all = rig.backend.data("payslip");
    QJsonObject payslips = all["payslips"].toObject();
    // Slip 411 is filed under the tested id as well, so the request made at the end finds an
    // answer.
    payslips[text] = payslips["411"];
    all["payslips"] = payslips;

    MeScreen me(rig.app.get(), nullptr);
    QCoro::waitFor(me.load());
    PayslipRows rows;
    rows.setScreen(&me);
    // The row carries the id as text, a form in which no digit can be lost on the way to the next
    // screen.
    QCOMPARE(rows.rows().value(0).toMap().value("id"), QVariant(text));
    QSignalSpy opened(&me, &MeScreen::openScreen);
    rows.open(rows.rows().value(0).toMap().value("id").toString());
    QCOMPARE(opened.size(), 1);
    const QString handed = opened.first().value(1).toMap().value("payslipId").toString();
    QCOMPARE(handed, text);

    PayslipScreen screen(rig.app.get(), nullptr);
    screen.setId(handed);
    QCoro::waitFor(screen.load());
    QVERIFY(screen.loaded());
    // The path is matched with every digit of the id, so a rounded or wrapped id would leave this
    // count at 0.
    QCOMPARE(rig.backend.requests("/api/v1/store/staff/payslip/" + text).size(), 1);
  }

  // A row without a whole id opens nothing and asks the backend for nothing.
  void rowWithoutAnIdOpensNothing() {
    MeRig rig;
    QVERIFY(rig.signIn("ravi"));
    MeScreen me(rig.app.get(), nullptr);
    QCoro::waitFor(me.load());
    PayslipRows rows;
    rows.setScreen(&me);
    QSignalSpy opened(&me, &MeScreen::openScreen);
    // The id becomes the last part of the request path, where ".." would climb a level and "1/2"
    // would add one. An empty id, a dot and a negative number name no payslip either.
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("-1"), QStringLiteral("1/2")})
      rows.open(id);
    QVERIFY(opened.isEmpty());
    PayslipScreen screen(rig.app.get(), nullptr);
    // The screen is also given a bad id directly, since the check in PayslipRows does not cover an
    // id set this way.
    screen.setId("..");
    QCoro::waitFor(screen.load());
    // Sign-in and me.load() may have left requests of their own, so what counts is that the latest
    // one is not for a payslip.
    QVERIFY(rig.backend.requests().isEmpty() || rig.backend.requests().last().path.indexOf("payslip") < 0);
  }

  void screen_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QStringList>("rows");
    const QString r = QString::fromUtf8("₹");
    // The figures agree: 15,000.00 + 3,000.00 + 1,250.50 is the gross of 19,250.50, and taking off
    // 1,800.00, 200.00 and 500.00 leaves 16,750.50.
    QTest::newRow("full") << 411 << "November 2026" << "Present 25.5 / 26 days"
                          << QStringList{"Basic salary=" + r + "15,000.00", "House rent allowance=" + r + "3,000.00",
                                         "Other allowances=" + r + "1,250.50", "*Gross salary=" + r + "19,250.50", "|",
                                         "Provident fund=-" + r + "1,800.00", "Professional tax=-" + r + "200.00",
                                         "Advance taken=-" + r + "500.00", "|", "*Net salary=" + r + "16,750.50"};
    // With no deductions the two dividers stand side by side. The net is ₹0.00 against a gross of
    // ₹18,500.00, so it is not worked out from the rows above it, and a zero net still gets its
    // row. Month 13 is shown as digits in the title.
    QTest::newRow("odd month, zero net") << 388 << "13 2026" << "Present 26 / 26 days"
                                         << QStringList{"Basic salary=" + r + "15,000.00",
                                                        "House rent allowance=" + r + "3,000.00", "Bonus=" + r + "500.00",
                                                        "*Gross salary=" + r + "18,500.00", "|", "|",
                                                        "*Net salary=" + r + "0.00"};
  }
  void screen() {
    QFETCH(int, id);
    MeRig rig;
    QVERIFY(rig.signIn("ravi"));
    PayslipScreen screen(rig.app.get(), nullptr);
    screen.setId(QString::number(id));
    // Setting the id loads nothing: until load() has finished, the title is the plain "Payslip"
    // and there are no rows.
    QCOMPARE(screen.title(), QStringLiteral("Payslip"));
    QCOMPARE(screen.rows(), QVariantList());
    QCoro::waitFor(screen.load());
    QVERIFY(screen.loaded());
    QFETCH(QString, title);
    QCOMPARE(screen.title(), title);
    QCOMPARE(screen.name(), QStringLiteral("Ravi Kulkarni"));
    QFETCH(QString, present);
    QCOMPARE(screen.presentLine(), present);
    QFETCH(QStringList, rows);
    QCOMPARE(lines(screen.rows()), rows);
    QCOMPARE(rig.backend.requests("/api/v1/store/staff/payslip/" + QString::number(id)).size(), 1);
  }

  void esiAndTds() {
    MeRig rig;
    QVERIFY(rig.signIn("ravi"));
    QJsonObject& all = rig.backend.data("payslip");
    QJsonObject payslips = all["payslips"].toObject();
    QJsonObject entry = payslips["411"].toObject();
    QJsonObject slip = entry["payslip"].toObject();
    // One amount is a number and the other is text, and both must come out as formatted
    // deductions. The "full" case shows the same slip without these two rows, so they appear only
    // when the record has the amounts.
    slip["esi_employee"] = 120;
    slip["tds"] = "900";
    entry["payslip"] = slip;
    payslips["411"] = entry;
    all["payslips"] = payslips;
    PayslipScreen screen(rig.app.get(), nullptr);
    screen.setId("411");
    QCoro::waitFor(screen.load());
    const QStringList got = lines(screen.rows());
    QVERIFY(got.contains(QString::fromUtf8("ESI=-₹120.00")));
    QVERIFY(got.contains(QString::fromUtf8("TDS=-₹900.00")));
  }

  void failures_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown") << 999 << false << "No such payslip.";
    // Another person's payslip gets the same message as one that does not exist, so the answer
    // does not reveal that the id is in use.
    QTest::newRow("someone else's") << 501 << false << "No such payslip.";
    QTest::newRow("no answer") << 411 << true << QString::fromUtf8("Could not reach TALVEX — check your internet connection.");
  }
  void failures() {
    QFETCH(int, id);
    MeRig rig;
    QVERIFY(rig.signIn("ravi"));
    QFETCH(bool, drop);
    // The fault is set after sign-in and on this one path, so only the payslip request goes
    // unanswered.
    if (drop)
      rig.backend.setFault("/api/v1/store/staff/payslip/" + QString::number(id), BackendFault::dropAfterCommit());
    PayslipScreen screen(rig.app.get(), nullptr);
    screen.setId(QString::number(id));
    QCoro::waitFor(screen.load());
    QVERIFY(!screen.loaded());
    QFETCH(QString, error);
    QCOMPARE(screen.error(), error);
    // After a failed load the title stays at its starting text, as no month is known.
    QCOMPARE(screen.title(), QStringLiteral("Payslip"));
  }
};

QTEST_MAIN(TestPayslip)
#include "test_payslip.moc"
