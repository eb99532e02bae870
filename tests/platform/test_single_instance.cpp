// One running copy per user: a second start asks the first to come to the front
// and ends; a copy that was killed leaves no lock that keeps the next start out.
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace {

// The child: claims the folder, says whether it is the first, and reports every
// request to come to the front.
int runCopy(const QString& folder) {
  SingleInstance running(folder);
  if (!running.claim()) {
    std::printf("second\n");
    std::fflush(stdout);
    return 0;
  }
  QObject::connect(&running, &SingleInstance::raiseRequested, [] {
    std::printf("raise\n");
    std::fflush(stdout);
  });
  std::printf("first\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

// Waits for the child's next line.
QByteArray nextLine(QProcess& p) {
  while (!p.canReadLine()) {
    if (p.state() == QProcess::NotRunning && !p.canReadLine())
      return QByteArray();
    p.waitForReadyRead(1000);
  }
  return p.readLine().trimmed();
}

// Whether the child has ended, waiting for it if need be. A child that ended while
// events were handled (its last line read, a signal waited for) is already seen as
// ended, and waitForFinished() answers false for it.
bool ended(QProcess& p) { return p.state() == QProcess::NotRunning || p.waitForFinished(30000); }

}  // namespace

class TestSingleInstance : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void secondStartRaisesTheFirst() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    QProcess first;
    first.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy"), folder});
    QVERIFY(first.waitForStarted());
    QCOMPARE(nextLine(first), QByteArray("first"));

    // A second copy is told another runs, and the first hears it.
    QProcess second;
    second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy"), folder});
    QCOMPARE(nextLine(second), QByteArray("second"));
    QVERIFY(ended(second));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(nextLine(first), QByteArray("raise"));

    // This process too.
    SingleInstance here(folder);
    QVERIFY(!here.claim());
    QCOMPARE(nextLine(first), QByteArray("raise"));

    // Killed, the first copy keeps nobody out: the next start is the one that runs.
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(ended(first));
    SingleInstance next(folder);
    QVERIFY(next.claim());
    QSignalSpy raised(&next, &SingleInstance::raiseRequested);
    QProcess third;
    third.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy"), folder});
    QCOMPARE(nextLine(third), QByteArray("second"));
    QVERIFY(raised.wait(30000) || raised.size() == 1);
    QVERIFY(ended(third));

    // A copy that is closing gives its claim up before its process has ended: the
    // next start runs at once.
    next.release();
    QProcess fourth;
    fourth.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy"), folder});
    QCOMPARE(nextLine(fourth), QByteArray("first"));
    fourth.kill();
    QVERIFY(ended(fourth));
  }

  // Another folder (another user) is another copy.
  void foldersAreSeparate() {
    QTemporaryDir a, b;
    SingleInstance one(a.path()), two(b.path());
    QVERIFY(one.claim());
    QVERIFY(two.claim());
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args.at(1) == QLatin1String("--copy"))
    return runCopy(args.at(2));
  TestSingleInstance t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_single_instance.moc"
