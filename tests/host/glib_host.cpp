// A host of the real engine that runs GLib's main loop, never Qt's exec(): the way the
// Windows program runs its own message loop. Qt's event dispatcher here is GLib's, so
// Qt's events and timers run inside this loop as they run inside GetMessageW there.
// Arguments: the app library (its assets beside it), then the app's own arguments.
#include "host_window.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2)
    return 2;
  std::vector<const char*> args(argv + 2, argv + argc);
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  QGuiApplication::setQuitOnLastWindowClosed(false);
  if (!QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib")) {
    std::fprintf(stderr, "glib host: Qt does not dispatch through GLib here\n");
    return 4;
  }

  // The app's assets and ICU data beside its library, as "data" holds them for the program.
  const QString data = QFileInfo(QString::fromLocal8Bit(argv[1])).absolutePath();
  TlProject* project = tl_project_create(qPrintable(data + QStringLiteral("/app_assets")),
                                         qPrintable(data + QStringLiteral("/icudtl.dat")), argv[1]);
  tl_project_set_entrypoint_args(project, int(args.size()), args.data());
  auto window = std::make_unique<HostWindow>(project);
  tl_project_destroy(project);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int code = -1;
  window->setOnClosed([&code, loop](int exitCode) {
    code = exitCode;
    g_main_loop_quit(loop);
  });
  if (!window->create(QStringLiteral("TALVEX Business"), QPoint(10, 10), QSize(1280, 720)))
    return 1;
  g_main_loop_run(loop);
  g_main_loop_unref(loop);

  // The app's end left Qt's loops working: a nested loop used now still runs.
  QEventLoop nested;
  QTimer::singleShot(0, &nested, [&nested] { nested.exit(42); });
  const int nestedCode = nested.exec();
  window.reset();
  std::fflush(nullptr);
  if (nestedCode != 42) {
    std::fprintf(stderr, "glib host: a nested event loop returned %d\n", nestedCode);
    std::_Exit(3);
  }
  std::_Exit(code);
}
