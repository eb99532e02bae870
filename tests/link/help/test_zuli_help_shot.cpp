// A picture of the help page under Xvfb, kept as build/artefacts/screens/help.png:
// fetched topics, one answered question with its source chip, one open topic.
#include "support/test_support.h"
#include "support/view_rig.h"
#include "i18n/i18n.h"
#include "link/zuli_rig.h"

#include <QDir>
#include <QImage>

class TestZuliHelpShot : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCoro::waitFor(i18n::initI18n(nullptr, test_support::sourceDir() + QStringLiteral("/assets/i18n.json")));
  }

  void helpPage() {
    ZuliRig rig;
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 1000));
    QVERIFY(view.ready());
    QVERIFY(view.click("zuli-help-button"));
    QTRY_VERIFY(view.item("help-till-scan-false"));
    QVERIFY(view.type("zuli-help-ask", "How do I pay with UPI"));
    QVERIFY(view.click("zuli-help-ask-button"));
    QTRY_VERIFY(view.item("zuli-help-source-0-0"));
    QVERIFY(view.click("zuli-help-source-0-0"));
    QTRY_VERIFY(view.item("help-pay-upi-true-body"));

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
    QVERIFY(shot.save(dir + QStringLiteral("/help.png")));
  }
};

QTEST_MAIN(TestZuliHelpShot)
#include "test_zuli_help_shot.moc"
