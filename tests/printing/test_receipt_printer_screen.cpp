// The receipt-printer screen against a fake Bluetooth channel and the HTTPS
// test backend: printer list, choices, test prints (wrong printer connected,
// write failure, disconnected mid-send), the print station, and the view.
#include "print_test_app.h"
#include "screens/printing/receipt_printer_screen.h"
#include "support/snack_log.h"
#include "support/test_support.h"
#include "utils/printer.h"
#include "utils/receipt.h"

#include "../receipt/receipt_test_util.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

// Runs ReceiptPrinterScreen through its coroutines and, in the last test, through its QML view.
// Each test starts from a fresh PrintTestApp that holds the fake channel, the fake system
// printing, the device store and the backend. A test first arranges those fakes, then creates the
// screen and reads back its properties, the saved settings, the messages shown and the bytes that
// arrived. Methods that return a coroutine are awaited with QCoro::waitFor; those that only start
// work, such as findPrinters() and printTest(), are followed with the QTRY macros.
const QString kA = QStringLiteral("AA:BB:CC:00:00:0A");
const QString kB = QStringLiteral("AA:BB:CC:00:00:0B");
const QString kC = QStringLiteral("AA:BB:CC:00:00:0C");
const QString kSent = QStringLiteral("Sent to the printer");
const QString kUnreachable = QString::fromUtf8("Could not reach the printer — is it switched on, paired and near?");
const QString kStationPath = QStringLiteral("/api/v1/store/print-station");

// Takes one field out of every entry, so that a test can compare order and content of the list in
// one go. A missing key shows up as an empty string.
QStringList column(const QVariantList& entries, const char* key) {
  QStringList out;
  for (const QVariant& e : entries)
    out << e.toMap().value(QLatin1String(key)).toString();
  return out;
}

void setStation(TestBackend& backend, bool online, const QString& name) {
  // Only state refers to the backend's own data. The nested objects are copies, so each has to be
  // inserted back into its parent or the change would be lost. The s12 entry is replaced as a
  // whole.
  QJsonObject& state = backend.data(QStringLiteral("print_station"));
  QJsonObject stations = state.value(QStringLiteral("stations")).toObject();
  QJsonObject s12;
  s12.insert(QStringLiteral("online"), online);
  s12.insert(QStringLiteral("name"), name);
  stations.insert(QStringLiteral("s12"), s12);
  state.insert(QStringLiteral("stations"), stations);
}

// Searches the visual tree: items a Repeater made have no QObject parent to find them by.
QQuickItem* findItem(QQuickItem* root, const QString& key) {
  // Depth first, starting with the root itself; the first match wins, and null means that no item
  // has the name.
  if (root->objectName() == key)
    return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = findItem(child, key))
      return found;
  return nullptr;
}

}  // namespace

class TestReceiptPrinterScreen : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Resets the printer to the system one on 58 mm paper, which the tests take as their starting
  // point unless they choose another.
  void init() {
    t = std::make_unique<PrintTestApp>();
    QVERIFY(t->signIn(QStringLiteral("ravi")));
    choosePrinter(QString(), QString(), 58);
  }
  // Ends the app before init() makes the next one. Otherwise the assignment there would build the
  // new app while the old one still existed.
  void cleanup() { t.reset(); }

  void openWithBluetoothOnAndNoPrinters() {
    ReceiptPrinterScreen screen;
    screen.open();
    // paired() holds no value until a search has ended, which tells "not searched yet" from
    // "nothing found". The station status comes from a separate request and needs its own wait
    // below.
    QTRY_VERIFY(screen.paired().has_value());
    QVERIFY(screen.pairingHint());
    QVERIFY(screen.note().isEmpty());
    QCOMPARE(column(screen.entries(), "kind"), QStringList{"system"});
    QCOMPARE(column(screen.entries(), "title"), QStringList{"System printer"});
    QCOMPARE(screen.selected(), QString());
    QTRY_COMPARE(screen.stationText(), QString::fromUtf8("Print station is on — Counter PC"));
    QCOMPARE(screen.stationState(), QStringLiteral("on"));
  }

  void bluetoothOffShowsTheNoteNotTheHint() {
    t->channel.on = false;
    // A printer is near, so the empty list further down comes from Bluetooth being off and not
    // from an empty neighbourhood.
    t->channel.nearby = {{QStringLiteral("RPP02N"), kA}};
    ReceiptPrinterScreen screen;
    QCoro::waitFor(screen.find());
    QCOMPARE(screen.note(), QString::fromUtf8("Bluetooth is off — switch it on, then tap Find printers."));
    QVERIFY(!screen.pairingHint());
    // The search did end, so the list has a value, though an empty one. The hint about pairing
    // stays hidden because it would point to the wrong remedy.
    QVERIFY(screen.paired()->isEmpty());
    // A search clears the note while it runs.
    t->channel.on = true;
    QCoro::waitFor(screen.find());
    QVERIFY(screen.note().isEmpty());
    QCOMPARE(screen.paired()->size(), 1);
  }

  void listedAndSavedPrinters() {
    // The chosen printer is deliberately absent from the search result, so it has to be added to
    // the list from the settings.
    choosePrinter(kC, QStringLiteral("Old printer"), 58);
    t->channel.nearby = {{QStringLiteral("RPP02N"), kA}, {QString(), kB}};
    ReceiptPrinterScreen screen;
    QCoro::waitFor(screen.find());
    const QVariantList entries = screen.entries();
    // The system printer comes first, then the search results in their order, then the saved
    // printer. The result without a name is titled by its address.
    QCOMPARE(column(entries, "kind"), (QStringList{"system", "bluetooth", "bluetooth", "saved"}));
    QCOMPARE(column(entries, "title"), (QStringList{"System printer", "RPP02N", kB, "Old printer"}));
    // The system printer's subtitle is skipped, as it is not under test here.
    QCOMPARE(column(entries, "subtitle").mid(1),
             (QStringList{QString::fromUtf8("Bluetooth · ") + kA, QString::fromUtf8("Bluetooth · ") + kB,
                          "Saved printer (not found just now)"}));
    QCOMPARE(column(entries, "value"), (QStringList{"", kA, kB, kC}));
    QCOMPARE(screen.selected(), kC);

    // Once a search lists it, the saved printer shows only as its listed entry.
    t->channel.nearby.append({QStringLiteral("Old printer"), kC});
    QCoro::waitFor(screen.find());
    QCOMPARE(column(screen.entries(), "kind"), (QStringList{"system", "bluetooth", "bluetooth", "bluetooth"}));

    // A saved printer without a name is titled by its address.
    choosePrinter(QStringLiteral("DD:00"), QString(), 58);
    // No search runs after this choice: entries() takes the saved printer from the current
    // settings each time it is read.
    QCOMPARE(column(screen.entries(), "title").last(), QStringLiteral("DD:00"));
  }

  void choosing() {
    t->channel.nearby = {{QStringLiteral("RPP02N"), kA}};
    ReceiptPrinterScreen screen;
    // choosePrinter() is given an address only. The name saved with it comes from the search
    // result, so the search has to run first.
    QCoro::waitFor(screen.find());
    QSignalSpy changed(&screen, &ReceiptPrinterScreen::changed);
    QCoro::waitFor(screen.choosePrinter(kA));
    QCOMPARE(printer::settings().mac(), kA);
    QCOMPARE(printer::settings().name(), QStringLiteral("RPP02N"));
    QVERIFY(!changed.isEmpty());  // the screen shows the choice at once

    QCoro::waitFor(screen.choosePaper(80));
    QCOMPARE(screen.paper(), 80);
    QCOMPARE(t->device.prefs.values.value(QStringLiteral("printer_paper")).toLongLong(), 80);

    // An empty address stands for the system printer. It clears both the address and the name but
    // leaves the paper at 80.
    QCoro::waitFor(screen.choosePrinter(QString()));
    QCOMPARE(t->device.prefs.values.value(QStringLiteral("printer_mac")).toString(), QString());
    QCOMPARE(t->device.prefs.values.value(QStringLiteral("printer_name")).toString(), QString());
    QCOMPARE(screen.paper(), 80);

    // The selected entry and the selected paper again: nothing is written.
    const int writes = t->device.prefs.writes;
    QCoro::waitFor(screen.choosePrinter(QString()));
    QCoro::waitFor(screen.choosePaper(80));
    QCOMPARE(t->device.prefs.writes, writes);
  }

  void busyWhileSearching() {
    // The delay keeps the search running when findPrinters() returns, so the busy state can be
    // seen before it ends.
    t->channel.listDelayMs = 100;
    ReceiptPrinterScreen screen;
    screen.findPrinters();
    QVERIFY(screen.busy());
    QTRY_VERIFY(!screen.busy());
    QVERIFY(screen.paired().has_value());
  }

  void testPrint_data() {
    QTest::addColumn<QString>("chosen");       // empty: the system printer
    QTest::addColumn<QString>("connectedTo");  // what the channel is connected to
    QTest::addColumn<bool>("failWrites");
    QTest::addColumn<int>("dropAfter");
    QTest::addColumn<int>("dialog");  // outcome of the system print dialog
    QTest::addColumn<QStringList>("snacks");
    QTest::addColumn<bool>("allBytes");  // the chosen printer got the whole receipt
    const int printed = int(services::PrintOutcome::Status::Printed);
    const int cancelled = int(services::PrintOutcome::Status::Cancelled);
    // The channel starts out connected to another printer than the chosen one. The screen has to
    // change the connection: the whole receipt goes to kA and nothing to kB.
    QTest::newRow("bluetooth, wrong printer connected") << kA << kB << false << -1 << printed << QStringList{kSent}
                                                        << true;
    QTest::newRow("bluetooth, write failure") << kA << kA << true << -1 << printed << QStringList{kUnreachable}
                                              << false;
    // The connection has to break before the whole receipt is through, as the row expects fewer
    // bytes than a full receipt and the same message as for an unreachable printer.
    QTest::newRow("bluetooth, disconnected mid-send") << kA << kA << false << 2000 << printed
                                                      << QStringList{kUnreachable} << false;
    // allBytes is false here because the Bluetooth printer gets nothing at all; the PDF goes to
    // the system's printing instead.
    QTest::newRow("system printer") << QString() << QString() << false << -1 << printed << QStringList{kSent} << false;
    // Cancelling is the user's own decision, so neither success nor an error is shown.
    QTest::newRow("system dialog cancelled") << QString() << QString() << false << -1 << cancelled << QStringList{}
                                             << false;
  }
  void testPrint() {
    QFETCH(QString, chosen);
    QFETCH(QString, connectedTo);
    QFETCH(bool, failWrites);
    QFETCH(int, dropAfter);
    QFETCH(int, dialog);
    QFETCH(QStringList, snacks);
    QFETCH(bool, allBytes);
    choosePrinter(chosen, QStringLiteral("RPP02N"), 58);
    t->channel.reachable = {kA, kB};
    // An empty address leaves the channel's connection as the fixture made it.
    if (!connectedTo.isEmpty())
      t->channel.connected = connectedTo;
    t->channel.failWrites = failWrites;
    t->channel.dropAfter = dropAfter;
    t->printing.outcome.status = services::PrintOutcome::Status(dialog);

    // The log is set up before the screen does anything, so that no message is missed.
    SnackLog log;
    ReceiptPrinterScreen screen;
    QCoro::waitFor(screen.test());
    QVERIFY(!screen.busy());
    QCOMPARE(log.texts(), snacks);
    QVERIFY(t->channel.received.value(kB).isEmpty());
    // The expected bytes are rendered here by the same functions, with the signed-in shop's name
    // and 58 mm paper. The comparison relies on two renderings of the same receipt giving
    // identical bytes.
    const QByteArray expected = printer::pdfToEscPosNow(receipt::renderTestReceipt(QStringLiteral("Asha Kirana Store"), 58), 58);
    if (allBytes)
      QCOMPARE(t->channel.received.value(kA), expected);
    else
      QVERIFY(t->channel.received.value(kA).size() < expected.size());
    // Which way the receipt went is checked from both sides: the system printer gets exactly one
    // job with the shop's name in its text, and a Bluetooth print, even a failed one, must not
    // fall back to the system dialog.
    if (chosen.isEmpty()) {
      QCOMPARE(t->printing.calls.size(), 1);
      QCOMPARE(t->printing.calls.first().jobName, QStringLiteral("Test"));
      const QString text = receipt_test::poppler(QStringLiteral("pdftotext"), t->printing.calls.first().pdf);
      QVERIFY2(text.contains(QStringLiteral("Asha Kirana Store")), qPrintable(text));
    } else {
      QVERIFY(t->printing.calls.isEmpty());
    }
  }

  // Deleting the screen must neither stop the print nor let it touch the deleted object. The bytes
  // still arrive, but no message appears.
  void closedWhileTestPrintRunsShowsNothing() {
    choosePrinter(kA, QStringLiteral("RPP02N"), 58);
    t->channel.reachable = {kA};
    // Holds the print at the connecting step, so that the screen is deleted while the work is
    // still under way.
    t->channel.connectDelayMs = 100;
    SnackLog log;
    auto* screen = new ReceiptPrinterScreen;
    screen->printTest();
    QVERIFY(screen->busy());
    delete screen;
    QTRY_VERIFY(!t->channel.received.value(kA).isEmpty());
    // The first bytes may arrive before the print has ended. This short wait gives a late message
    // time to show up.
    QTest::qWait(20);
    QVERIFY(log.texts().isEmpty());
  }

  void station_data() {
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fault");  // an answer given instead, as "status body"
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("on, named") << true << "Counter PC" << "" << "on" << QString::fromUtf8("Print station is on — Counter PC");
    QTest::newRow("on, no name") << true << "" << "" << "on" << "Print station is on";
    // A name of spaces alone counts as no name, so the text does not end in a dash with nothing
    // after it.
    QTest::newRow("on, blank name") << true << "  " << "" << "on" << "Print station is on";
    QTest::newRow("off") << false << "Counter PC" << "" << "off"
                         << QString::fromUtf8("Print station is off — open it on the shop computer");
    // A failed request says nothing about the station, so the status must not turn to "off".
    QTest::newRow("server error keeps checking") << true << "" << R"(500 {"error":"Down"})" << "checking"
                                                 << QString::fromUtf8("Print station: checking…");
    // The request succeeds, but "station" is true instead of an object. That is handled like no
    // answer.
    QTest::newRow("no station object keeps checking") << true << "" << R"(200 {"station":true})" << "checking"
                                                      << QString::fromUtf8("Print station: checking…");
  }
  void station() {
    QFETCH(bool, online);
    QFETCH(QString, name);
    QFETCH(QString, fault);
    QFETCH(QString, state);
    QFETCH(QString, text);
    setStation(t->backend, online, name);
    // Splits at the first space only: "500 {"error":"Down"}" becomes status 500 and the object
    // after it, and a body with further spaces stays whole.
    if (!fault.isEmpty())
      t->backend.setFault(kStationPath, BackendFault::answer(fault.section(' ', 0, 0).toInt(),
                                                             QJsonDocument::fromJson(fault.section(' ', 1).toUtf8()).object()));
    ReceiptPrinterScreen screen;
    QCoro::waitFor(screen.station());
    QCOMPARE(screen.stationState(), state);
    QCOMPARE(screen.stationText(), text);
  }

  // The first request succeeds and the second is refused. A status once known is kept and does not
  // go back to "checking".
  void failedRefreshKeepsTheLastStatus() {
    ReceiptPrinterScreen screen;
    QCoro::waitFor(screen.station());
    QCOMPARE(screen.stationState(), QStringLiteral("on"));
    t->backend.setRefuseConnections(true);
    QCoro::waitFor(screen.station());
    QCOMPARE(screen.stationState(), QStringLiteral("on"));
  }

  void shopTestTellsAndRefreshes() {
    // The station is switched off first, so the message has to explain the delay instead of just
    // confirming the print.
    setStation(t->backend, false, QString());
    SnackLog log;
    ReceiptPrinterScreen screen;
    QCoro::waitFor(screen.shopTest());
    QCOMPARE(log.texts(), QStringList{QString::fromUtf8(
                              "Sent — the print station on the shop computer is off just now. It prints when the station is opened.")});
    QCOMPARE(t->backend.requests(QStringLiteral("/api/v1/store/print-station/test")).size(), 1);
    // The refresh may still be running when shopTest() returns, hence the wait. The count after it
    // makes sure that the status was asked for just once.
    QTRY_COMPARE(screen.stationState(), QStringLiteral("off"));
    QCOMPARE(t->backend.requests(kStationPath).size(), 1);
  }

  // The view: its keys, the switch, the paper segments and the busy buttons.
  void view() {
    // The QML types have to be registered before the source is loaded, and warnings have to count
    // as failures by then to catch those raised while loading.
    test_support::registerQml();
    test_support::failOnQmlWarnings();
    // Stretches the search that the view starts by itself, so that the disabled buttons can be
    // checked before it ends.
    t->channel.listDelayMs = 150;
    QQuickView view;
    view.resize(480, 900);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Tillora/screens/ReceiptPrinterScreen.qml")));
    QCOMPARE(view.status(), QQuickView::Ready);
    QQuickItem* root = view.rootObject();
    // Looks the item up afresh on each call and returns null if it is not there.
    auto find = [root](const char* key) { return findItem(root, QLatin1String(key)); };
    // A missing key fails here with its name, before the steps below use these items without a
    // null check.
    for (const char* key : {"shop-auto", "shop-station", "shop-test", "find-printers", "print-test", "paper-width"})
      QVERIFY2(find(key), key);

    // While the search runs, both print-and-search buttons wait; the shop test does not.
    QVERIFY(!find("find-printers")->isEnabled());
    QVERIFY(!find("print-test")->isEnabled());
    QVERIFY(find("shop-test")->isEnabled());
    QTRY_VERIFY(find("find-printers")->isEnabled());
    QVERIFY(find("print-test")->isEnabled());
    QVERIFY(find("pairing-hint")->isVisible());
    QTRY_COMPARE(find("shop-station-text")->property("text").toString(),
                 QString::fromUtf8("Print station is on — Counter PC"));

    QQuickItem* sw = find("shop-auto");
    QVERIFY(!sw->property("checked").toBool());
    // The state is changed first and the toggled handler run after it, so the handler finds the
    // switch already on. Saving takes place asynchronously, so the setting is waited for.
    QMetaObject::invokeMethod(sw, "toggle");
    QMetaObject::invokeMethod(sw, "toggled");
    QTRY_VERIFY(printer::settings().shopAuto());
    QCOMPARE(t->device.prefs.values.value(QStringLiteral("print_at_shop")).toBool(), true);

    QQuickItem* wide = find("segment-80");
    QVERIFY(wide);
    // Calls the segment's own function, as no mouse event is sent. The setting and the segment's
    // look must both follow.
    QMetaObject::invokeMethod(wide, "choose");
    QTRY_COMPARE(printer::settings().paper(), 80);
    QVERIFY(wide->property("chosen").toBool());

    // No printer address has been saved so far, so the system entry is the chosen one.
    QVERIFY(find("printer-system"));
    QVERIFY(find("printer-system")->property("chosen").toBool());

    // A search that finds a printer lists it; choosing it selects it.
    t->channel.nearby = {{QStringLiteral("RPP02N"), kA}};
    // The first search found nothing, so this second one has to bring the new entry into the list
    // while the view is open.
    QMetaObject::invokeMethod(find("find-printers"), "clicked");
    QTRY_VERIFY(findItem(root, QStringLiteral("printer-") + kA));
    QVERIFY(!find("pairing-hint")->isVisible());
    // The entry is looked up from the root again at each step, so no pointer to it is held while
    // the list changes.
    QMetaObject::invokeMethod(findItem(root, QStringLiteral("printer-") + kA), "clicked");
    QTRY_COMPARE(printer::settings().mac(), kA);
    QCOMPARE(printer::settings().name(), QStringLiteral("RPP02N"));
    QTRY_VERIFY(findItem(root, QStringLiteral("printer-") + kA)->property("chosen").toBool());
    // The choice is exclusive: selecting the Bluetooth printer takes the mark off the system
    // entry.
    QVERIFY(!find("printer-system")->property("chosen").toBool());
  }

private:
  // Lives from init() to cleanup(), so each test has an app of its own and nothing carries over in
  // the fakes.
  std::unique_ptr<PrintTestApp> t;
};

// The view test opens a QQuickView, which needs a GUI application and not just a core one.
QTEST_MAIN(TestReceiptPrinterScreen)
#include "test_receipt_printer_screen.moc"
