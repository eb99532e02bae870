// tillora-print: the system print dialog for one receipt. The printing plug-in runs it
// with the job on its command line and the PDF on standard input, so the app's own
// process never loads the widget toolkit. The exit code says how the job ended; a
// failure's reason is the last line on standard error.
#include "print_request.h"
#include "roll_print.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QWindow>

#include <cstdio>

#if defined(__linux__)
#  include <csignal>
#  include <sys/prctl.h>
#  include <unistd.h>
#endif

namespace {

int fail(const QString& why) {
  std::fprintf(stderr, "%s\n", qPrintable(why));
  return print_request::kFailed;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__linux__)
  // The dialog belongs to the app: it goes when the app goes.
  const pid_t app = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != app)
    return print_request::kCancelled;
#endif
  // The request is read before Qt sees the command line: a job name must never be
  // taken for one of Qt's own options.
  QStringList args;
  for (int i = 1; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);

  const auto request = print_request::parse(args);
  if (!request)
    return fail(QStringLiteral("bad arguments"));
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly))
    return fail(QStringLiteral("no document on standard input"));
  auto pdf = print_request::readPdf(in);
  if (!pdf)
    return fail(QStringLiteral("the document cannot be read or is too large"));

  QBuffer buffer(&*pdf);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument document;
  document.load(&buffer);
  QPrinter printer(QPrinter::HighResolution);
  if (const QString error = roll_print::setUp(printer, document, request->jobName, request->rollWidthMm,
                                              request->marginMm);
      !error.isEmpty())
    return fail(error);

  QPrintDialog dialog(&printer);
  dialog.setWindowTitle(request->jobName);
  if (request->parentWindow != 0) {
    dialog.winId();
    if (QWindow* parent = QWindow::fromWinId(WId(request->parentWindow)))
      dialog.windowHandle()->setTransientParent(parent);
  }
  if (dialog.exec() != QDialog::Accepted)
    return print_request::kCancelled;
  if (const QString error = roll_print::printPages(printer, document); !error.isEmpty())
    return fail(error);
  return print_request::kPrinted;
}
