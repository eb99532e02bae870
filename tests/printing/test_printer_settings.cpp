// The printer settings: the one reading per process, the order and stop of
// writes, and values of the wrong type in the store.
#include "support/fake_platform.h"
#include "utils/printer_settings.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

// Drives PrinterSettings against an in-memory store and checks what a caller and the store can
// each observe: the getters, the number of changed signals, the log of attempted writes and the
// values left behind. Every test builds its own store and settings object, so no state passes
// between tests. QCoro::waitFor runs a load or write to its end before the checks start. The set
// tests load first, because the values they leave out of a change have to come from memory.
class TestPrinterSettings : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void load_data() {
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("paper");
    QTest::addColumn<bool>("shopAuto");
    // These expectations are the defaults: no printer, 58 mm paper and shop printing off.
    QTest::newRow("nothing stored") << QVariantMap{} << "" << "" << 58 << false;
    QTest::newRow("paper alone") << QVariantMap{{"printer_paper", qint64(80)}} << "" << "" << 80 << false;
    QTest::newRow("everything") << QVariantMap{{"printer_mac", "AA:BB"}, {"printer_name", "RPP02N"},
                                               {"printer_paper", qint64(80)}, {"print_at_shop", true}}
                                << "AA:BB" << "RPP02N" << 80 << true;
    // A value of another type ends the reading: what came before it stays read.
    QTest::newRow("name of another type") << QVariantMap{{"printer_mac", "AA:BB"}, {"printer_name", qint64(5)},
                                                         {"printer_paper", qint64(80)}, {"print_at_shop", true}}
                                          << "AA:BB" << "" << 58 << false;
    // The text "80" is not converted to a number. Reading runs address, name, paper, shop switch,
    // so the address survives, the paper stays at 58 and the stored true for the shop switch is
    // never taken over.
    QTest::newRow("paper stored as text") << QVariantMap{{"printer_mac", "AA:BB"}, {"printer_paper", "80"},
                                                         {"print_at_shop", true}}
                                          << "AA:BB" << "" << 58 << false;
  }
  void load() {
    QFETCH(QVariantMap, stored);
    QFETCH(QString, mac);
    QFETCH(QString, name);
    QFETCH(int, paper);
    QFETCH(bool, shopAuto);
    MemoryPreferences prefs;
    for (auto it = stored.begin(); it != stored.end(); ++it)
      prefs.values.insert(it.key(), it.value());
    // The settings get a function that returns the store, not the store itself. prefs is declared
    // first, so it outlives the object that points to it.
    PrinterSettings s([&prefs] { return &prefs; });
    QSignalSpy changed(&s, &PrinterSettings::changed);
    QVERIFY(!s.loaded());
    QCoro::waitFor(s.load());
    QVERIFY(s.loaded());
    QCOMPARE(s.mac(), mac);
    QCOMPARE(s.name(), name);
    QCOMPARE(s.paper(), paper);
    QCOMPARE(s.shopAuto(), shopAuto);
    // Readiness follows the address alone: the row with a name of another type has "AA:BB" and an
    // empty name, and still counts as ready.
    QCOMPARE(s.bluetoothReady(), !mac.isEmpty());
    QCOMPARE(changed.size(), 1);
    // The stored values were put straight into the map, so an entry in the log could only come
    // from load() writing something back.
    QVERIFY(prefs.setLog.isEmpty());
  }

  // The store changes between two loads, and the second load must not notice: the paper stays at
  // 58 although 80 is now stored, the store is not asked for again and no second signal goes out.
  void readOncePerProcess() {
    MemoryPreferences prefs;
    int lookups = 0;
    PrinterSettings s([&] {
      ++lookups;
      return &prefs;
    });
    QSignalSpy changed(&s, &PrinterSettings::changed);
    QCoro::waitFor(s.load());
    prefs.values.insert(QStringLiteral("printer_paper"), qint64(80));
    QCoro::waitFor(s.load());
    QCOMPARE(s.paper(), 58);
    QCOMPARE(lookups, 1);
    QCOMPARE(changed.size(), 1);
  }

  // Without a store, load() still has to finish, signal once and leave the defaults, so that code
  // waiting for loaded() does not wait for ever.
  void noStoreStillCountsAsLoaded() {
    PrinterSettings s([] { return static_cast<Preferences*>(nullptr); });
    QSignalSpy changed(&s, &PrinterSettings::changed);
    QCoro::waitFor(s.load());
    QVERIFY(s.loaded());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(s.paper(), 58);
  }

  void set_data() {
    QTest::addColumn<QVariant>("mac");   // invalid: not given
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("paper");
    // Counts writes from 0: the write with this index fails, and -1 lets them all through.
    QTest::addColumn<int>("failFrom");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QStringList>("stored");
    // An empty string is a valid QVariant, so it clears the address and name, while the invalid
    // paper means "leave as it is" and 80 is written again from memory.
    QTest::newRow("system printer keeps the paper")
        << QVariant("") << QVariant("") << QVariant() << -1
        << QStringList{"printer_mac=", "printer_name=", "printer_paper=80"}
        << QStringList{"printer_mac=", "printer_name=", "printer_paper=80"};
    QTest::newRow("paper alone rewrites the printer too")
        << QVariant() << QVariant() << QVariant(58) << -1
        << QStringList{"printer_mac=AA:BB", "printer_name=RPP02N", "printer_paper=58"}
        << QStringList{"printer_mac=AA:BB", "printer_name=RPP02N", "printer_paper=58"};
    // Write 0 stores the address. Write 1 fails, so the name is logged but not stored, and the
    // paper is not even tried.
    QTest::newRow("a failed write ends the writing")
        << QVariant("CC:DD") << QVariant("MTP-II") << QVariant() << 1
        << QStringList{"printer_mac=CC:DD", "printer_name=MTP-II"} << QStringList{"printer_mac=CC:DD"};
    QTest::newRow("first write fails") << QVariant() << QVariant() << QVariant(58) << 0
                                       << QStringList{"printer_mac=AA:BB"} << QStringList{};
  }
  void set() {
    QFETCH(QVariant, mac);
    QFETCH(QVariant, name);
    QFETCH(QVariant, paper);
    QFETCH(int, failFrom);
    QFETCH(QStringList, writes);
    QFETCH(QStringList, stored);
    MemoryPreferences prefs;
    prefs.values = {{"printer_mac", "AA:BB"}, {"printer_name", "RPP02N"}, {"printer_paper", qint64(80)}};
    PrinterSettings s([&prefs] { return &prefs; });
    QCoro::waitFor(s.load());
    // Emptying the store after the load leaves the old values in memory only. Whatever is found in
    // the store later was therefore written by set().
    prefs.values.clear();
    prefs.failFrom = failFrom;
    QSignalSpy changed(&s, &PrinterSettings::changed);

    PrinterSettings::Change change;
    if (mac.isValid())
      change.mac = mac.toString();
    if (name.isValid())
      change.name = name.toString();
    if (paper.isValid())
      change.paper = paper.toInt();
    QCoro::waitFor(s.set(change));
    // One signal is due for the whole change, also in the rows where a write fails.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(prefs.setLog, writes);
    QStringList kept;
    // The fixed key order makes the list comparable with the expected one, and a key that was not
    // stored is left out.
    for (const char* key : {"printer_mac", "printer_name", "printer_paper"})
      if (prefs.values.contains(QLatin1String(key)))
        kept << QLatin1String(key) + QLatin1Char('=') + prefs.values.value(QLatin1String(key)).toString();
    QCOMPARE(kept, stored);
    // Memory keeps what was set, written or not.
    QCOMPARE(s.mac(), mac.isValid() ? mac.toString() : QStringLiteral("AA:BB"));
    QCOMPARE(s.paper(), paper.isValid() ? paper.toInt() : 80);
  }

  // Unlike set(), which goes through address, name and paper even when one of them changes, the
  // shop switch must touch a single key.
  void shopAutoWritesOnlyItsKey() {
    MemoryPreferences prefs;
    PrinterSettings s([&prefs] { return &prefs; });
    QCoro::waitFor(s.load());
    QSignalSpy changed(&s, &PrinterSettings::changed);
    QCoro::waitFor(s.setShopAuto(true));
    QVERIFY(s.shopAuto());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(prefs.setLog, QStringList{"print_at_shop=true"});
  }
};

QTEST_GUILESS_MAIN(TestPrinterSettings)
#include "test_printer_settings.moc"
