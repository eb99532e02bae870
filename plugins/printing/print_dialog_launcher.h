// The printing service: shows the system print dialog by running the print dialog
// program, one job at a time, and tells each caller how its job ended.
#ifndef TILLORA_PRINT_DIALOG_LAUNCHER_H
#define TILLORA_PRINT_DIALOG_LAUNCHER_H

#include "print_request.h"
#include "services.h"

#include <QString>

#include <deque>
#include <functional>

class QProcess;

class PrintDialogLauncher final : public services::Printing {
public:
  // `program` gives the print dialog program's path when a job starts.
  explicit PrintDialogLauncher(std::function<QString()> program);

  void printPdf(const QByteArray& pdf, const QString& jobName, double rollWidthMm, double marginMm,
                std::function<void(services::PrintOutcome)> done) override;

private:
  struct Job {
    QByteArray pdf;
    print_request::Request request;
    std::function<void(services::PrintOutcome)> done;
  };

  void startNext();
  // Keeps the end of what the running program wrote on standard error.
  void keepErrorText();
  void finish(services::PrintOutcome outcome);

  std::function<QString()> program_;
  std::deque<Job> jobs_;  // the front one is running
  QProcess* process_ = nullptr;
  QByteArray errorText_;
};

#endif
