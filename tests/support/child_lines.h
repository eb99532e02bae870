#pragma once

// A child run of the test program itself that reports its progress on stdout, one
// line per step, for tests that kill it in the middle of its work: the test waits
// for the steps it wants reported (events keep running meanwhile, so a test backend
// in the test process goes on answering the child), then kills it.
#include <QProcess>
#include <QStringList>

#include <functional>

namespace test_support {

class ChildLines {
public:
  // Starts the test program with `args`.
  explicit ChildLines(const QStringList& args);
  ~ChildLines();
  ChildLines(const ChildLines&) = delete;
  ChildLines& operator=(const ChildLines&) = delete;

  // Waits until the child has reported `n` lines in all; false when it ended first or
  // did not get there within a limit long enough for a slow, busy machine.
  bool waitForLines(int n);
  // Waits until a reported line satisfies `test`.
  bool waitForLine(const std::function<bool(const QString&)>& test);
  // Lets the child run on for `ms` more (events run meanwhile), kills it with SIGKILL
  // and waits for its end. Its last complete lines are read.
  void killSoon(int ms);
  // The complete lines it reported so far.
  QStringList lines();

private:
  void read();

  QProcess process_;
  QByteArray pending_;
  QStringList lines_;
};

}  // namespace test_support
