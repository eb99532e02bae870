// The help button and the help page offscreen against the HTTPS test backend:
// topics, the offline line, a question with its source chip, the search, a
// support ticket and the help centre link.
#include "support/test_support.h"
#include "support/view_rig.h"
#include "i18n/i18n.h"
#include "link/help/zuli_help_page.h"
#include "link/zuli_link_text.h"
#include "ui/snack_bar.h"
#include "link/zuli_rig.h"

#include <QQmlExpression>
#include <QQmlContext>
#include <QQuickItem>

namespace {

ZuliHelpPageState* helpOf(test_support::ViewRig& view) {
  return view.controller<ZuliHelpPageState>(QStringLiteral("zuli-help-page"));
}

// The contact dialog is there, also while it closes.
bool dialogShown(test_support::ViewRig& view) {
  // The page must be open by now, since the object is used without a null check. Waiting for false
  // here means the dialog is really gone and no longer covers the buttons below it.
  return view.object(QStringLiteral("zuli-help-contact-dialog"))->property("visible").toBool();
}

// The pixel size of a chip's label (the text child of its content row).
int chipLabelSize(QQuickItem* chip) {
  // A missing chip ends up as -1 too, so the comparison in the test fails with a number instead of
  // crashing.
  QQuickItem* row = chip ? chip->property("contentItem").value<QQuickItem*>() : nullptr;
  if (!row)
    return -1;
  // Only direct children of the row are looked at, and the text must equal the chip's own, so
  // another text beside the label is not measured by mistake.
  for (QQuickItem* child : row->childItems())
    if (child->inherits("QQuickText") && child->property("text").toString() == chip->property("text").toString())
      return child->property("font").value<QFont>().pixelSize();
  return -1;
}

}  // namespace

// Each slot gets a new ZuliRig from init() and builds its own ViewRig on top of it. Backend
// settings and the language are set before the view is built, so that the page meets them from its
// first request and first text. What the page sent is read back from the rig's backend, and links
// from the recording opener.
class TestZuliHelpView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    static i18n::TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCoro::waitFor(i18n::initI18n(nullptr, test_support::sourceDir() + QStringLiteral("/assets/i18n.json")));
  }
  void init() {
    test_support::failOnQmlWarnings();
    rig = std::make_unique<ZuliRig>();
    url_opener::setCurrent(&opener);
    opener.opened.clear();
  }
  void cleanup() {
    // Done here and not at the end of the Hindi slot, because a failed check returns from the slot
    // at once while cleanup() still runs.
    i18n::appLang().set(QStringLiteral("en"));
    url_opener::setCurrent(nullptr);
    // The slot's view is a local and is already destroyed here, so it never outlives the rig it
    // talks to.
    rig.reset();
  }

  // First start without a connection: the built-in topics and the offline line.
  void offlineShowsTheBuiltInTopics() {
    rig->backend.setRefuseConnections(true);
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 900));
    QVERIFY(view.ready());
    QCOMPARE(view.item("zuli-help-button")->property("text").toString(), QStringLiteral("Help & support"));
    QVERIFY(view.click("zuli-help-button"));
    QTRY_COMPARE(view.depth(), 2);
    QTRY_VERIFY(view.item("zuli-help-offline"));
    QCOMPARE(view.text("zuli-help-offline"), QStringLiteral("No internet — showing the help saved on this device."));
    QCOMPARE(helpOf(view)->topicList()->rowCount(), 12);
    // This topic is only in the built-in list; the next test uses its absence to tell that the
    // fetched topics have taken over.
    QVERIFY(view.item("help-sign-in-false"));
    QCOMPARE(view.text("page-title"), QStringLiteral("🛟 Help & support"));
  }

  void askThenFollowTheSource() {
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 900));
    QVERIFY(view.ready());
    QVERIFY(view.click("zuli-help-button"));
    // Waiting for a fetched topic first makes the two absence checks below meaningful: before the
    // answer arrives they would say nothing about the final list.
    QTRY_VERIFY(view.item("help-till-scan-false"));
    QVERIFY(!view.item("zuli-help-offline"));
    QVERIFY(!view.item("help-sign-in-false"));  // the fetched topics replace the built-in ones

    QVERIFY(view.type("zuli-help-ask", "Where are offline bills?"));
    QVERIFY(view.click("zuli-help-ask-button"));
    QTRY_COMPARE(view.text("zuli-help-answer-0"), QStringLiteral("See Bills kept while offline: it explains this step by step."));
    // Plain text keeps any markup in an answer from being interpreted; it would show as written.
    QCOMPARE(view.item("zuli-help-answer-0")->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(view.text("zuli-help-ask"), QString());
    QCOMPARE(view.text("zuli-help-ask-hint"), QStringLiteral("Ask a question about this app"));
    QCOMPARE(view.text("zuli-help-source-0-0"), QStringLiteral("📖 Bills kept while offline"));
    QCOMPARE(chipLabelSize(view.item("zuli-help-source-0-0")), 12);

    QVERIFY(view.type("zuli-help-search", "bluetooth"));
    // The absence needs a wait as well, since the list may still show the old rows right after the
    // last key.
    QTRY_VERIFY(!view.item("help-till-scan-false"));
    QVERIFY(view.item("help-printer-setup-false"));

    // The chip clears the search and opens its topic at the top.
    QVERIFY(view.click("zuli-help-source-0-0"));
    QTRY_VERIFY(view.item("help-offline-bills-true-body"));
    QCOMPARE(view.text("zuli-help-search"), QString());
    QVERIFY(view.item("help-till-scan-false"));
    QVERIFY(!view.item("help-till-scan-false-body"));
    // Row 0 of the model is checked as well, because a shown body alone does not prove that the
    // topic moved to the top.
    QCOMPARE(helpOf(view)->topicList()->topicId(0), QStringLiteral("offline-bills"));

    // A card opens and closes on its heading.
    QVERIFY(view.click("help-till-scan-false-head"));
    // The key keeps its "false" although the card is now open: that part does not follow a tap on
    // the heading. It is "true" for the topic opened through the chip, so look for "-body" to
    // learn whether a card is open.
    QTRY_VERIFY(view.item("help-till-scan-false-body"));
    QVERIFY(view.click("help-till-scan-false-head"));
    QTRY_VERIFY(!view.item("help-till-scan-false-body"));
  }

  void contactSupport() {
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 900));
    QVERIFY(view.ready());
    QVERIFY(view.click("zuli-help-button"));
    QTRY_VERIFY(view.item("help-till-scan-false"));

    // Without a phone number or email nothing is sent.
    QVERIFY(view.click("zuli-help-contact"));
    QTRY_VERIFY(view.opened("zuli-help-contact-dialog"));
    QVERIFY(view.type("zuli-help-message", "The printer stopped"));
    QVERIFY(view.click("zuli-help-send"));
    QTRY_COMPARE(SnackBar::instance().text(), QStringLiteral("Please write your message and a phone number or email."));
    // Read only after the snack bar has answered the tap; an earlier look would find no request
    // even if one were about to go out.
    QVERIFY(rig->backend.requests("/api/v1/help/ticket").isEmpty());
    // The refused message closes the dialog too. It has to be gone before the contact button can
    // be clicked again.
    QTRY_VERIFY(!dialogShown(view));

    // The dialog starts empty every time.
    QVERIFY(view.click("zuli-help-contact"));
    QTRY_VERIFY(view.opened("zuli-help-contact-dialog"));
    QCOMPARE(view.text("zuli-help-message"), QString());
    QVERIFY(view.type("zuli-help-name", "Asha"));
    QVERIFY(view.type("zuli-help-contact-field", "98450 12345"));
    QVERIFY(view.type("zuli-help-message", "The printer stopped"));
    QVERIFY(view.click("zuli-help-send"));
    // A second tap while the dialog closes sends no second ticket.
    QVERIFY(QMetaObject::invokeMethod(view.item("zuli-help-send"), "clicked"));
    QTRY_COMPARE(SnackBar::instance().text(), QStringLiteral("Thank you — we will reply on your phone or email. Ticket no. T-1001"));
    QTRY_VERIFY(!dialogShown(view));
    // Counted after the thanks and the closing, so both taps have been handled. The refused
    // attempt above added nothing, which leaves exactly one.
    QCOMPARE(rig->backend.requests("/api/v1/help/ticket").size(), 1);
    QCOMPARE(rig->backend.requests("/api/v1/help/ticket").first().json()->value("contact").toString(), QStringLiteral("98450 12345"));
    QTRY_VERIFY(!dialogShown(view));

    // Cancel sends nothing.
    QVERIFY(view.click("zuli-help-contact"));
    QTRY_VERIFY(view.opened("zuli-help-contact-dialog"));
    QVERIFY(view.type("zuli-help-contact-field", "98450 12345"));
    QVERIFY(view.click("zuli-help-cancel"));
    QTRY_VERIFY(!dialogShown(view));
    // The backend's record covers the whole slot, so a count still at 1 means that Cancel added no
    // request.
    QCOMPARE(rig->backend.requests("/api/v1/help/ticket").size(), 1);

    QVERIFY(view.click("zuli-help-center"));
    QTRY_COMPARE(opener.opened, QList<QUrl>{QUrl(rig->backend.baseUrl() + "/help/")});
  }

  void theSuiteTextsInHindi() {
    i18n::appLang().set(QStringLiteral("hi"));
    rig->backend.setRefuseConnections(true);
    test_support::ViewRig view(QStringLiteral("tests/link/HelpHost.qml"), QSize(480, 900));
    QVERIFY(view.ready());
    // This only compares with the app's own lookup and would also pass if the text had no
    // translation. The fixed Hindi texts below prove that the table is really used.
    QCOMPARE(view.item("zuli-help-button")->property("text").toString(), zuli_link_text::rt("Help & support"));
    QVERIFY(view.click("zuli-help-button"));
    QTRY_VERIFY(view.item("zuli-help-offline"));
    QCOMPARE(view.text("page-title"), QStringLiteral("🛟 सहायता और समर्थन"));
    QCOMPARE(view.text("zuli-help-search-hint"), QStringLiteral("सहायता खोजें"));
  }

private:
  std::unique_ptr<ZuliRig> rig;
  // A member, so that it outlives the slots: the current opener is held as a plain pointer from
  // init() to cleanup().
  RecordingUrlOpener opener;
};

QTEST_MAIN(TestZuliHelpView)
#include "test_zuli_help_view.moc"
