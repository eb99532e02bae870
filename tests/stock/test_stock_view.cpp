// The stock tab offscreen against the HTTPS test backend: jobs, Done, and a tile's
// screen that reloads the jobs when it closes.
#include "i18n/i18n.h"
#include "stock_rig.h"
#include "support/test_support.h"
#include "support/view_rig.h"
#include "ui/ask_dialogs.h"
#include "ui/snack_bar.h"

#include <QQuickItem>

using test_support::ViewRig;

namespace {

const QString kHost = QStringLiteral("tests/stock/StockHost.qml");

}  // namespace

// Items are found by name strings, some ending in an id (job-41, recv-line-501) and some in a
// position from 0 (lot-3, recv-supplier-row-0). Renaming an item in the QML breaks the lookups
// here.
class TestStockView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    QCoro::waitFor(i18n::setLang(QStringLiteral("en")));
  }
  // Runs before each test function, so the check is armed anew every time.
  void init() { test_support::failOnQmlWarnings(); }
  // Drops the presenter that countingViews installs. It belongs here and not at the end of that
  // test, because a failed check returns early and would leave it in place.
  void cleanup() { ask::setPresenter({}); }

  void jobsDoneAndTiles() {
    // Declared before the view, so it is destroyed after it and the backend outlives the screens
    // that use it.
    StockRig rig;
    ViewRig s(kHost, QSize(800, 1300));
    QVERIFY(s.ready());
    QTRY_COMPARE(s.text(QStringLiteral("jobs-count")), QStringLiteral("7"));
    QVERIFY(!s.item(QStringLiteral("jobs-progress")));
    QVERIFY(!s.item(QStringLiteral("jobs-empty")));
    QVERIFY(s.item(QStringLiteral("stock-receive")));
    QVERIFY(s.item(QStringLiteral("stock-count")));
    QCOMPARE(rig.requests(QStringLiteral("/tasks")).size(), 1);

    QVERIFY(s.click(QStringLiteral("job-41")));
    QTRY_COMPARE(SnackBar::instance().text(), QStringLiteral("Moved to the shelf: 12"));
    QTRY_COMPARE(s.text(QStringLiteral("jobs-count")), QStringLiteral("6"));
    QVERIFY(!s.item(QStringLiteral("job-41")));

    // The expiry screen over the tab; back reloads the jobs.
    QVERIFY(s.click(QStringLiteral("stock-expiry")));
    QTRY_VERIFY(s.item(QStringLiteral("expiry-screen")));
    // Positions count from 0, so this is the last of the four lots in the 30-day window, just as
    // lot-5 ends the six of the 90-day one.
    QTRY_VERIFY(s.item(QStringLiteral("lot-3")));
    QCOMPARE(s.text(QStringLiteral("lot-days-0")), QStringLiteral("expired"));
    QVERIFY(s.click(QStringLiteral("segment-90")));
    QTRY_VERIFY(s.item(QStringLiteral("lot-5")));
    QVERIFY(s.click(QStringLiteral("page-back")));
    QTRY_VERIFY(!s.item(QStringLiteral("expiry-screen")));
    // The first load and the one on going back. Finishing job 41 took its row away without asking
    // for the list again.
    QTRY_COMPARE(rig.requests(QStringLiteral("/tasks")).size(), 2);

    // A failed reload shows its error above the jobs it keeps.
    rig.backend.setRefuseConnections(true);
    QVERIFY(s.click(QStringLiteral("stock-receive")));
    QTRY_VERIFY(s.item(QStringLiteral("receive-screen")));
    QVERIFY(s.item(QStringLiteral("recv-empty")));
    QVERIFY(s.click(QStringLiteral("page-back")));
    QTRY_COMPARE(s.text(QStringLiteral("jobs-error")), QStringLiteral("Could not reach TALVEX — check your internet connection."));
    QVERIFY(s.item(QStringLiteral("job-42")));
    // Still six: job 41 was finished earlier, and the failed reload changed nothing.
    QCOMPARE(s.text(QStringLiteral("jobs-count")), QStringLiteral("6"));
  }

  // Receiving through its views: a scan, the line editor, the supplier dialog, the save.
  void receivingViews() {
    StockRig rig;
    ViewRig s(kHost, QSize(800, 1300));
    QVERIFY(s.ready());
    QVERIFY(s.click(QStringLiteral("stock-receive")));
    QTRY_VERIFY(s.item(QStringLiteral("recv-recent-1")));
    QVERIFY(s.type(QStringLiteral("recv-search"), QStringLiteral("8906020470020"), true));
    QTRY_COMPARE(s.text(QStringLiteral("recv-qty-501")), QStringLiteral("× 1"));
    QTRY_COMPARE(s.text(QStringLiteral("recv-snack-text")), QStringLiteral("Nandini Toned Milk 500ml × 1"));
    // The field empties after a scan, ready for the next code.
    QCOMPARE(s.text(QStringLiteral("recv-search")), QString());

    QVERIFY(s.click(QStringLiteral("recv-line-501")));
    QTRY_VERIFY(s.opened(QStringLiteral("recv-line-editor")));
    QCOMPARE(s.text(QStringLiteral("recv-cost")), QStringLiteral("22.50"));
    // Typing replaces the old quantity: the line goes from 1 to 3, not to 13.
    QVERIFY(s.type(QStringLiteral("recv-qty"), QStringLiteral("3")));
    QVERIFY(s.click(QStringLiteral("recv-done")));
    QTRY_COMPARE(s.text(QStringLiteral("recv-qty-501")), QStringLiteral("× 3"));
    // Waits until the editor is gone, so that it can't cover the supplier button clicked next.
    QTRY_VERIFY(!s.present(QStringLiteral("recv-line-editor")));

    QVERIFY(s.click(QStringLiteral("recv-supplier")));
    QTRY_VERIFY(s.item(QStringLiteral("recv-supplier-row-2")));
    QVERIFY(s.click(QStringLiteral("recv-supplier-row-0")));
    QTRY_COMPARE(s.text(QStringLiteral("recv-supplier")), QStringLiteral("Nandini Dairy Distributors"));
    QTRY_VERIFY(!s.present(QStringLiteral("supplier-dialog")));

    QVERIFY(s.click(QStringLiteral("recv-save")));
    QTRY_VERIFY(s.opened(QStringLiteral("recv-saved")));
    QVERIFY(s.click(QStringLiteral("recv-saved-ok")));
    QTRY_VERIFY(s.item(QStringLiteral("recv-empty")));
    const QJsonObject body = bodyOf(rig.requests(QStringLiteral("/receive")).first());
    // The first row of the dialog stands for the supplier with id 7; the request carries that id,
    // not the row number. The quantity is the edited 3, not the scanned 1.
    QCOMPARE(body.value("supplier_id"), QJsonValue(7));
    QCOMPARE(body.value("lines").toArray().first().toObject().value("qty"), QJsonValue(3));
  }

  // Counting through its views: the list, one count, an entry, back with a quiet save.
  void countingViews() {
    StockRig rig;
    ViewRig s(kHost, QSize(800, 1300));
    QVERIFY(s.ready());
    // Answers each question dialog with 7 at once, so none has to be operated on screen. It has to
    // be set before the click on count-502, which asks for the quantity.
    ask::setPresenter([](QObject*, AskDialog* dialog) { dialog->accept(QStringLiteral("7")); });
    QVERIFY(s.click(QStringLiteral("stock-count")));
    QTRY_VERIFY(s.item(QStringLiteral("count-row-12")));
    QVERIFY(s.click(QStringLiteral("count-row-12")));
    QTRY_COMPARE(s.text(QStringLiteral("count-progress")), QStringLiteral("1 / 5 counted · counting"));
    QVERIFY(s.item(QStringLiteral("count-apply")));
    QVERIFY(s.click(QStringLiteral("count-502")));
    QTRY_COMPARE(s.text(QStringLiteral("count-502-qty")), QStringLiteral("7"));
    QCOMPARE(s.text(QStringLiteral("count-save")), QStringLiteral("Save (1)"));
    QVERIFY(s.click(QStringLiteral("segment-todo")));
    // The product now has a count, so it drops out of the list of those still to do.
    QTRY_VERIFY(!s.item(QStringLiteral("count-502")));
    QVERIFY(s.click(QStringLiteral("page-back")));
    QTRY_VERIFY(!s.item(QStringLiteral("count-screen")));
    // The save button was never clicked: going back sent the one open entry by itself.
    QCOMPARE(rig.requests(QStringLiteral("/counts/12/save")).size(), 1);
    QTRY_COMPARE(rig.requests(QStringLiteral("/counts")).size(), 2);  // the list loads again
  }
};

QTEST_MAIN(TestStockView)
#include "test_stock_view.moc"
