// Cold start of tillora to its first frame: from process start until the window
// is shown (it stays hidden until the app has drawn). Needs an X display.
#include "x11_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

QString g_program;

void coldStartToFirstFrame(benchmark::State& state) {
  X11Probe x;
  if (!x.ok()) {
    state.SkipWithError("no X display");
    return;
  }
  for (auto _ : state) {
    QTemporaryDir home;  // a fresh user: no stored session, empty preferences
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess app;
    app.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    app.start(g_program, {});
    app.waitForStarted();
    Window w = 0;
    while (clock.elapsed() < 30000) {
      if (!w)
        w = x.findByTitle(QStringLiteral("TALVEX Business"));
      if (w && x.viewable(w))
        break;
      QThread::usleep(500);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    app.kill();
    app.waitForFinished();
    if (!w) {
      state.SkipWithError("the window never appeared");
      return;
    }
  }
}

}  // namespace

BENCHMARK(coldStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  g_program = QDir(QStringLiteral(TILLORA_BUILD_DIR)).filePath(QStringLiteral("tillora"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
