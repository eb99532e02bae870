// The print dialog program's request (arguments and the PDF on standard input), the
// roll page it prints on, and the launcher that runs it one job at a time and tells
// each caller how its job ended. The launcher runs small stand-in programs here.
#include "print_dialog_launcher.h"
#include "print_request.h"
#include "roll_print.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using Status = services::PrintOutcome::Status;

// An endless source of bytes, for the reader's limit.
class EndlessDevice final : public QIODevice {
public:
  // The device opens itself, so a test can hand it straight to the reader.
  EndlessDevice() { open(QIODevice::ReadOnly); }
  // Sequential means no size is known ahead, so the reader has to count what it has received.
  bool isSequential() const override { return true; }

protected:
  // Every request is filled completely and neither 0 nor -1 is returned, so the end of the data
  // never comes; only the reader's own limit can stop the reading.
  qint64 readData(char* data, qint64 max) override {
    std::fill(data, data + max, 'x');
    return max;
  }
  qint64 writeData(const char*, qint64) override { return -1; }
};

// A PDF of the given pages, each `widthMm` wide and as tall as given.
QByteArray pdfOf(double widthMm, const QList<double>& heightsMm) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  // The first page takes its size when the painter begins, so the size is set before that. This
  // needs at least one height in the list.
  writer.setPageSize(QPageSize(QSizeF(widthMm, heightsMm.first()), QPageSize::Millimeter));
  writer.setPageMargins({});
  QPainter painter(&writer);
  for (qsizetype i = 0; i < heightsMm.size(); ++i) {
    if (i > 0) {
      // A new size applies from the next page on, so it goes before newPage(); the other way round
      // each page would have the height of the one before it.
      writer.setPageSize(QPageSize(QSizeF(widthMm, heightsMm.at(i)), QPageSize::Millimeter));
      writer.newPage();
    }
    painter.fillRect(QRect(0, 0, 200, 200), Qt::black);
  }
  // Ending the painter writes the closing part of the PDF into the buffer; bytes returned earlier
  // would be an incomplete document.
  painter.end();
  return bytes;
}

// A point is 1/72 inch and an inch is 25.4 mm: 161.57 points give 57 mm.
double mmOf(double points) { return points / 72.0 * 25.4; }

// A stand-in for the print dialog program: a shell script in its own folder.
struct FakeDialog {
  // The folder goes away with this struct, so a FakeDialog has to outlive the launcher that runs
  // its script.
  QTemporaryDir dir;
  QString path() const { return dir.filePath(QStringLiteral("dialog")); }
  QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  void write(const QByteArray& body) {
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The script first changes to its own folder, so the plain names it uses (args, pdf, log) are
    // the files that read() and file() find.
    f.write("#!/bin/sh\ncd \"$(dirname \"$0\")\"\n" + body);
    // Closing writes out the buffered text and drops the write handle; a file still open for
    // writing may be refused when it is run.
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }
  // A file that does not exist yet reads as empty, so a test can poll for output the script has
  // still to write.
  QByteArray read(const char* name) const {
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

// What a print's callback reported. The count is kept beside the flag so that a second report for
// the same job shows.
struct Ended {
  bool called = false;
  int calls = 0;
  services::PrintOutcome outcome;
};

// The callback holds a reference, so the Ended must live until the job has reported.
std::function<void(services::PrintOutcome)> into(Ended& ended) {
  return [&ended](services::PrintOutcome o) {
    ended.called = true;
    ++ended.calls;
    ended.outcome = std::move(o);
  };
}

}  // namespace

class TestPrintDialog : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void requestArgumentsRoundTrip() {
    // Job names are whatever the bill number is: they stay values, never options.
    for (const QString& job : {QStringLiteral("87"), QStringLiteral("--parent"), QStringLiteral("-platform"),
                               QStringLiteral(""), QString::fromUtf8("बिल 12 / A")}) {
      // The window id needs more bits than the 53 a double holds: near this size doubles are 1024
      // apart, and the last digits 1234 would come back as 1400.
      const print_request::Request sent{job, 57, 5, 0x7fffffffffff1234ULL};
      const auto got = print_request::parse(print_request::arguments(sent));
      QVERIFY2(got, qPrintable(job));
      QCOMPARE(got->jobName, job);
      QCOMPARE(got->rollWidthMm, 57.0);
      QCOMPARE(got->marginMm, 5.0);
      QCOMPARE(got->parentWindow, sent.parentWindow);  // whole, never through a double
    }
    const auto noParent = print_request::parse(print_request::arguments({QStringLiteral("x"), 80, 0, 0}));
    QVERIFY(noParent);
    QCOMPARE(noParent->parentWindow, quint64(0));
  }

  void malformedRequestsAreRefused_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("no job") << QStringList{"--roll-mm", "57", "--margin-mm", "5"};
    QTest::newRow("no roll") << QStringList{"--job", "1", "--margin-mm", "5"};
    QTest::newRow("no margin") << QStringList{"--job", "1", "--roll-mm", "57"};
    // The last option has no value after it.
    QTest::newRow("odd count") << QStringList{"--job", "1", "--roll-mm", "57", "--margin-mm"};
    QTest::newRow("unknown option") << QStringList{"--job", "1", "--roll-mm", "57", "--margin-mm", "5", "-x", "1"};
    // All else in this row is valid, so the repeated option alone has to cause the refusal.
    QTest::newRow("twice") << QStringList{"--job", "1", "--job", "2", "--roll-mm", "57", "--margin-mm", "5"};
    QTest::newRow("zero roll") << QStringList{"--job", "1", "--roll-mm", "0", "--margin-mm", "5"};
    QTest::newRow("negative margin") << QStringList{"--job", "1", "--roll-mm", "57", "--margin-mm", "-1"};
    // Qt's number parsing accepts "nan" and "inf", so a successful conversion is not enough to
    // make a usable width.
    QTest::newRow("not a number") << QStringList{"--job", "1", "--roll-mm", "nan", "--margin-mm", "5"};
    QTest::newRow("infinite") << QStringList{"--job", "1", "--roll-mm", "inf", "--margin-mm", "5"};
    QTest::newRow("parent not a number")
        << QStringList{"--job", "1", "--roll-mm", "57", "--margin-mm", "5", "--parent", "0x1f"};
  }
  void malformedRequestsAreRefused() {
    QFETCH(QStringList, args);
    QVERIFY(!print_request::parse(args));
  }

  void pdfIsReadWholeUpToTheLimit() {
    QByteArray pdf(300 * 1024, '\0');
    // Steps of 7 run through all 256 byte values, zeros and line ends included, so a reader that
    // treated the data as text would change it.
    for (int i = 0; i < pdf.size(); ++i)
      pdf[i] = char(i * 7);
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QCOMPARE(print_request::readPdf(buffer), std::optional<QByteArray>(pdf));
    EndlessDevice endless;
    // Past the limit the answer is no PDF at all, not the part read so far.
    QVERIFY(!print_request::readPdf(endless));
  }

  // The roll page is the roll's width and as tall as the receipt at the printable width;
  // every page of the receipt is printed.
  void receiptPrintsOnTheRoll() {
    QByteArray pdf = pdfOf(48, {150, 60});
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    // An empty string means success here and from printPages(); otherwise the string is the
    // reason.
    QCOMPARE(roll_print::setUp(printer, document, QStringLiteral("87"), 57, 5), QString());
    QCOMPARE(printer.docName(), QStringLiteral("87"));
    QCOMPARE(roll_print::printPages(printer, document), QString());

    QPdfDocument printed;
    QCOMPARE(printed.load(dir.filePath(QStringLiteral("out.pdf"))), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 2);
    // A 57 mm roll less two 5 mm margins leaves 47 mm. The 48 mm wide page is scaled by 47/48, so
    // its 150 mm become 146.875, and the margins above and below make 156.875 mm.
    const double heightMm = 47.0 * 150 / 48 + 10;
    QVERIFY2(std::abs(mmOf(printed.pagePointSize(0).width()) - 57) < 0.5,
             qPrintable(QString::number(mmOf(printed.pagePointSize(0).width()))));
    QVERIFY2(std::abs(mmOf(printed.pagePointSize(0).height()) - heightMm) < 0.5,
             qPrintable(QString::number(mmOf(printed.pagePointSize(0).height()))));
  }

  void rollRefusesWhatItCannotPrint() {
    QByteArray garbage("not a pdf");
    QBuffer bad(&garbage);
    bad.open(QIODevice::ReadOnly);
    QPdfDocument unreadable;
    unreadable.load(&bad);
    QPrinter printer(QPrinter::HighResolution);
    QCOMPARE(roll_print::setUp(printer, unreadable, QStringLiteral("1"), 57, 5), QStringLiteral("the PDF cannot be read"));

    QByteArray pdf = pdfOf(48, {100});
    QBuffer good(&pdf);
    good.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&good);
    // Two margins of 5 mm use up the whole 10 mm roll and leave no width to print on.
    QCOMPARE(roll_print::setUp(printer, document, QStringLiteral("1"), 10, 5), QStringLiteral("bad page format"));
  }

  // How the program ended is how the print ended; its reason is the last line it wrote.
  void programEndIsThePrintsEnd_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // The scripts that exit by themselves read their input to the end first, so the launcher can
    // deliver the whole PDF before the program is gone.
    QTest::newRow("printed") << QByteArray("cat > /dev/null; exit 0\n") << int(Status::Printed) << QString();
    QTest::newRow("cancelled") << QByteArray("cat > /dev/null; exit 2\n") << int(Status::Cancelled) << QString();
    // Two lines go to standard error, and only the last one may become the reason.
    QTest::newRow("failed with a reason")
        << QByteArray("cat > /dev/null; echo 'warming up' >&2; echo 'the printer cannot be started' >&2; exit 1\n")
        << int(Status::Failed) << QStringLiteral("the printer cannot be started");
    // With nothing on standard error, the exit code goes into the message instead.
    QTest::newRow("failed silently") << QByteArray("cat > /dev/null; exit 7\n") << int(Status::Failed)
                                     << QStringLiteral("the print dialog failed (exit code 7)");
    // The shell kills itself, so it ends by a signal and has no exit code of its own to report.
    QTest::newRow("crashed") << QByteArray("kill -9 $$\n") << int(Status::Failed)
                             << QStringLiteral("the print dialog ended unexpectedly");
  }
  void programEndIsThePrintsEnd() {
    QFETCH(QByteArray, script);
    QFETCH(int, status);
    QFETCH(QString, error);
    FakeDialog dialog;
    dialog.write(script);
    PrintDialogLauncher launcher([&dialog] { return dialog.path(); });
    Ended ended;
    launcher.printPdf("%PDF", QStringLiteral("87"), 57, 5, into(ended));
    // The result arrives through the event loop, which this macro keeps running while it waits.
    QTRY_VERIFY(ended.called);
    QCOMPARE(int(ended.outcome.status), status);
    QCOMPARE(ended.outcome.error, error);
    // A little more time in the event loop lets a wrongly repeated report arrive before the calls
    // are counted.
    QTest::qWait(50);
    QCOMPARE(ended.calls, 1);
  }

  void missingProgramFails() {
    QTemporaryDir dir;
    PrintDialogLauncher launcher([&dir] { return dir.filePath(QStringLiteral("no-such-program")); });
    Ended ended;
    launcher.printPdf("%PDF", QStringLiteral("87"), 57, 5, into(ended));
    QTRY_VERIFY(ended.called);
    QCOMPARE(ended.outcome.status, Status::Failed);
    QVERIFY(ended.outcome.error.startsWith(QStringLiteral("the print dialog cannot be started")));
  }

  // The program gets the job on its command line and the PDF, whole, on standard input.
  void programGetsTheJob() {
    FakeDialog dialog;
    // The quoted "$@" writes one argument per line, so a job name with a space in it stays whole.
    dialog.write("printf '%s\\n' \"$@\" > args; cat > pdf; exit 0\n");
    PrintDialogLauncher launcher([&dialog] { return dialog.path(); });
    QByteArray pdf(400 * 1024, '\0');  // larger than a pipe holds
    for (int i = 0; i < pdf.size(); ++i)
      pdf[i] = char(i * 13 + 1);
    Ended ended;
    launcher.printPdf(pdf, QStringLiteral("-platform x"), 80, 5, into(ended));
    QTRY_VERIFY(ended.called);
    QCOMPARE(ended.outcome.status, Status::Printed);
    QCOMPARE(dialog.read("pdf"), pdf);
    // Skipping empty parts drops the piece after the final line end. It would drop an empty
    // argument too, so the job name here must not be empty.
    const QStringList args = QString::fromUtf8(dialog.read("args")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto request = print_request::parse(args);
    QVERIFY(request);
    QCOMPARE(request->jobName, QStringLiteral("-platform x"));
    QCOMPARE(request->rollWidthMm, 80.0);
    QCOMPARE(request->marginMm, 5.0);
  }

  // One dialog at a time: a second print, even one asked for from the first one's end,
  // opens after the first has ended.
  void jobsRunOneAtATime() {
    FakeDialog dialog;
    // The second argument is taken as the job name, which relies on the launcher passing --job
    // first. Each run then waits for its own release file, so the test decides when a job may end.
    dialog.write("job=$2\necho \"begin $job\" >> log\n"
                 "while [ ! -e \"release-$job\" ]; do sleep 0.02; done\n"
                 "echo \"end $job\" >> log\ncat > /dev/null; exit 0\n");
    PrintDialogLauncher launcher([&dialog] { return dialog.path(); });
    Ended a, b, c;
    // C is requested from inside A's end report, when B is already waiting, so C has to run after
    // B.
    launcher.printPdf("%PDF", QStringLiteral("A"), 57, 5, [&](services::PrintOutcome o) {
      into(a)(o);
      launcher.printPdf("%PDF", QStringLiteral("C"), 57, 5, into(c));
    });
    launcher.printPdf("%PDF", QStringLiteral("B"), 57, 5, into(b));
    QTRY_COMPARE(dialog.read("log"), QByteArray("begin A\n"));
    // A second dialog opened too early would have time to write its begin line here.
    QTest::qWait(100);
    QCOMPARE(dialog.read("log"), QByteArray("begin A\n"));
    // All three are released together, so from here on only the launcher keeps the jobs in order.
    for (const char* job : {"A", "B", "C"})
      QVERIFY(QFile(dialog.file("release-") + QString::fromLatin1(job)).open(QIODevice::WriteOnly));
    // C is the last to run, so its report means that A and B have ended as well.
    QTRY_VERIFY(c.called);
    QCOMPARE(dialog.read("log"), QByteArray("begin A\nend A\nbegin B\nend B\nbegin C\nend C\n"));
    for (const Ended* e : {&a, &b, &c}) {
      QCOMPARE(e->calls, 1);
      QCOMPARE(e->outcome.status, Status::Printed);
    }
  }
};

// The macro creates the application object before the tests run; QPrinter and the launcher's event
// handling need it.
QTEST_MAIN(TestPrintDialog)
#include "test_print_dialog.moc"
