// The Today tab offscreen against the HTTPS test backend: the figures, the refunds
// line, a greyed alert row and the till button.
#include "i18n/i18n.h"
#include "support/test_support.h"
#include "support/view_rig.h"
#include "today_rig.h"

#include <QTest>

using test_support::ViewRig;

class TestTodayView : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { test_support::registerQml(); }

  void figuresAndTill() {
    i18n::appLang().set(QStringLiteral("en"));
    TodayRig rig;
    ViewRig view(QStringLiteral("tests/owner/today/TodayHost.qml"), QSize(800, 2400));
    QVERIFY(view.ready());
    QTRY_VERIFY(view.item(QStringLiteral("today-total")));
    QCOMPARE(view.text(QStringLiteral("today-total")), QString::fromUtf8("₹1,500.00"));
    QCOMPARE(view.text(QStringLiteral("today-refunds")), QString::fromUtf8("Returns: 2 · refunded ₹180.00"));
    QCOMPARE(view.text(QStringLiteral("today-count-returns_waiting")), QStringLiteral("0"));
    QTRY_VERIFY(view.item(QStringLiteral("today-team")));
    QVERIFY(view.click(QStringLiteral("today-till")));
    QTRY_COMPARE(view.root()->property("askedTab").toString(), QStringLiteral("till"));
  }
};

QTEST_MAIN(TestTodayView)
#include "test_today_view.moc"
