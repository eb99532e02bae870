// The Me tab's view offscreen against the HTTPS test backend: the panel and tiles
// by rights, check-in and check-out by click, a tool link, the receipt-printer
// page over the home, and sign-out through its dialog.
#include "me_rig.h"

#include "i18n/i18n.h"
#include "screens/staff/me_screen.h"
#include "support/fake_bluetooth_channel.h"
#include "support/test_support.h"
#include "support/view_rig.h"
#include "ui/snack_bar.h"
#include "utils/bt_io.h"

#include <QQuickItem>

using test_support::ViewRig;

namespace {

const QString kHost = QStringLiteral("tests/staff/me/MeHost.qml");

}  // namespace

// Each test signs in through its own MeRig before it builds a ViewRig, so the Me tab loads with
// that person's rights already in the session. The language, the snack bar and the Bluetooth
// channel are shared by the whole process, so a test that changes the language or the channel puts
// it back at its end.
class TestMeView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    // Static because installTranslator() stores only the pointer, and the translator has to
    // outlive this function for the tests that follow.
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCoro::waitFor(i18n::initI18n(nullptr, test_support::sourceDir() + QStringLiteral("/assets/i18n.json")));
  }

  void staffWithTheTill() {
    test_support::failOnQmlWarnings();
    FakeBluetoothChannel channel;
    bt_io::setChannel(&channel);
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("ravi")));
    // Two kept bills give the sign-out row its count of 2 below, and the same two must still be
    // queued after sign-out.
    rig.keep();
    rig.keep();
    ViewRig view(kHost, QSize(800, 2000));
    QVERIFY(view.ready());

    // The page fills in asynchronously. Waiting for this line first lets the checks after it read
    // the view directly.
    QTRY_COMPARE(view.text("me-today"), QStringLiteral("Not checked in today"));
    QCOMPARE(view.text("me-name"), QStringLiteral("Ravi Kulkarni"));
    QCOMPARE(view.text("me-month"), QStringLiteral("13 days checked in this month"));
    QVERIFY(view.item("me-attendance"));
    QVERIFY(view.item("notice-1"));
    QVERIFY(!view.item("notice-content-0"));
    QVERIFY(view.click(QStringLiteral("notice-head-0")));
    QTRY_VERIFY(view.item("notice-content-0"));
    QVERIFY(!view.item("me-worklist"));
    QVERIFY(!view.item("me-held"));
    QVERIFY(view.item("me-printer"));
    QVERIFY(view.item("more-refresh"));
    QCOMPARE(view.item("more-signout")->property("subtitle").toString(),
             QString::fromUtf8("2 bills are still waiting to be sent — they stay on this phone."));

    // Check in, then out: the button goes after check-out.
    QCOMPARE(view.text("me-check"), QStringLiteral("Check in"));
    QVERIFY(view.click(QStringLiteral("me-check")));
    // The click starts a request, so the label is polled until it flips. The status line and the
    // snack bar are then checked without a further wait.
    QTRY_COMPARE(view.text("me-check"), QStringLiteral("Check out"));
    QVERIFY(view.text("me-today").startsWith(QStringLiteral("In ")));
    QCOMPARE(SnackBar::instance().text(), QStringLiteral("Checked in."));
    QVERIFY(view.click(QStringLiteral("me-check")));
    QTRY_VERIFY(!view.item("me-check"));
    QVERIFY(view.text("me-today").contains(QString::fromUtf8(" · Out ")));

    // A tool opens its one-time link.
    QVERIFY(view.click(QStringLiteral("tool-/tools/customers")));
    QTRY_COMPARE(rig.opener.opened.size(), 1);
    // The address handed to the opener lies under /web/enter/ and is not the tool's own
    // /tools/customers path.
    QVERIFY(rig.opener.opened.first().toString().startsWith(rig.backend.baseUrl() + QStringLiteral("/web/enter/")));

    // The receipt printer goes over the home and comes back.
    QVERIFY(view.click(QStringLiteral("me-printer")));
    QTRY_COMPARE(view.depth(), 2);
    QTRY_VERIFY(view.item("receipt-printer"));
    view.pop();
    QTRY_COMPARE(view.depth(), 1);

    // Sign out: cancel first, then confirm.
    rig.queue.startAuto(&rig.api, [&rig] { return rig.session.scope(); });
    QVERIFY(view.click(QStringLiteral("more-signout")));
    QObject* dialog = view.object("signout-dialog");
    QVERIFY(dialog);
    // A popup's "opened" turns true only once it is fully open, so the Cancel click does not land
    // during the opening transition.
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(view.text("signout-text"),
             QStringLiteral("Bills still waiting stay on this phone and are sent when you sign in here again."));
    QVERIFY(view.click(QStringLiteral("signout-cancel")));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QVERIFY(rig.session.signedIn());
    QVERIFY(view.click(QStringLiteral("more-signout")));
    QVERIFY(view.click(QStringLiteral("signout-confirm")));
    QTRY_VERIFY(!rig.session.signedIn());
    // Signing out stops the automatic sending started before the first click, yet leaves the
    // unsent bills in the queue.
    QVERIFY(!rig.queue.autoRunning());
    QCOMPARE(rig.queue.size(), 2);
    // The fake is a local object installed by address, so it is taken out before it is destroyed.
    bt_io::setChannel(nullptr);
  }

  // The work tiles of an owner with the worklist, the badge, and the language drop-down.
  void ownerWithTheWorklist() {
    test_support::failOnQmlWarnings();
    MeRig rig;
    QVERIFY(rig.signIn(QStringLiteral("meena")));
    ViewRig view(kHost, QSize(800, 2000));
    QVERIFY(view.ready());
    QTRY_VERIFY(view.item("me-worklist"));
    QVERIFY(view.item("me-held"));
    // The badge has its own wait, so the tile may appear before its count does.
    QTRY_COMPARE(view.text("me-worklist-badge"), QStringLiteral("3"));
    QVERIFY(!view.item("me-payslip-hook"));  // no payslips in this record
    QVERIFY(view.item("tool-/tools/offers"));

    QQuickItem* language = view.item("me-language");
    QVERIFY(language);
    QCOMPARE(language->property("currentText").toString(), QStringLiteral("English"));
    // The choice is made on the controller, and the drop-down's index must then follow it.
    view.controller<MeScreen>(QStringLiteral("me-screen"))->chooseLanguage(1);
    QTRY_VERIFY(i18n::appLang().code() != QStringLiteral("en"));
    QTRY_COMPARE(language->property("currentIndex").toInt(), 1);
    // The expected label is looked up in the language now set, which shows that a button already
    // on screen is translated again.
    QCOMPARE(view.text("me-check"), i18n::t("Check in"));
    // Back to English, because the language outlives this test and other checks compare English
    // text.
    QCoro::waitFor(i18n::setLang(QStringLiteral("en")));
  }
};

QTEST_MAIN(TestMeView)
#include "test_me_view.moc"
