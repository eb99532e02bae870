/*
 * Prints PDFs by running a separate dialog program for each job, one at a time. printPdf() queues
 * a job and startNext() launches the program when none is running, passing the settings as
 * arguments and the PDF on standard input. The exit code, with the last line of standard error,
 * becomes the outcome. finish() then removes the job, tells its caller and starts the next, so the
 * front of the queue must stay in place while its process runs.
 */
#include "print_dialog_launcher.h"

#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

namespace {

// Only the end of what the program says is kept: a chatty program cannot fill the app's memory.
constexpr qsizetype kMaxErrorText = 4096;

services::PrintOutcome failed(const QString& why) { return {services::PrintOutcome::Status::Failed, why}; }

// The app's top-level window, which the dialog is kept above.
quint64 appWindow() {
  QWindow* window = QGuiApplication::focusWindow();
  if (!window) {
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* w : windows)
      if (w->isVisible()) {
        window = w;
        break;
      }
  }
  while (window && window->parent())
    window = window->parent();
  // winId() would create a missing native window, so handle() is checked first; 0 stands for no
  // window.
  return window && window->handle() ? quint64(window->winId()) : 0;
}

QString lastLine(const QByteArray& text) {
  // Trimmed first, so a final newline does not hide the message: "warning\nno printer\n" gives "no
  // printer".
  const QList<QByteArray> lines = text.trimmed().split('\n');
  return lines.isEmpty() ? QString() : QString::fromUtf8(lines.last().trimmed());
}

}  // namespace

PrintDialogLauncher::PrintDialogLauncher(std::function<QString()> program) : program_(std::move(program)) {}

void PrintDialogLauncher::printPdf(const QByteArray& pdf, const QString& jobName, double rollWidthMm,
                                   double marginMm, std::function<void(services::PrintOutcome)> done) {
  if (pdf.size() > print_request::kMaxPdfBytes) {
    done(failed(QStringLiteral("the document is too large to print")));
    return;
  }
  // The window is taken now, when the caller asks, not when a waiting job starts.
  jobs_.push_back({pdf, {jobName, rollWidthMm, marginMm, appWindow()}, std::move(done)});
  startNext();
}

void PrintDialogLauncher::startNext() {
  if (process_ || jobs_.empty())
    return;
  auto* process = new QProcess();
  // Set before start(), because finish() ignores a failure reported while process_ is null.
  process_ = process;
  errorText_.clear();
  process->setProgram(program_());
  process->setArguments(print_request::arguments(jobs_.front().request));
  process->setStandardOutputFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::started, process, [this, process] {
    process->write(jobs_.front().pdf);
    // Ends the program's input once the PDF has been written, so it can tell that the document is
    // complete.
    process->closeWriteChannel();
  });
  QObject::connect(process, &QProcess::readyReadStandardError, process, [this] { keepErrorText(); });
  QObject::connect(process, &QProcess::errorOccurred, process, [this, process](QProcess::ProcessError error) {
    // A crash also ends in finished(); only a program that never ran ends here.
    if (error == QProcess::FailedToStart)
      finish(failed(QStringLiteral("the print dialog cannot be started: %1").arg(process->errorString())));
  });
  QObject::connect(process, &QProcess::finished, process, [this](int code, QProcess::ExitStatus status) {
    // Picks up error text still unread at exit, before the last line is taken.
    keepErrorText();
    const QString reason = lastLine(errorText_);
    if (status != QProcess::NormalExit)
      finish(failed(QStringLiteral("the print dialog ended unexpectedly")));
    else if (code == print_request::kPrinted)
      finish({services::PrintOutcome::Status::Printed, {}});
    else if (code == print_request::kCancelled)
      finish({services::PrintOutcome::Status::Cancelled, {}});
    else
      finish(failed(reason.isEmpty() ? QStringLiteral("the print dialog failed (exit code %1)").arg(code) : reason));
  });
  process->start();
}

void PrintDialogLauncher::keepErrorText() {
  // Both the new piece and the joined text are cut: after 4000 bytes, 200 more leave the last
  // 4096.
  errorText_ += process_->readAllStandardError().right(kMaxErrorText);
  errorText_ = errorText_.right(kMaxErrorText);
}

void PrintDialogLauncher::finish(services::PrintOutcome outcome) {
  if (!process_ || jobs_.empty())
    return;
  QProcess* process = process_;
  process_ = nullptr;
  // No later signal may finish the next job by mistake. Deletion is deferred because this runs
  // inside one of the process's own signals.
  process->disconnect();
  process->deleteLater();
  // Taken off the queue before its callback runs, so a print asked for there cannot start this job
  // again.
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  // The caller may ask for the next print from inside its callback; it waits its turn.
  job.done(std::move(outcome));
  startNext();
}
