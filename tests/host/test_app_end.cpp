#include "data/catalog.h"
#include "platform/sqlite_preferences.h"
#include "wait_until.h"
#include "x11_probe.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The app's end and its closing work through the real engine, under the two loops a
// host can run: GLib's (a test host that never runs Qt's exec(), as the Windows
// program runs GetMessageW) and Qt's (the Linux program). The app is a test library
// made of the app's own closing pieces, with an installer that records its starts.
class TestAppEnd : public QObject {
  Q_OBJECT

  static QString buildDir() { return qEnvironmentVariable("TILLORA_BUILD_DIR"); }
  static QString appLibrary() { return QDir(buildDir()).filePath(QStringLiteral("test_apps/closing_app.so")); }

  static QStringList events(const QString& folder) {
    QFile f(QDir(folder).filePath(QStringLiteral("events")));
    if (!f.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  static int count(const QStringList& lines, const QString& prefix) {
    int n = 0;
    for (const QString& line : lines)
      n += line.startsWith(prefix) ? 1 : 0;
    return n;
  }
  static void touch(const QString& folder, const QString& name) {
    QFile f(QDir(folder).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
  }

  // The Linux program in a folder of its own, whose "data/app.so" is the test app.
  static QString programWithTestApp(const QTemporaryDir& dir) {
    const QDir build(buildDir());
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    QFile::copy(build.filePath(QStringLiteral("tillora")), dir.filePath(QStringLiteral("tillora")));
    for (const QString& name : build.entryList({QStringLiteral("*.so")}, QDir::Files))
      QFile::link(build.filePath(name), dir.filePath(name));
    QFile::link(appLibrary(), dir.filePath(QStringLiteral("data/app.so")));
    return dir.filePath(QStringLiteral("tillora"));
  }

  static QProcessEnvironment isolatedEnv(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
  }

  // Starts the real app under the GLib host or the Linux program.
  static void startRealApp(QProcess& app, bool glib, const QString& home) {
    app.setProcessEnvironment(isolatedEnv(home));
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    const QDir build(buildDir());
    if (glib)
      app.start(build.filePath(QStringLiteral("tests/host/glib_host")), {build.filePath(QStringLiteral("data/app.so"))});
    else
      app.start(build.filePath(QStringLiteral("tillora")), {});
  }

private Q_SLOTS:
  void ends_data() {
    QTest::addColumn<bool>("glib");
    QTest::addColumn<bool>("restart");
    QTest::newRow("GLib loop, Restart now") << true << true;
    QTest::newRow("GLib loop, window closed") << true << false;
    QTest::newRow("Qt's loop, Restart now") << false << true;
    QTest::newRow("Qt's loop, window closed") << false << false;
  }
  void ends() {
    QFETCH(bool, glib);
    QFETCH(bool, restart);
    X11Probe x;
    QVERIFY2(x.ok(), "no X display");
    QTemporaryDir home, work, programDir;
    QProcess app;
    app.setProcessEnvironment(isolatedEnv(home.path()));
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    if (glib)
      app.start(QDir(buildDir()).filePath(QStringLiteral("tests/host/glib_host")), {appLibrary(), work.path()});
    else
      app.start(programWithTestApp(programDir), {work.path()});
    QVERIFY(app.waitForStarted());

    // The window is shown with the app's first frame; a sale is made on it.
    Window w = 0;
    QVERIFY2(waitUntil([&] { return (w = x.findByTitle(QStringLiteral("TALVEX Business"))) != 0 && x.viewable(w); },
                       60000),
             "the window never showed");
    touch(work.path(), QStringLiteral("sell"));
    QVERIFY(waitUntil([&] { return events(work.path()).contains(QStringLiteral("sold")); }, 30000));

    QElapsedTimer ending;
    ending.start();
    if (restart)
      touch(work.path(), QStringLiteral("restart-now"));  // the user taps "Restart now"
    else
      x.requestClose(w);  // the user closes the window
    // Each store write is synced to disk: the limit only catches a program that never ends.
    QVERIFY2(app.waitForFinished(120000), "the program did not end");
    qInfo("ended %lld ms after the request", qint64(ending.elapsed()));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    const QStringList lines = events(work.path());
    qInfo("%s", qPrintable(lines.join(QStringLiteral(" | "))));
    // One install per run: with a restart the exit hook does not start a second one.
    QCOMPARE(count(lines, QStringLiteral("install started")), 1);
    QCOMPARE(count(lines, QStringLiteral("end requested")), restart ? 1 : 0);
    // The closing work ran once, and a nested loop inside it ran as it should.
    QCOMPARE(lines.filter(QStringLiteral("closing nested loop")), QStringList{QStringLiteral("closing nested loop 7")});
    QFile script(QDir(work.path()).filePath(QStringLiteral("updates/business_apply.ps1")));
    QVERIFY(script.open(QIODevice::ReadOnly));
    QCOMPARE(script.readAll().contains("Start-Process -FilePath $exe"), restart);

    // What the closing work wrote is on disk: the tried build, and the catalogue with the sale.
    SqlitePreferences prefs(QDir(work.path()).filePath(QStringLiteral("prefs.sqlite")));
    QCOMPARE(prefs.value(QStringLiteral("zuli.update.tried")).toLongLong(), 491600);
    Catalog catalog(&prefs);
    QCoro::waitFor(catalog.load(QString()));
    const auto tea = catalog.byId(7);
    QVERIFY(tea);
    QCOMPARE(tea->stock(), 8.0);
  }

  // The real app under both loops: a second start asks the engine to end it (code 0)
  // before it shows anything; the first, closed by the user, ends with 0 too.
  void theRealAppEnds_data() {
    QTest::addColumn<bool>("glib");
    QTest::newRow("GLib loop") << true;
    QTest::newRow("Qt's loop") << false;
  }
  void theRealAppEnds() {
    QFETCH(bool, glib);
    X11Probe x;
    QVERIFY2(x.ok(), "no X display");
    QTemporaryDir home;
    QProcess first, second;
    startRealApp(first, glib, home.path());
    Window w = 0;
    QVERIFY2(waitUntil([&] { return (w = x.findByTitle(QStringLiteral("TALVEX Business"))) != 0 && x.viewable(w); },
                       60000),
             "the window never showed");
    startRealApp(second, glib, home.path());
    QVERIFY2(second.waitForFinished(60000), "the second copy did not end");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    x.requestClose(w);
    QVERIFY2(first.waitForFinished(120000), "the program did not end");
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
  }
};

QTEST_GUILESS_MAIN(TestAppEnd)
#include "test_app_end.moc"
