#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>

// One "Print receipt" of a screen: a second press while the job runs does nothing,
// and the screen holds its button off while running() is true.
class PrintRun : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  bool running() const { return running_; }
  // Starts the job unless one runs; runningChanged() tells both ends.
  void start(std::function<QCoro::Task<>()> job);

Q_SIGNALS:
  void runningChanged();

private:
  QCoro::Task<> run(std::function<QCoro::Task<>()> job);

  bool running_ = false;
};
