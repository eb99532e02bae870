#include "isolated_env.h"
#include "wait_until.h"
#include "x11_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// The Linux tillora as a whole process under Xvfb: its window, its first frame,
// its exit codes.
class TestTilloraProcess : public QObject {
  Q_OBJECT

  QString buildDir() const { return qEnvironmentVariable("TILLORA_BUILD_DIR"); }

private Q_SLOTS:
  void windowLifecycle() {
    X11Probe x;
    QVERIFY2(x.ok(), "no X display");
    QTemporaryDir home;
    QProcess app;
    app.setProcessEnvironment(isolatedEnv(home.path()));
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QDir(buildDir()).filePath(QStringLiteral("tillora")), {QStringLiteral("--ignored"), QStringLiteral("अ")});
    QVERIFY(app.waitForStarted());

    Window w = 0;
    QVERIFY2(waitUntil([&] { return (w = x.findByTitle(QStringLiteral("TALVEX Business"))) != 0; }, 20000),
             "no window titled TALVEX Business");
    // The window exists before it shows: it stays hidden until the app's first frame.
    const bool hiddenAtFirstSight = !x.viewable(w);
    QVERIFY(waitUntil([&] { return x.viewable(w); }, 30000));
    QVERIFY2(hiddenAtFirstSight, "the window was visible before the app drew its first frame");

    // At 96 DPI: (10, 10) and 1280 x 720.
    QCOMPARE(x.geometry(w), QRect(10, 10, 1280, 720));

    // Once shown it carries the app's drawing, not an empty window.
    QImage shot;
    QVERIFY(waitUntil(
        [&] {
          shot = x.grab(w);
          QSet<QRgb> colours;
          for (int y = 0; y < shot.height(); ++y)
            for (int xx = 0; xx < shot.width(); ++xx)
              colours.insert(shot.pixel(xx, y));
          return colours.size() > 2;
        },
        10000));
    // Kept as a test artefact: the first screen.
    const QString artefact = QDir(buildDir()).filePath(QStringLiteral("artefacts/first-screen.png"));
    QDir().mkpath(QFileInfo(artefact).absolutePath());
    QVERIFY(shot.save(artefact));
    qInfo("first screen saved to %s", qPrintable(artefact));

    // The print dialog runs as a program of its own: the app's process never maps the
    // widget toolkit or the print support (several megabytes resident for every start).
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(!mapped.contains("libQt6Widgets"));
    QVERIFY(!mapped.contains("libQt6PrintSupport"));
    QVERIFY(QFileInfo(QDir(buildDir()).filePath(QStringLiteral("tillora-print"))).isExecutable());

    // The engine's view is the only child and keeps filling the window when it is resized.
    QList<Window> kids = x.children(w);
    QCOMPARE(kids.size(), 1);
    QCOMPARE(x.geometry(kids.first()).size(), QSize(1280, 720));
    x.resize(w, 900, 600);
    QVERIFY(waitUntil([&] { return x.geometry(kids.first()).size() == QSize(900, 600); }, 5000));

    // Closing the window ends the program with exit code 0. Before it ends, the store
    // writes what it was asked to keep (each write synced to disk, which a machine busy
    // writing elsewhere can slow down a lot): the limit only catches a program that hangs.
    x.requestClose(w);
    QVERIFY(app.waitForFinished(120000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
  }

  // The window shows at its first frame, while the app is still restoring itself and
  // loading its root: closed at any point of that, the program ends cleanly with 0.
  void closedWhileLoading() {
    X11Probe x;
    QVERIFY2(x.ok(), "no X display");
    for (int run = 0; run < 8; ++run) {
      QTemporaryDir home;
      QProcess app;
      app.setProcessEnvironment(isolatedEnv(home.path()));
      app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      app.start(QDir(buildDir()).filePath(QStringLiteral("tillora")), {});
      QVERIFY(app.waitForStarted());
      Window w = 0;
      QVERIFY(waitUntil([&] { return (w = x.findByTitle(QStringLiteral("TALVEX Business"))) != 0 && x.viewable(w); },
                        30000));
      // Each run closes a little later: during the restore, the root's load, or just after.
      QTest::qWait(run * 40);
      x.requestClose(w);
      QVERIFY(app.waitForFinished(120000));
      QCOMPARE(app.exitStatus(), QProcess::NormalExit);
      QCOMPARE(app.exitCode(), 0);
    }
  }

  void missingAppLibraryExitsWithOne() {
    // The program (a copy: its own folder is where it looks for "data") and its
    // libraries, without the "data" folder: no engine can be made.
    QTemporaryDir dir;
    const QDir build(buildDir());
    QVERIFY(QFile::copy(build.filePath(QStringLiteral("tillora")), dir.filePath(QStringLiteral("tillora"))));
    for (const QString& name : build.entryList({QStringLiteral("*.so")}, QDir::Files))
      QVERIFY(QFile::link(build.filePath(name), dir.filePath(name)));
    QTemporaryDir home;
    QProcess app;
    app.setProcessEnvironment(isolatedEnv(home.path()));
    app.start(dir.filePath(QStringLiteral("tillora")), {});
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 1);
  }
};

QTEST_GUILESS_MAIN(TestTilloraProcess)
#include "test_tillora_process.moc"
