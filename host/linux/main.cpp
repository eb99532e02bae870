// tillora for Linux: the same program as on Windows, over the same engine API.
#include "host_window.h"

#include <QApplication>

#include <memory>
#include <vector>

int main(int argc, char** argv) {
  // Arguments after the program name reach the app as UTF-8, untouched by Qt.
  std::vector<const char*> args(argv + 1, argv + argc);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  TlProject* project = tl_project_create("data/app_assets", "data/icudtl.dat", "data/app.so");
  tl_project_set_entrypoint_args(project, int(args.size()), args.data());

  auto window = std::make_unique<HostWindow>(project);
  tl_project_destroy(project);
  if (!window->create(QStringLiteral("TALVEX Business"), QPoint(10, 10), QSize(1280, 720)))
    return 1;
  return QApplication::exec();
}
