/*
 * Runs the test executable again as a child process, splits its stdout into lines and ends it with
 * SIGKILL. Raw bytes gather in pending_ and move to lines_ once a newline completes them. The
 * waits poll that list while events run, so lines reported before a wait began count too.
 */
#include "support/child_lines.h"

#include <QCoreApplication>
#include <QTest>

#include <csignal>

namespace test_support {

namespace {

// A child start under a sanitizer on a loaded machine takes seconds; this is only
// reached when the child is stuck.
constexpr int kPatience = 120000;

}  // namespace

ChildLines::ChildLines(const QStringList& args) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QCoreApplication::applicationFilePath(), args);
}

ChildLines::~ChildLines() {
  if (process_.state() != QProcess::NotRunning) {
    ::kill(pid_t(process_.processId()), SIGKILL);
    // The signal only asks for the end; waiting here lets QProcess see it before it is destroyed.
    process_.waitForFinished(kPatience);
  }
}

void ChildLines::read() {
  pending_ += process_.readAllStandardOutput();
  // Bytes after the last newline stay for the next call: "a\nb" yields the line "a" and keeps "b".
  for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
    lines_ << QString::fromUtf8(pending_.left(end));
    pending_.remove(0, end + 1);
  }
}

bool ChildLines::waitForLines(int n) {
  return waitForLine([this, n](const QString&) { return lines_.size() >= n; });
}

bool ChildLines::waitForLine(const std::function<bool(const QString&)>& test) {
  // Kept across polls, so a line is tested once, starting from the oldest.
  qsizetype seen = 0;
  bool found = false;
  const bool done = QTest::qWaitFor(
      [&] {
        read();
        for (; seen < lines_.size() && !found; ++seen)
          found = test(lines_.at(seen));
        return found || process_.state() == QProcess::NotRunning;
      },
      kPatience);
  read();
  return done && found;
}

void ChildLines::killSoon(int ms) {
  if (ms > 0)
    QTest::qWait(ms);
  if (process_.state() != QProcess::NotRunning)
    ::kill(pid_t(process_.processId()), SIGKILL);
  process_.waitForFinished(kPatience);
  read();
}

QStringList ChildLines::lines() {
  read();
  return lines_;
}

}  // namespace test_support
