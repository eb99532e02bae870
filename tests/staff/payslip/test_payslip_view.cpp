// The payslip screen offscreen against the HTTPS test backend: title, attendance
// line and amount rows once loaded.
#include "../me/me_rig.h"

#include "i18n/i18n.h"
#include "support/test_support.h"
#include "support/view_rig.h"

#include <QQuickItem>

using test_support::ViewRig;

// Signs in as ravi, opens the payslip screen on id 411 and checks what it shows once the backend
// has answered.
class TestPayslipView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    // Static because installTranslator keeps just the pointer, so the translator has to outlive
    // this method.
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCoro::waitFor(i18n::initI18n(nullptr, test_support::sourceDir() + QStringLiteral("/assets/i18n.json")));
  }

  void screen() {
    test_support::failOnQmlWarnings();
    MeRig rig;
    QVERIFY(rig.signIn("ravi"));
    ViewRig view(QStringLiteral("qrc:/qt/qml/Tillora/screens/PayslipScreen.qml"), QSize(600, 1200),
                 {{QStringLiteral("payslipId"), QStringLiteral("411")}});
    QVERIFY(view.ready());
    // Waits for a row that comes with the loaded data. The later checks don't wait, and the two
    // for absent items would also pass on a screen still empty.
    QTRY_VERIFY(view.item("payslip-row-hra"));
    QCOMPARE(view.text("payslip-title"), QStringLiteral("November 2026"));
    QCOMPARE(view.text("payslip-present"), QStringLiteral("Present 25.5 / 26 days"));
    QVERIFY(view.item("payslip-row-net_salary"));
    QVERIFY(!view.item("payslip-row-bonus"));
    QVERIFY(!view.item("payslip-error"));
  }
};

QTEST_MAIN(TestPayslipView)
#include "test_payslip_view.moc"
