// The Insights tab's view offscreen against the HTTPS test backend: findings with
// their level and worklist line, asking by the field and button, the answer panel
// and its close button, a finding's "Hide for 7 days", and a period chip.
#include "../me/me_rig.h"

#include "i18n/i18n.h"
#include "screens/insights_screen.h"
#include "support/test_support.h"

#include <QQuickItem>
#include <QQuickView>

namespace {

QQuickItem* shown(QQuickItem* root, const QString& key) {
  for (QQuickItem* child : root->childItems()) {
    if (!child->isVisible())
      continue;
    if (child->objectName() == key)
      return child;
    if (QQuickItem* found = shown(child, key))
      return found;
  }
  return nullptr;
}

}  // namespace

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
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(800, 3000);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Tillora/screens/InsightsScreen.qml")));
    QCOMPARE(view.status(), QQuickView::Ready);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QQuickItem* root = view.contentItem();
    auto item = [&](const QString& key) { return shown(root, key); };
    auto click = [&](const QString& key) {
      QQuickItem* i = nullptr;
      for (int n = 0; n < 100 && !(i && i->isEnabled()); ++n) {
        i = item(key);
        if (!(i && i->isEnabled()))
          QTest::qWait(20);
      }
      if (!i)
        return false;
      QTest::mouseClick(&view, Qt::LeftButton, {}, i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
      return true;
    };
    auto* ins = qobject_cast<InsightsScreen*>(item("insights-screen")->property("controller").value<QObject*>());
    QVERIFY(ins);

    QTRY_VERIFY(item("ins-f-slow-movers"));
    QVERIFY(item("insights-list"));
    QVERIFY(item("ins-task-slow-movers"));
    QVERIFY(!item("ins-task-credit-due"));
    QVERIFY(!item("ins-answer"));
    QVERIFY(item("ins-days-30")->property("checked").toBool());
    // The field's hint, drawn as plain text while the field is empty.
    QCOMPARE(item("ins-q-hint")->property("text").toString(), QStringLiteral("sales this week"));
    QVERIFY(item("ins-q-hint")->isVisible());

    // Ask by the field and the button.
    QQuickItem* field = item("ins-q");
    field->forceActiveFocus();
    for (char c : QByteArray("top products"))
      QTest::keyClick(&view, c);
    QVERIFY(click("ins-ask"));
    QTRY_VERIFY(item("ins-answer"));
    QCOMPARE(rig.backend.requests("/api/v1/insights").last().queryValue("q"), QStringLiteral("top products"));
    QVERIFY(item("ins-f-butter-stock"));
    QCOMPARE(item("ins-ask")->property("text").toString(), QStringLiteral("Ask"));

    // Close the answer: the box empties and the panel goes.
    QVERIFY(click("ins-answer-close"));
    QTRY_VERIFY(!item("ins-answer"));
    QCOMPARE(item("ins-q")->property("text").toString(), QString());

    // Hide a finding: it leaves the list.
    QVERIFY(click("ins-hide-credit-due"));
    QTRY_VERIFY(!item("ins-f-credit-due"));
    QCOMPARE(rig.bodies("/api/v1/insights/act").first().value("action").toString(), QStringLiteral("hide"));

    // A period chip.
    QVERIFY(click("ins-days-90"));
    QTRY_COMPARE(ins->days(), 90);
    QTRY_VERIFY(item("ins-days-90") && item("ins-days-90")->property("checked").toBool());
    QTRY_VERIFY(item("ins-f-slow-movers"));
  }
};

QTEST_MAIN(TestInsightsView)
#include "test_insights_view.moc"
