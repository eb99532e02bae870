// A picture of the help page under Xvfb, kept as build/artefacts/screens/help.png:
// fetched topics, one answered question with its source chip, one open topic.
#include "support/test_support.h"
#include "support/view_rig.h"
#include "i18n/i18n.h"
#include "link/zuli_rig.h"


// Opens the help page in the shared QML host, asks a question and follows the answer's source
// chip, waiting for each result to appear so that the saved picture holds all of them.
class TestZuliHelpShot : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    // Static because the application keeps only a pointer to an installed translator, which must
    // outlive this method.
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

    // The result is an error text, empty once the picture is saved.
    const QString failed = view.saveShot(QStringLiteral("help"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
  }
};

QTEST_MAIN(TestZuliHelpShot)
#include "test_zuli_help_shot.moc"
