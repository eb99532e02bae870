// Print, share and print-at-shop of a bill: job and file names, the system
// print dialog's outcomes, the shared file, and the print station over the
// HTTPS test backend.
#include "print_test_app.h"
#include "screens/selling/bill_done_screen.h"
#include "screens/bills/bill_view.h"
#include "screens/printing/print_bill.h"
#include "support/snack_log.h"
#include "utils/printer.h"

#include "../receipt/receipt_test_util.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Runs the print, share and print-at-shop coroutines to their end and checks what the user was
// told against what the fakes were handed. A JSON bill goes through printBill or shareBill to the
// fake print service, share service or Bluetooth channel, while printAtShop sends a bill id to the
// test backend. Tests that do more than build names make their own PrintTestApp and set the fakes
// before starting the job. Snack texts are collected in a list, through a callback, the app's
// snack bar or a screen's signal, so a missing or doubled message fails the comparison.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }
// A data column of type QString cannot hold "no reference", so the tables write an empty string
// and it becomes nullopt here.
std::optional<QString> ref(const QString& r) { return r.isEmpty() ? std::nullopt : std::optional<QString>(r); }

// Told both when the print service fails and when the device has none.
const QString kNotAvailable = QString::fromUtf8("Printing is not available on this device — share the PDF instead.");
const QString kShopOn = QStringLiteral("Sent to the shop printer");
const QString kShopOff =
    QString::fromUtf8("Sent — the print station on the shop computer is off just now. It prints when the station is opened.");
// Told when the backend cannot be reached, and also when its answer has a station that is not an
// object.
const QString kOffline = QString::fromUtf8("Could not reach TALVEX — check your internet connection.");
const QString kNotMade = QStringLiteral("The receipt could not be made.");
// The lines are text instead of an array, which makes the receipt fail. Leaving lines out
// altogether is no error: other tests print bills that have none.
const QString kBadBill = QStringLiteral(R"({"bill_no":87,"lines":"oops"})");

// A bill the backend made for store s12, as the sale path would have recorded it.
void seedBill(TestBackend& backend, qint64 id) {
  // A reference into the backend's own state, but the array below is a copy, so it has to be
  // inserted again at the end for the new entry to count.
  QJsonObject& sale = backend.data(QStringLiteral("sale"));
  QJsonArray sales = sale.value(QStringLiteral("sales")).toArray();
  QJsonObject bill;
  bill.insert(QStringLiteral("id"), id);
  QJsonObject answer;
  // The id sits two levels down, at answer.bill.id, beside the store the sale belongs to.
  answer.insert(QStringLiteral("bill"), bill);
  QJsonObject entry;
  entry.insert(QStringLiteral("store"), QStringLiteral("s12"));
  entry.insert(QStringLiteral("answer"), answer);
  sales.append(entry);
  sale.insert(QStringLiteral("sales"), sales);
}

// Blocks until the task has ended, so the lambdas and the lists they capture by reference in the
// calling test outlive the coroutine.
void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

}  // namespace

class TestPrintBill : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The job name keeps the number or reference as it came, while the file name keeps just letters,
  // digits and hyphens from these inputs. A file named after a reference gets the prefix
  // "receipt-"; one named after a bill number does not.
  void names_data() {
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("file");
    QTest::newRow("number wins over the reference") << R"({"bill_no":87})" << "7F3A0C" << "87" << "87.pdf";
    QTest::newRow("provisional") << "{}" << "7F3A0C" << "7F3A0C" << "receipt-7F3A0C.pdf";
    QTest::newRow("neither") << "{}" << "" << "Receipt" << "receipt.pdf";
    // The hyphen survives in the file name, so numbers with a store prefix stay readable.
    QTest::newRow("text number") << R"({"bill_no":"S12-0041"})" << "" << "S12-0041" << "S12-0041.pdf";
    // Whatever the backend sends, the file stays inside the private folder.
    QTest::newRow("path in the number") << R"({"bill_no":"../../home/x/.bashrc"})" << "" << "../../home/x/.bashrc"
                                        << "homexbashrc.pdf";
    // Nothing of this number is left once the unsafe characters are gone, so the file name falls
    // back to the reference. The job name does not fall back, as the number itself is not empty.
    QTest::newRow("only unsafe characters") << R"({"bill_no":"/..\\:*"})" << "AB12" << "/..\\:*" << "receipt-AB12.pdf";
    QTest::newRow("unsafe reference") << "{}" << "../x" << "../x" << "receipt-x.pdf";
  }
  void names() {
    QFETCH(QString, bill);
    QFETCH(QString, reference);
    QFETCH(QString, job);
    QFETCH(QString, file);
    const QJsonObject b = obj(bill.toUtf8());
    QCOMPARE(print_bill::jobName(b, ref(reference)), job);
    QCOMPARE(print_bill::shareFileName(b, ref(reference)), file);
  }

  // Without a Bluetooth printer the receipt goes to the system print dialog on
  // the paper's roll; a cancelled dialog is not reported as sent.
  void printThroughTheDialog_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("outcome");  // services::PrintOutcome::Status, -1: no print service
    QTest::addColumn<QStringList>("snacks");
    QTest::newRow("printed, 58 mm") << 58 << int(services::PrintOutcome::Status::Printed)
                                    << QStringList{"Sent to the printer"};
    QTest::newRow("printed, 80 mm") << 80 << int(services::PrintOutcome::Status::Printed)
                                    << QStringList{"Sent to the printer"};
    // An empty list means no message at all: the user closed the dialog and needs no telling, and
    // "Sent to the printer" would be untrue.
    QTest::newRow("cancelled") << 58 << int(services::PrintOutcome::Status::Cancelled) << QStringList{};
    QTest::newRow("print service failed") << 58 << int(services::PrintOutcome::Status::Failed)
                                          << QStringList{kNotAvailable};
    QTest::newRow("no print service") << 58 << -1 << QStringList{kNotAvailable};
  }
  void printThroughTheDialog() {
    QFETCH(int, paper);
    QFETCH(int, outcome);
    QFETCH(QStringList, snacks);
    PrintTestApp t;
    // An empty address means no Bluetooth printer is chosen, which sends the receipt to the
    // dialog; the paper width still counts.
    choosePrinter(QString(), QString(), paper);
    // Removing the service stands for a device that has no print service, which is a different
    // path from a service that answers Failed.
    if (outcome < 0)
      t.device.services.remove(QString::fromLatin1(services::kPrinting));
    else
      t.printing.outcome.status = services::PrintOutcome::Status(outcome);
    QStringList shown;
    run(print_bill::printBill([&shown](const QString& s) { shown << s; }, obj(R"({"bill_no":87,"total":10})"),
                              obj(R"({"name":"Asha Kirana Store"})"), QStringLiteral("7F3A0C")));
    QCOMPARE(shown, snacks);
    QVERIFY(t.channel.log.isEmpty());  // no Bluetooth printer is touched
    // With the service removed, there is no recorded call to look at.
    if (outcome < 0)
      return;
    QCOMPARE(t.printing.calls.size(), 1);
    const FakePrinting::Call& call = t.printing.calls.first();
    // The bill number wins although the reference 7F3A0C was passed as well.
    QCOMPARE(call.jobName, QStringLiteral("87"));
    // For 58 mm paper the dialog is given a roll of 57 mm; for 80 mm it gets the full 80.
    QCOMPARE(call.rollWidthMm, paper >= 80 ? 80.0 : 57.0);
    QCOMPARE(call.marginMm, 5.0);
    // The dialog gets the receipt itself, drawn for the chosen paper.
    const QSizeF page = receipt_test::pdfinfoPageSize(receipt_test::poppler(QStringLiteral("pdfinfo"), call.pdf));
    // Both widths are in points, and the tolerance of 1 allows for rounding in the PDF or in
    // pdfinfo's output.
    QVERIFY(qAbs(page.width() - receipt::pageWidthPt(paper)) <= 1.0);
  }

  // The print waits for the dialog, which runs beside the app, and tells its end once.
  void printWaitsForTheDialogToEnd() {
    PrintTestApp t;
    choosePrinter(QString(), QString(), 58);
    // The fake now keeps its callback in pending instead of answering, like a dialog the user has
    // not closed yet.
    t.printing.staysOpen = true;
    QStringList shown;
    bool ended = false;
    // The lambda is a coroutine that reaches shown and ended through its captures, and those live
    // in the lambda object, not in the coroutine frame. It therefore needs a name that lasts until
    // the task ends; calling a temporary lambda would leave the captures dangling at the first
    // suspension.
    auto print = [&]() -> QCoro::Task<> {
      co_await print_bill::printBill([&shown](const QString& s) { shown << s; }, obj(R"({"bill_no":87})"), {});
      ended = true;
    };
    auto task = print();
    // The receipt has to be made before the dialog is asked for, so the event loop runs until the
    // callback is there.
    QTRY_VERIFY(bool(t.printing.pending));
    // Gives a print that wrongly went on without the answer a chance to finish, so that the two
    // checks below would catch it.
    QCoreApplication::processEvents();
    QVERIFY(!ended);
    QVERIFY(shown.isEmpty());
    // Answers as the dialog would on success, which lets printBill resume.
    t.printing.pending({services::PrintOutcome::Status::Printed, {}});
    QTRY_VERIFY(ended);
    QCOMPARE(shown, QStringList{"Sent to the printer"});
  }

  void receiptThatCannotBeMadeIsTold() {
    PrintTestApp t;
    choosePrinter(QString(), QString(), 58);
    QStringList shown;
    const auto snack = [&shown](const QString& s) { shown << s; };
    run(print_bill::printBill(snack, obj(kBadBill.toUtf8()), {}));
    run(print_bill::shareBill(snack, obj(kBadBill.toUtf8()), {}));
    // One message for each of the two jobs, and the checks after it show that neither the dialog
    // nor the share service was asked for anything.
    QCOMPARE(shown, (QStringList{kNotMade, kNotMade}));
    QVERIFY(t.printing.calls.isEmpty());
    QVERIFY(t.share.paths.isEmpty());
  }

  void withoutAHostTheAppSnackBarTells() {
    PrintTestApp t;
    choosePrinter(QString(), QString(), 58);
    // Made before the print so that it is there when the message appears. The empty callback
    // passed below is what sends the text to the app's snack bar.
    SnackLog log;
    run(print_bill::printBill({}, obj(R"({"bill_no":3})"), {}));
    QCOMPARE(log.texts(), QStringList{"Sent to the printer"});
  }

  void share() {
    PrintTestApp t;
    choosePrinter(QString(), QString(), 80);
    QStringList shown;
    run(print_bill::shareBill([&shown](const QString& s) { shown << s; }, obj(R"({"bill_no":87})"), {},
                              QStringLiteral("7F3A0C")));
    // A successful share says nothing.
    QVERIFY(shown.isEmpty());
    QCOMPARE(t.share.paths.size(), 1);
    const QFileInfo file(t.share.paths.first());
    QCOMPARE(file.fileName(), QStringLiteral("87.pdf"));
    // The file must lie directly in the share folder, since absolutePath() is the path without the
    // file name.
    QCOMPARE(file.absolutePath(), QFileInfo(print_bill::shareFolder()).absoluteFilePath());
    QVERIFY(file.absolutePath().startsWith(QDir::tempPath()));
    // The folder is the user's alone.
    const QFile::Permissions perms = QFileInfo(print_bill::shareFolder()).permissions();
    // The receipt lies in the system's temporary folder, which other users can usually reach, so
    // group and others may neither read nor write here.
    QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
    QCOMPARE(t.share.mimeType, QStringLiteral("application/pdf"));
    const QByteArray pdf = t.share.contents.first();
    QVERIFY(qAbs(receipt_test::pdfinfoPageSize(receipt_test::poppler(QStringLiteral("pdfinfo"), pdf)).width() -
                 receipt::pageWidthPt(80)) <= 1.0);

    t.share.error = QStringLiteral("no application");
    run(print_bill::shareBill([&shown](const QString& s) { shown << s; }, obj(R"({"bill_no":88})"), {}));
    // Holds exactly one text because the first share added none to the same list.
    QCOMPARE(shown, QStringList{"Could not share the receipt."});
  }

  void printAtShop_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<qint64>("billId");
    QTest::addColumn<QString>("fault");  // a JSON answer the backend gives instead; empty: none
    QTest::addColumn<bool>("stationOnline");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<bool>("queued");
    QTest::newRow("station open") << "ravi" << qint64(90001) << "" << true << kShopOn << true;
    QTest::newRow("station closed") << "ravi" << qint64(90001) << "" << false << kShopOff << true;
    // The job counts as sent even though the answer does not mention a station; a missing state is
    // read as off. The fault answers in place of the backend, so no job is queued in this row.
    QTest::newRow("answer without station") << "ravi" << qint64(90001) << R"({"ok":true})" << true << kShopOff << false;
    // The text "true" is not a JSON boolean, so it does not count as online.
    QTest::newRow("online as text") << "ravi" << qint64(90001) << R"({"station":{"online":"true"}})" << true << kShopOff
                                    << false;
    QTest::newRow("station not an object") << "ravi" << qint64(90001) << R"({"station":"on"})" << true << kOffline
                                           << false;
    // Only bill 90001 is seeded, so the backend turns this one down and its own message is shown
    // to the user.
    QTest::newRow("unknown bill") << "ravi" << qint64(5) << "" << true << "No such bill." << false;
    QTest::newRow("no till right") << "sunil" << qint64(90001) << "" << true << "You do not have access to this."
                                   << false;
  }
  void printAtShop() {
    QFETCH(QString, user);
    QFETCH(qint64, billId);
    QFETCH(QString, fault);
    QFETCH(bool, stationOnline);
    QFETCH(QString, snack);
    QFETCH(bool, queued);
    PrintTestApp t;
    QVERIFY(t.signIn(user));
    seedBill(t.backend, 90001);
    // Stays a reference, so the jobs read at the end are those the backend added during the
    // request. The objects nested inside it are copies and are put back level by level, s12 into
    // stations and stations into station.
    QJsonObject& station = t.backend.data(QStringLiteral("print_station"));
    QJsonObject stations = station.value(QStringLiteral("stations")).toObject();
    QJsonObject s12 = stations.value(QStringLiteral("s12")).toObject();
    s12.insert(QStringLiteral("online"), stationOnline);
    stations.insert(QStringLiteral("s12"), s12);
    station.insert(QStringLiteral("stations"), stations);
    const QString path = QStringLiteral("/api/v1/store/bill/%1/print-at-shop").arg(billId);
    // The fault is set on the same path that the request count below looks at.
    if (!fault.isEmpty())
      t.backend.setFault(path, BackendFault::answer(200, obj(fault.toUtf8())));

    QStringList shown;
    run(print_bill::printAtShop([&shown](const QString& s) { shown << s; }, billId));
    QCOMPARE(shown, QStringList{snack});
    // Exactly one request: a repeated one could print the bill twice.
    QCOMPARE(t.backend.requests(path).size(), 1);
    QCOMPARE(t.backend.requests(path).first().method, QStringLiteral("POST"));
    const auto body = t.backend.requests(path).first().json();
    // The bill id travels in the path, so the body is an empty JSON object, but it must be there
    // and parse.
    QVERIFY(body && body->isEmpty());
    QCOMPARE(station.value(QStringLiteral("jobs")).toArray().size(), queued ? 1 : 0);
  }

  // "Print receipt" on the sale-complete page and in the bill view is held off while
  // its job runs: a second press prints nothing more, and the button comes back once
  // the printer has the receipt.
  void printButtonWaitsForItsJob_data() {
    QTest::addColumn<QString>("screen");
    QTest::newRow("sale complete") << "done";
    QTest::newRow("bill view") << "view";
  }
  void printButtonWaitsForItsJob() {
    QFETCH(QString, screen);
    PrintTestApp t;
    QVERIFY(t.signIn(QStringLiteral("ravi")));
    const QString printerMac = QStringLiteral("AA:BB:CC:00:00:01");
    choosePrinter(printerMac, QStringLiteral("RPP02N"), 58);
    t.channel.reachable << printerMac;
    // Keeps the first job open until the test answers, so the second press is sure to land while
    // it is running.
    t.channel.waitForAnswers = true;
    QStringList told;

    // Declared after t and told, so it is destroyed before them: the screens hold pointers into
    // the app, and their signal handlers write to told.
    std::unique_ptr<QObject> page;
    // The two screens share no interface here, so their calls are wrapped and the steps below run
    // the same for both.
    std::function<void()> press;
    std::function<bool()> printing;
    if (screen == QLatin1String("done")) {
      BillDoneScreen::Values values;
      values.sent = true;
      values.bill = obj(R"({"id":90001,"bill_no":4101,"total":265,"lines":[]})");
      auto* done = new BillDoneScreen(values, &t.session);
      page.reset(done);
      // This screen emits its messages as a signal of its own, while the bill view below speaks
      // through the app's snack bar.
      QObject::connect(done, &BillDoneScreen::snack, done, [&told](const QString& text) { told << text; });
      press = [done] { done->print(); };
      printing = [done] { return done->printing(); };
    } else {
      auto* view = new BillView(80005, t.app.get());
      page.reset(view);
      QObject::connect(&SnackBar::instance(), &SnackBar::shown, view, [&told](const QString& text) { told << text; });
      // The view is given just an id and has to fetch the bill before there is anything to print.
      QTRY_VERIFY(view->loaded());
      press = [view] { view->printReceipt(); };
      printing = [view] { return view->printing(); };
    }
    QVERIFY(!printing());
    press();
    // Already true when press() returns, without a turn of the event loop; otherwise a quick
    // second press could slip through.
    QVERIFY(printing());
    press();  // held off: prints nothing more
    while (printing()) {
      // Runs the event loop until a packet waits for its answer or the job ends. Without the
      // second condition, the last round would time out after the final answer.
      QTRY_VERIFY(t.channel.waiting() > 0 || !printing());
      t.channel.answerAll();
    }
    // The channel logs one entry for a whole write, so the count is the number of receipts sent,
    // not of packets.
    QCOMPARE(t.channel.log.filter(QStringLiteral("write")).size(), 1);
    QCOMPARE(told, QStringList{QStringLiteral("Sent to the printer")});
    t.channel.waitForAnswers = false;
    press();  // back again: a new press prints again
    // With answers no longer held back the job runs by itself, but press() returns before it ends,
    // so the second message is waited for.
    QTRY_COMPARE(told.size(), 2);
    QCOMPARE(t.channel.log.filter(QStringLiteral("write")).size(), 2);
  }

  void printAtShopWithoutAnswer() {
    PrintTestApp t;
    QVERIFY(t.signIn(QStringLiteral("ravi")));
    // Set after signing in, which needs the backend itself.
    t.backend.setRefuseConnections(true);
    QStringList shown;
    run(print_bill::printAtShop([&shown](const QString& s) { shown << s; }, 90001));
    QCOMPARE(shown, QStringList{kOffline});
  }
};

QTEST_MAIN(TestPrintBill)
#include "test_print_bill.moc"
