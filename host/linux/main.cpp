// tillora for Linux: the same program as on Windows, over the same engine API.
#include "host_window.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
  // Arguments after the program name reach the app as UTF-8, untouched by Qt.
  std::vector<const char*> args(argv + 1, argv + argc);
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  // The loop ends when the window has closed, with the exit code the app asked for.
  QGuiApplication::setQuitOnLastWindowClosed(false);

  TlProject* project = tl_project_create("data/app_assets", "data/icudtl.dat", "data/app.so");
  tl_project_set_entrypoint_args(project, int(args.size()), args.data());

  auto window = std::make_unique<HostWindow>(project);
  tl_project_destroy(project);
  window->setOnClosed([](int code) { QCoreApplication::exit(code); });
  if (!window->create(QStringLiteral("TALVEX Business"), QPoint(10, 10), QSize(1280, 720)))
    return 1;
  const int code = QGuiApplication::exec();
  // The app ends with its view: its store has finished writing and a new start may run.
  window.reset();
  // Qt's own teardown would wait for name lookups still running in its resolver threads
  // (on a machine without a working resolver, many seconds after the window has gone).
  // Nothing is left to keep, so the process ends here.
  std::fflush(nullptr);
  std::_Exit(code);
}
