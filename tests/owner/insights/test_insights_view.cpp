// The Insights tab's view offscreen against the HTTPS test backend: findings with
// their level and worklist line, asking by the field and button, the answer panel
// and its close button, a finding's "Hide for 7 days", and a period chip.
#include "../../staff/me/me_rig.h"

#include "i18n/i18n.h"
#include "screens/owner/insights_screen.h"
#include "support/test_support.h"
#include "support/view_rig.h"

#include <QQuickItem>

using test_support::ViewRig;

class TestInsightsView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCoro::waitFor(i18n::initI18n(nullptr, test_support::sourceDir() + QStringLiteral("/assets/i18n.json")));
  }

  void tab() {
    test_support::failOnQmlWarnings();
    MeRig rig;
    QVERIFY(rig.signIn("asha"));
    ViewRig view(QStringLiteral("qrc:/qt/qml/Tillora/screens/InsightsScreen.qml"), QSize(800, 3000));
    QVERIFY(view.ready());
    auto* ins = view.controller<InsightsScreen>("insights-screen");
    QVERIFY(ins);

    QTRY_VERIFY(view.item("ins-f-slow-movers"));
    QVERIFY(view.item("insights-list"));
    QVERIFY(view.item("ins-task-slow-movers"));
    QVERIFY(!view.item("ins-task-credit-due"));
    QVERIFY(!view.item("ins-answer"));
    QVERIFY(view.item("ins-days-30")->property("checked").toBool());
    // The field's hint, drawn as plain text while the field is empty.
    QCOMPARE(view.item("ins-q-hint")->property("text").toString(), QStringLiteral("sales this week"));
    QVERIFY(view.item("ins-q-hint")->isVisible());

    // Ask by the field and the button.
    QQuickItem* field = view.item("ins-q");
    field->forceActiveFocus();
    view.keys("top products");
    QVERIFY(view.click("ins-ask"));
    QTRY_VERIFY(view.item("ins-answer"));
    QCOMPARE(rig.backend.requests("/api/v1/insights").last().queryValue("q"), QStringLiteral("top products"));
    QVERIFY(view.item("ins-f-butter-stock"));
    QCOMPARE(view.item("ins-ask")->property("text").toString(), QStringLiteral("Ask"));

    // Close the answer: the box empties and the panel goes.
    QVERIFY(view.click("ins-answer-close"));
    QTRY_VERIFY(!view.item("ins-answer"));
    QCOMPARE(view.item("ins-q")->property("text").toString(), QString());

    // Hide a finding: it leaves the list.
    QVERIFY(view.click("ins-hide-credit-due"));
    QTRY_VERIFY(!view.item("ins-f-credit-due"));
    QCOMPARE(rig.bodies("/api/v1/insights/act").first().value("action").toString(), QStringLiteral("hide"));

    // A period chip.
    QVERIFY(view.click("ins-days-90"));
    QTRY_COMPARE(ins->days(), 90);
    QTRY_VERIFY(view.item("ins-days-90") && view.item("ins-days-90")->property("checked").toBool());
    QTRY_VERIFY(view.item("ins-f-slow-movers"));
  }
};

QTEST_MAIN(TestInsightsView)
#include "test_insights_view.moc"
