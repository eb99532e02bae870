// Sending receipts to a Bluetooth printer through a fake channel: the chosen
// printer only, write failures, a link that drops mid-send, packet sizes, and
// the printer list.
#include "escpos_decoder.h"
#include "print_test_app.h"
#include "utils/bt_io.h"
#include "utils/printer.h"
#include "utils/receipt.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

namespace {

// Hands byte strings and a rendered receipt to the sending code, then reads back what a fake
// Bluetooth channel recorded. A test sets up the channel first (what is connected, what is in
// reach, where it fails), waits for the coroutine with QCoro::waitFor, and compares the result,
// the log of connects, closes and writes, and the bytes kept per address. The tests share that one
// channel object, so init installs it and cleanup resets it before the next data row. The last
// test installs the real Qt channel instead.
const QString kChosen = QStringLiteral("AA:BB:CC:00:00:01");
const QString kOther = QStringLiteral("AA:BB:CC:00:00:02");
const QString kUnreachable = QString::fromUtf8("Could not reach the printer — is it switched on, paired and near?");

// The step of 7 is odd, so the values repeat only after 256 bytes: 3, 10, 17 and so on, with index
// 36 giving 255 and index 37 wrapping to 6. A lost, doubled or swapped packet therefore changes
// the bytes, which a constant fill would hide.
QByteArray payload(int n) {
  QByteArray b(n, Qt::Uninitialized);
  for (int i = 0; i < n; ++i)
    b[i] = char(i * 7 + 3);
  return b;
}

}  // namespace

class TestBtSend : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test runs init and cleanup around each data row, not just once per test function, so a row
  // never sees the log or bytes of the row before.
  void init() { bt_io::setChannel(&channel); }
  void cleanup() {
    // Taken out first, so bt_io no longer points at a test's channel. The fields nearby and on are
    // not reset here; printerList and bluetoothOnNeverFails set them before reading.
    bt_io::setChannel(nullptr);
    channel.connected.reset();
    channel.reachable.clear();
    channel.received.clear();
    channel.log.clear();
    channel.packets.clear();
    channel.failWrites = false;
    channel.dropAfter = -1;
    channel.mtu = 23;
    channel.failList = channel.failAdapter = false;
    channel.waitForAnswers = false;
  }

  // A packet carries the MTU less 3 bytes of ATT header: 23 gives 20 and 185 gives 182. An unknown
  // MTU (-1) counts as the minimum, and 1000 would give 997 but stops at 512, the longest
  // attribute value.
  void chunkSizeFollowsTheLink_data() {
    QTest::addColumn<int>("mtu");
    QTest::addColumn<int>("chunk");
    QTest::newRow("unknown") << -1 << 20;
    QTest::newRow("minimum") << 23 << 20;
    QTest::newRow("negotiated") << 185 << 182;
    QTest::newRow("capped at the longest value") << 1000 << 512;
  }
  void chunkSizeFollowsTheLink() {
    QFETCH(int, mtu);
    QFETCH(int, chunk);
    QCOMPARE(ble::chunkSize(mtu), chunk);
  }

  void send_data() {
    QTest::addColumn<QString>("connectedTo");  // empty: not connected
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("failWrites");
    QTest::addColumn<int>("dropAfter");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("delivered");  // bytes the chosen printer got

    // The log has one entry per whole write, "write 1000", however many packets it takes; packet
    // sizes are kept apart in channel.packets.
    QTest::newRow("already connected to it") << kChosen << true << false << -1 << true
                                             << QStringList{"write 1000"} << 1000;
    QTest::newRow("same printer, other letter case") << kChosen.toLower() << true << false << -1 << true
                                                     << QStringList{"write 1000"} << 1000;
    QTest::newRow("not connected") << QString() << true << false << -1 << true
                                   << QStringList{"connect " + kChosen, "write 1000"} << 1000;
    QTest::newRow("wrong printer connected") << kOther << true << false << -1 << true
                                             << QStringList{"close " + kOther, "connect " + kChosen, "write 1000"}
                                             << 1000;
    // The other printer is closed before the chosen one is tried, so a failed connect leaves no
    // link to it and no write is logged.
    QTest::newRow("chosen printer out of reach") << kOther << false << false << -1 << false
                                                 << QStringList{"close " + kOther, "connect " + kChosen} << 0;
    QTest::newRow("write refused") << kChosen << true << true << -1 << false << QStringList{"write 1000"} << 0;
    // With 20-byte packets, 400 bytes are 20 whole packets. The printer keeps that first part, yet
    // the send must still report failure.
    QTest::newRow("disconnected mid-send") << kChosen << true << false << 400 << false << QStringList{"write 1000"}
                                           << 400;
  }
  void send() {
    QFETCH(QString, connectedTo);
    QFETCH(bool, reachable);
    QFETCH(bool, failWrites);
    QFETCH(int, dropAfter);
    QFETCH(bool, ok);
    QFETCH(QStringList, log);
    QFETCH(int, delivered);
    if (!connectedTo.isEmpty())
      channel.connected = connectedTo;
    // The other printer is in reach in all rows, so falling back to it would work and would show
    // up in received.
    channel.reachable << kOther;
    if (reachable)
      channel.reachable << kChosen;
    channel.failWrites = failWrites;
    channel.dropAfter = dropAfter;

    const QByteArray bytes = payload(1000);
    QCOMPARE(QCoro::waitFor(bt_io::btSend(kChosen, bytes)), ok);
    QCOMPARE(channel.log, log);
    // In the letter-case row the link was made under the lower-case address, so the bytes may be
    // filed under that spelling.
    const QString chosenKey = channel.received.contains(kChosen) ? kChosen : kChosen.toLower();
    // If nothing arrived, value() gives an empty array, which equals bytes.left(0).
    QCOMPARE(channel.received.value(chosenKey), bytes.left(delivered));
    QVERIFY(channel.received.value(kOther).isEmpty());  // nothing ever went to the other printer
    // The channel wrote link-sized packets, in order.
    for (int size : channel.packets)
      QVERIFY(size <= 20);
  }

  // Two sends at once run one after another: one connect, and the second receipt's
  // bytes only after the whole first one, even on a printer that answers each packet.
  void sendsRunOneAfterAnother() {
    // At 20 bytes a packet, 50 bytes go out as 20, 20 and 10, so the first send has to pause for
    // answers while the second is already waiting its turn.
    channel.reachable << kChosen;
    channel.waitForAnswers = true;
    const QByteArray first(50, 'A');
    const QByteArray second(50, 'B');
    // A QCoro task starts running when it is called, so both sends are under way before either is
    // waited for.
    auto a = bt_io::btSend(kChosen, first);
    auto b = bt_io::btSend(kChosen, second);
    // The printer answers whatever waits for it, until both sends have ended.
    for (int round = 0; round < 100 && !(a.isReady() && b.isReady()); ++round) {
      // QTRY_VERIFY runs the event loop, which lets the sends move on to their next packet. If
      // neither a packet is waiting nor both sends are done, it times out and the test fails
      // instead of looping on.
      QTRY_VERIFY(channel.waiting() > 0 || (a.isReady() && b.isReady()));
      channel.answerAll();
    }
    channel.waitForAnswers = false;
    QVERIFY(QCoro::waitFor(std::move(a)));
    QVERIFY(QCoro::waitFor(std::move(b)));
    QCOMPARE(channel.received.value(kChosen), first + second);
    // There is no second connect because the second send finds the chosen printer still connected.
    QCOMPARE(channel.log, (QStringList{"connect " + kChosen, "write 50", "write 50"}));
  }

  // A send that fails hands the channel on: the next one still runs.
  void aFailedSendHandsOn() {
    channel.reachable << kChosen;
    channel.failWrites = true;
    auto a = bt_io::btSend(kChosen, QByteArray(30, 'A'));
    // The log below shows that this send ends at its connect, before failWrites could matter to
    // it.
    auto b = bt_io::btSend(kOther, QByteArray(30, 'B'));
    QVERIFY(!QCoro::waitFor(std::move(a)));
    QVERIFY(!QCoro::waitFor(std::move(b)));  // kOther is out of reach
    QCOMPARE(channel.log, (QStringList{"connect " + kChosen, "write 30", "close " + kChosen, "connect " + kOther}));
    channel.failWrites = false;
    // After two failures in a row the channel must still be free, or this wait would not end.
    QVERIFY(QCoro::waitFor(bt_io::btSend(kChosen, QByteArray(5, 'C'))));
  }

  void writesAreSplitToTheLinksMtu() {
    channel.connected = kChosen;
    channel.mtu = 185;
    const QByteArray bytes = payload(1000);
    QVERIFY(QCoro::waitFor(bt_io::btSend(kChosen, bytes)));
    // Five packets of 182 make 910 bytes, and the last one carries the remaining 90.
    QCOMPARE(channel.packets, (QList<int>{182, 182, 182, 182, 182, 90}));
    QCOMPARE(channel.received.value(kChosen), bytes);
  }

  void printerList_data() {
    QTest::addColumn<bool>("fail");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("listed in order, nameless under its address") << false << QStringList{"RPP02N", kOther};
    QTest::newRow("a failed scan is an empty list") << true << QStringList{};
  }
  void printerList() {
    QFETCH(bool, fail);
    QFETCH(QStringList, titles);
    channel.nearby = {{QStringLiteral("RPP02N"), kChosen}, {QString(), kOther}};
    channel.failList = fail;
    QStringList got;
    for (const BluetoothDevice& d : QCoro::waitFor(printer::pairedPrinters()))
      got << d.name;
    QCOMPARE(got, titles);
  }

  void bluetoothOnNeverFails() {
    channel.on = true;
    QVERIFY(QCoro::waitFor(printer::bluetoothOn()));
    channel.on = false;
    QVERIFY(!QCoro::waitFor(printer::bluetoothOn()));
    // The adapter is on here, so the false answer can only come from the failed query, which must
    // not surface as an exception.
    channel.on = true;
    channel.failAdapter = true;
    QVERIFY(!QCoro::waitFor(printer::bluetoothOn()));
  }

  // printer::printReceipt with a Bluetooth printer chosen: the bytes that reach
  // the printer are the ESC/POS stream of the receipt at the paper's width, and
  // the system print dialog is not opened.
  void printReceiptOverBluetooth_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<QString>("connectedTo");
    QTest::addColumn<bool>("failWrites");
    QTest::addColumn<int>("dropAfter");
    QTest::addColumn<bool>("sent");
    QTest::newRow("80 mm, wrong printer connected") << 80 << kOther << false << -1 << true;
    QTest::newRow("58 mm, not connected") << 58 << QString() << false << -1 << true;
    QTest::newRow("write failure") << 80 << kChosen << true << -1 << false;
    // A full band at 80 mm is 72 bytes by 128 rows, 9216 bytes of dots, so a drop after 3000 bytes
    // leaves the picture unfinished.
    QTest::newRow("disconnected mid-send") << 80 << kChosen << false << 3000 << false;
  }
  void printReceiptOverBluetooth() {
    QFETCH(int, paper);
    QFETCH(QString, connectedTo);
    QFETCH(bool, failWrites);
    QFETCH(int, dropAfter);
    QFETCH(bool, sent);
    PrintTestApp t;
    // PrintTestApp brings a channel of its own, so this one has to be installed after t is built
    // for the checks below to see the bytes.
    bt_io::setChannel(&channel);
    choosePrinter(kChosen, QStringLiteral("RPP02N"), paper);
    if (!connectedTo.isEmpty())
      channel.connected = connectedTo;
    channel.reachable << kChosen << kOther;
    channel.failWrites = failWrites;
    channel.dropAfter = dropAfter;

    const QByteArray pdf = receipt::renderTestReceipt(QStringLiteral("Sharma Kirana"), paper);
    const PrintResult result = QCoro::waitFor(printer::printReceipt(pdf, QStringLiteral("Test")));
    QCOMPARE(result.status, sent ? PrintResult::Status::Sent : PrintResult::Status::Failed);
    QCOMPARE(result.snackText(), sent ? QStringLiteral("Sent to the printer") : kUnreachable);
    // Holds for the failing rows too: a failed Bluetooth print does not fall back to the dialog.
    QVERIFY(t.printing.calls.isEmpty());
    QVERIFY(channel.received.value(kOther).isEmpty());
    // The expected bytes come from the same converter the print uses, so this checks the
    // transport; test_escpos.cpp checks the encoding.
    const QByteArray expected = printer::pdfToEscPosNow(pdf, paper);
    if (sent) {
      QCOMPARE(channel.received.value(kChosen), expected);
      const auto bands = escpos_test::decode(expected).commands;
      // Commands 0 and 1 are init and centring, so index 2 is the first band: 576 dots / 8 = 72
      // bytes, or 384 / 8 = 48.
      QCOMPARE(bands[2].bytesPerRow, paper >= 80 ? 72 : 48);
    } else {
      QVERIFY(channel.received.value(kChosen).size() < expected.size());
    }
  }

  // The real channel on a machine without a Bluetooth adapter: nothing is
  // listed, nothing connects, nothing is written, and nothing hangs.
  void qtChannelWithoutAnAdapter() {
    // A local object, still installed when the test returns; cleanup then clears the pointer
    // before another test can use it.
    QtBluetoothChannel real;
    bt_io::setChannel(&real);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(QCoro::waitFor(printer::pairedPrinters()).isEmpty());
    QVERIFY(!QCoro::waitFor(real.connectTo(QStringLiteral("not an address"))));
    QVERIFY(!QCoro::waitFor(real.connectedTo()));
    QVERIFY(!QCoro::waitFor(real.write(QByteArray("x"))));
    QVERIFY(!QCoro::waitFor(bt_io::btSend(QStringLiteral("not an address"), QByteArray("x"))));
    // A well-formed address, so this send cannot be turned down for its spelling as the one above
    // can.
    QVERIFY(!QCoro::waitFor(bt_io::btSend(kChosen, QByteArray("x"))));
    // The limit covers all the calls above together.
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
  }

private:
  // A member rather than a local, so it outlives the tasks a test starts.
  FakeBluetoothChannel channel;
};

// Creates the application object whose event loop QCoro::waitFor and QTRY_VERIFY run on.
QTEST_MAIN(TestBtSend)
#include "test_bt_send.moc"
