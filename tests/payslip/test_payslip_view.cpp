// The payslip screen offscreen against the HTTPS test backend: title, attendance
// line and amount rows once loaded.
#include "../me/me_rig.h"

#include "i18n/i18n.h"
#include "support/test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Depth-first search in child order. A hidden child is skipped with everything under it, so a null
// result means "not there" or "not visible".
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

class TestPayslipView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    // Static, because the application keeps using the installed translator after this function has
    // returned.
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCoro::waitFor(i18n::initI18n(nullptr, test_support::sourceDir() + QStringLiteral("/assets/i18n.json")));
  }

  void screen() {
    test_support::failOnQmlWarnings();
    MeRig rig;
    QVERIFY(rig.signIn("ravi"));
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tillora/screens/PayslipScreen.qml")));
    // The object is declared after the engine, so it is destroyed before it.
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{"payslipId", 411}}));
    QVERIFY2(object, qPrintable(component.errorString()));
    auto* page = qobject_cast<QQuickItem*>(object.get());
    QQuickWindow window;
    window.resize(600, 1200);
    // This sets the visual parent and not the owner: the page still belongs to `object`.
    page->setParentItem(window.contentItem());
    page->setSize(QSizeF(600, 1200));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The rows appear once the payslip has loaded. Waiting for this one lets the checks below look
    // items up without waiting, and keeps the two "not shown" checks from passing on a page that
    // is still empty.
    QTRY_VERIFY(shown(window.contentItem(), "payslip-row-hra"));
    QCOMPARE(shown(window.contentItem(), "payslip-title")->property("text").toString(), QStringLiteral("November 2026"));
    QCOMPARE(shown(window.contentItem(), "payslip-present")->property("text").toString(),
             QStringLiteral("Present 25.5 / 26 days"));
    QVERIFY(shown(window.contentItem(), "payslip-row-net_salary"));
    QVERIFY(!shown(window.contentItem(), "payslip-row-bonus"));
    QVERIFY(!shown(window.contentItem(), "payslip-error"));
  }
};

QTEST_MAIN(TestPayslipView)
#include "test_payslip_view.moc"
