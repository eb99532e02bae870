// The leave rows and the leave sheet offscreen against the HTTPS test backend:
// "Cancel" only on waiting leave, and a request sent from the sheet.
#include "../me/me_rig.h"

#include "i18n/i18n.h"
#include "support/test_support.h"
#include "support/view_rig.h"

#include <QQuickItem>

using test_support::ViewRig;

class TestLeaveView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCoro::waitFor(i18n::initI18n(nullptr, test_support::sourceDir() + QStringLiteral("/assets/i18n.json")));
  }

  void rowsAndSheet() {
    test_support::failOnQmlWarnings();
    MeRig rig;
    QVERIFY(rig.signIn("ravi"));
    ViewRig view(QStringLiteral("tests/staff/leave/LeaveHost.qml"), QSize(800, 1200));
    QVERIFY(view.ready());

    QTRY_VERIFY(view.item("leave-31"));
    QVERIFY(view.item("leave-cancel-31"));
    QVERIFY(view.item("leave-24"));
    QVERIFY(!view.item("leave-cancel-24"));

    QVERIFY(view.click("me-leave"));
    QTRY_VERIFY(view.item("leave-send"));
    QVERIFY(view.item("leave-type"));
    QVERIFY(view.click("leave-send"));  // once the sheet has slid in
    QTRY_COMPARE(rig.backend.requests("/api/v1/store/staff/leave").size(), 1);
    QCOMPARE(rig.bodies("/api/v1/store/staff/leave").first().value("type").toString(), QStringLiteral("casual"));
    QTRY_VERIFY(!view.item("leave-send"));
  }
};

QTEST_MAIN(TestLeaveView)
#include "test_leave_view.moc"
