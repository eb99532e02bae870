// A picture of the suite apps page under Xvfb, kept as build/artefacts/screens/apps.png:
// the business name as a chip, an update on offer, and the suite's apps by section.
#include "support/test_support.h"
#include "support/view_rig.h"
#include "i18n/i18n.h"
#include "link/apps/zuli_apps_page.h"
#include "link/update/update_rig.h"

#include <QDir>
#include <QImage>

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

    const QImage shot = view.view().grabWindow();
    QVERIFY(!shot.isNull());
    QCOMPARE(shot.size(), QSize(480, 1000) * view.view().devicePixelRatio());
    // Not a blank window: the page draws in more than a few colours.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7)
      for (int x = 0; x < shot.width(); x += 7)
        colours.insert(shot.pixel(x, y));
    QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));
    const QString dir = test_support::buildDir() + QStringLiteral("/artefacts/screens");
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(shot.save(dir + QStringLiteral("/apps.png")));
    zuli_apps_page::setZuliProfileOf({});
  }
};

QTEST_MAIN(TestZuliAppsShot)
#include "test_zuli_apps_shot.moc"
