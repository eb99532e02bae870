// Cold start of tillora beside a minimal Qt Quick program on the same Qt: from
// exec until the window is on screen with the program's drawing in it (tillora keeps
// its window hidden until the app has drawn), then each one's memory once idle
// (tillora on its sign-in screen). Every run starts with a fresh home folder.
// Needs an X display.
//   bench_cold_start [runs] [tillora program] [reference program]
#include "x11_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Program {
  QString path;
  QString title;
};

struct Run {
  double firstFrameMs = 0;
  double rssMb = 0;
  double pssMb = 0;
};

QString loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly))
    return QStringLiteral("?");
  return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Resident and proportional set size of a process, in MB.
std::pair<double, double> memoryOf(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  double rss = 0, pss = 0;
  if (f.open(QIODevice::ReadOnly))
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QList<QByteArray> parts = line.simplified().split(' ');
      if (parts.size() < 2)
        continue;
      if (parts[0] == "Rss:")
        rss = parts[1].toDouble() / 1024;
      else if (parts[0] == "Pss:")
        pss = parts[1].toDouble() / 1024;
    }
  return {rss, pss};
}

// The middle of the window shows more than one colour: something was drawn there.
bool drawn(X11Probe& x, Window w) {
  const QRect r = x.geometry(w);
  const QImage part = x.grab(w, QRect(r.width() / 2 - 150, r.height() / 2 - 60, 300, 120));
  QSet<QRgb> colours;
  for (int y = 0; y < part.height(); ++y)
    for (int xx = 0; xx < part.width(); ++xx)
      colours.insert(part.pixel(xx, y));
  return colours.size() > 2;
}

std::optional<Run> runOnce(X11Probe& x, const Program& program) {
  QTemporaryDir home;  // a fresh user: no stored session, empty preferences
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  QProcess app;
  app.setProcessEnvironment(env);
  app.setStandardOutputFile(QProcess::nullDevice());
  app.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  app.start(program.path, {});
  if (!app.waitForStarted())
    return std::nullopt;
  Run run;
  Window w = 0;
  bool seen = false;
  while (clock.elapsed() < 30000) {
    if (!w)
      w = x.findByTitle(program.title);
    if (w && x.viewable(w) && drawn(x, w)) {
      seen = true;
      break;
    }
    QThread::usleep(500);
  }
  run.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
  // Idle: the memory has not moved by more than 1% over a second, and at least
  // three seconds after the first frame (tillora has restored itself by then).
  if (seen) {
    QElapsedTimer idle;
    idle.start();
    double last = 0;
    for (;;) {
      QThread::msleep(1000);
      const auto [rss, pss] = memoryOf(app.processId());
      run.rssMb = rss;
      run.pssMb = pss;
      if ((idle.elapsed() >= 3000 && std::abs(rss - last) < rss / 100) || idle.elapsed() > 15000)
        break;
      last = rss;
    }
  }
  app.kill();
  app.waitForFinished();
  if (!seen)
    return std::nullopt;
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 10;
  const QDir build(QStringLiteral(TILLORA_BUILD_DIR));
  const Program tillora{args.size() > 2 ? args[2] : build.filePath(QStringLiteral("tillora")),
                        QStringLiteral("TALVEX Business")};
  const Program reference{args.size() > 3 ? args[3] : build.filePath(QStringLiteral("bench/startup/startup_reference")),
                          QStringLiteral("startup reference")};
  X11Probe x;
  if (!x.ok()) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  const QString loadBefore = loadAverage();
  // One start of each first, uncounted: the files are in the page cache for all runs.
  runOnce(x, reference);
  runOnce(x, tillora);
  std::vector<double> frameT, frameR, ratio, rssT, rssR, pssT, pssR;
  for (int i = 0; i < runs; ++i) {
    const auto r = runOnce(x, reference);
    const auto t = runOnce(x, tillora);
    if (!r || !t) {
      std::fprintf(stderr, "run %d: a window never showed its drawing\n", i);
      return 1;
    }
    frameR.push_back(r->firstFrameMs);
    frameT.push_back(t->firstFrameMs);
    ratio.push_back(t->firstFrameMs / r->firstFrameMs);
    rssR.push_back(r->rssMb);
    rssT.push_back(t->rssMb);
    pssR.push_back(r->pssMb);
    pssT.push_back(t->pssMb);
  }
  std::printf("load average %s before, %s after; %d runs each, medians\n", qPrintable(loadBefore),
              qPrintable(loadAverage()), runs);
  std::printf("first frame from exec: tillora %.0f ms, minimal Qt Quick program %.0f ms, ratio %.2f (goal <= 1.50)\n",
              median(frameT), median(frameR), median(ratio));
  std::printf("idle memory: tillora RSS %.1f MB PSS %.1f MB; minimal RSS %.1f MB PSS %.1f MB; "
              "over minimal RSS +%.1f MB PSS +%.1f MB (goal <= +25)\n",
              median(rssT), median(pssT), median(rssR), median(pssR), median(rssT) - median(rssR),
              median(pssT) - median(pssR));
  return 0;
}
