// A picture of the suite apps page under Xvfb, kept as build/artefacts/screens/apps.png:
// the business name as a chip, an update on offer, and the suite's apps by section.
#include "support/test_support.h"
#include "support/view_rig.h"
#include "i18n/i18n.h"
#include "link/apps/zuli_apps_page.h"
#include "link/update/update_rig.h"


class TestZuliAppsShot : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCoro::waitFor(i18n::initI18n(nullptr, test_support::sourceDir() + QStringLiteral("/assets/i18n.json")));
  }

  void appsPage() {
    UpdateRig rig;
    zuli_apps_page::setZuliProfileOf([] { return QMap<QString, QString>{{"business", "Asha Stores"}}; });
    rig.offer(rig.windows(491600, UpdateRig::package().size()));
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 1000));
    QVERIFY(view.ready());
    QVERIFY(view.click("zuli-apps-open"));
    QTRY_VERIFY(view.item("zuli-apps-update-button-business"));
    QTRY_VERIFY(view.item("zuli-apps-app-credit"));
    // The page has slid in and the update check has ended.
    QTRY_COMPARE(view.item("zuli-apps-page")->x(), 0.0);
    QTRY_VERIFY(view.item("zuli-apps-check-again"));

    const QString failed = view.saveShot(QStringLiteral("apps"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    zuli_apps_page::setZuliProfileOf({});
  }
};

QTEST_MAIN(TestZuliAppsShot)
#include "test_zuli_apps_shot.moc"
