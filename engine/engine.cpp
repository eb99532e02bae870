#include "accessibility.h"
#include "tillora_app_abi.h"
#include "tillora_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QAccessible>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QLibrary>
#include <QPointer>
#include <QQuickView>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif

struct TlProject {
  std::string assets;
  std::string icuData;
  std::string appLibrary;
  std::vector<std::string> args;
};

struct TlPluginRegistrar {
  TlEngine* engine;
  std::string name;
};

struct TlView {
  std::unique_ptr<QQuickView> quickView;
  std::unique_ptr<engine_accessibility::RootWindow> accessibleRoot;
  QPointer<QWindow> foreignParent;
};

struct TlEngine {
  QLibrary appLibrary;
  std::vector<std::string> args;
  std::vector<const char*> argv;
  std::string assetsPath;
  QHash<QString, void*> services;
  std::vector<std::unique_ptr<TlPluginRegistrar>> registrars;
  TlCallback frameCallback = nullptr;
  void* frameUserData = nullptr;
  bool frameReported = false;
  // Set on the UI thread when the view holds the app's content; read on the render
  // thread while the UI thread waits for the frame's sync.
  std::atomic<bool> contentShown{false};
  bool frameHasContent = false;  // render thread only
  std::atomic<bool> frameDrawn{false};
  QTimer grabFallback;
  // The program's end: how the host ends it, the app's closing work, and whether it ran.
  TlExitRequestCallback exitCallback = nullptr;
  void* exitUserData = nullptr;
  void (*closing)(void*) = nullptr;
  void* closingData = nullptr;
  bool closed = false;
  QEventLoop* ownLoop = nullptr;  // the loop of tl_engine_run_loop, while it runs
  QObject endRelay;               // carries the end request to the host's next turn
};

struct TlViewController {
  std::unique_ptr<TlEngine> engine;
  std::unique_ptr<TlView> view;
};

namespace {

// The folder of the running program: relative project paths are resolved against it.
QString programFolder() {
  if (QCoreApplication::instance())
    return QCoreApplication::applicationDirPath();
#if defined(__linux__)
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
#else
  return QDir::currentPath();
#endif
}

QString resolved(const std::string& path) {
  const QString p = QString::fromStdString(path);
  return QDir::isAbsolutePath(p) ? p : QDir(programFolder()).absoluteFilePath(p);
}

// Hosts without a Qt application of their own (the Win32 program) get one here. The
// print dialog runs in a program of its own, so no widget application is needed.
void ensureApplication() {
  if (QCoreApplication::instance())
    return;
  static int argc = 1;
  static char name[] = "tillora";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

void* lookupService(void* engine, const char* name) {
  auto* e = static_cast<TlEngine*>(engine);
  return e ? e->services.value(QString::fromUtf8(name), nullptr) : nullptr;
}

// The host hears of the first frame once the view has drawn one with the app's
// content: a frame whose sync saw the root object ready and that was then swapped.
void reportFirstFrame(TlEngine* engine) {
  if (engine->frameReported || !engine->frameCallback || !engine->frameDrawn)
    return;
  engine->frameReported = true;
  engine->grabFallback.stop();
  engine->frameCallback(engine->frameUserData);
}

// Where a view inside a hidden window is never drawn, one offscreen render proves it can.
void grabFirstFrame(TlEngine* engine, QQuickView* view) {
  if (engine->frameReported || !engine->frameCallback || !engine->contentShown)
    return;
  if (!view->grabWindow().isNull())
    engine->frameDrawn = true;
  reportFirstFrame(engine);
}

void watchFirstFrame(TlEngine* e, QQuickView* qv) {
  const auto contentChanged = [e, qv] {
    e->contentShown = qv->status() == QQuickView::Ready && qv->rootObject();
    if (e->contentShown && !e->frameReported)
      e->grabFallback.start();
  };
  QObject::connect(qv, &QQuickView::statusChanged, qv, contentChanged);
  QObject::connect(
      qv, &QQuickWindow::beforeSynchronizing, qv, [e] { e->frameHasContent = e->contentShown; },
      Qt::DirectConnection);
  QObject::connect(
      qv, &QQuickWindow::frameSwapped, qv,
      [e, qv] {
        if (!e->frameHasContent || e->frameDrawn)
          return;
        e->frameDrawn = true;
        QMetaObject::invokeMethod(qv, [e] { reportFirstFrame(e); }, Qt::QueuedConnection);
      },
      Qt::DirectConnection);
  e->grabFallback.setSingleShot(true);
  e->grabFallback.setInterval(2000);
  QObject::connect(&e->grabFallback, &QTimer::timeout, qv, [e, qv] { grabFirstFrame(e, qv); });
}

// The app's closing work, once per engine.
void runClosing(TlEngine* engine) {
  if (engine->closed)
    return;
  engine->closed = true;
  if (engine->closing)
    engine->closing(engine->closingData);
}

void endProgram(TlEngine* engine, int code) {
  if (engine->ownLoop) {
    runClosing(engine);
    engine->ownLoop->exit(code);
  } else if (engine->exitCallback) {
    engine->exitCallback(code, engine->exitUserData);
  } else {
    // No host to close a window: the closing work runs, then the process ends.
    runClosing(engine);
    std::fflush(nullptr);
    std::_Exit(code);
  }
}

// The app asks from inside its own code; the host, which releases the app when it ends
// the program, hears it on the next turn of its loop. Dropped if the engine goes first.
void requestExit(void* engine, int code) {
  auto* e = static_cast<TlEngine*>(engine);
  if (!e)
    return;
  QMetaObject::invokeMethod(&e->endRelay, [e, code] { endProgram(e, code); }, Qt::QueuedConnection);
}

void setClosing(void* engine, void (*closing)(void*), void* userData) {
  if (auto* e = static_cast<TlEngine*>(engine)) {
    e->closing = closing;
    e->closingData = userData;
  }
}

}  // namespace

extern "C" {

TlProject* tl_project_create(const char* assets_path, const char* icu_data_path, const char* app_library_path) {
  auto* p = new TlProject;
  p->assets = assets_path ? assets_path : "";
  p->icuData = icu_data_path ? icu_data_path : "";
  p->appLibrary = app_library_path ? app_library_path : "";
  return p;
}

void tl_project_set_entrypoint_args(TlProject* project, int argc, const char* const* argv) {
  if (!project)
    return;
  project->args.clear();
  for (int i = 0; i < argc; ++i)
    project->args.emplace_back(argv[i] ? argv[i] : "");
}

TlProject* tl_project_copy(const TlProject* project) { return project ? new TlProject(*project) : nullptr; }

void tl_project_destroy(TlProject* project) { delete project; }

TlViewController* tl_view_controller_create(int width, int height, const TlProject* project) {
  auto* controller = new TlViewController;
  if (!project)
    return controller;
  ensureApplication();

  auto engine = std::make_unique<TlEngine>();
  engine->appLibrary.setFileName(resolved(project->appLibrary));
  if (!engine->appLibrary.load()) {
    std::fprintf(stderr, "tillora: cannot load the app library: %s\n",
                 qPrintable(engine->appLibrary.errorString()));
    return controller;
  }
  auto entry = reinterpret_cast<TlAppEntry>(engine->appLibrary.resolve(TL_APP_ENTRY_SYMBOL));
  if (!entry) {
    std::fprintf(stderr, "tillora: the app library has no entry point\n");
    return controller;
  }
  engine->args = project->args;
  for (const auto& a : engine->args)
    engine->argv.push_back(a.c_str());
  engine->assetsPath = resolved(project->assets).toStdString();

  auto view = std::make_unique<TlView>();
  view->quickView = std::make_unique<QQuickView>();
  QQuickView* qv = view->quickView.get();
  engine_accessibility::prepare(qv->engine());
  view->accessibleRoot = std::make_unique<engine_accessibility::RootWindow>(qv);
  view->accessibleRoot->setTitle(QStringLiteral("TALVEX Business"));
  // The view's accessible name is its title: the window a screen reader reads out.
  qv->setTitle(QStringLiteral("TALVEX Business"));
  qv->setResizeMode(QQuickView::SizeRootObjectToView);
  qv->setColor(QColor(0x0B, 0x10, 0x20));
  const qreal dpr = qv->devicePixelRatio() > 0 ? qv->devicePixelRatio() : 1.0;
  qv->resize(int(width / dpr), int(height / dpr));

  TlEngine* e = engine.get();
  watchFirstFrame(e, qv);

  controller->engine = std::move(engine);
  controller->view = std::move(view);

  // The entry point only starts the app; it shows its root view asynchronously.
  const TlAppContext context{TL_APP_ABI_VERSION, qv,           e->assetsPath.c_str(), int(e->argv.size()),
                             e->argv.data(),     lookupService, e,          requestExit,
                             setClosing};
  if (entry(&context) != 0) {
    std::fprintf(stderr, "tillora: the app failed to start\n");
    controller->view.reset();
  }
  return controller;
}

void tl_view_controller_destroy(TlViewController* controller) {
  if (!controller)
    return;
  // A host that released the engine without a close request still gets the closing work.
  if (controller->engine)
    runClosing(controller->engine.get());
  if (controller->view)
    controller->view->accessibleRoot.reset();
  controller->view.reset();
  // The app library stays loaded: objects it made may still be referenced by Qt.
  delete controller;
}

TlEngine* tl_view_controller_get_engine(TlViewController* controller) {
  return controller ? controller->engine.get() : nullptr;
}

TlView* tl_view_controller_get_view(TlViewController* controller) {
  return controller ? controller->view.get() : nullptr;
}

void tl_view_controller_force_redraw(TlViewController* controller) {
  if (controller && controller->view)
    controller->view->quickView->update();
}

int tl_view_controller_handle_top_level_message(TlViewController* controller, TlNativeWindow, unsigned int message,
                                                uintptr_t, intptr_t, intptr_t*) {
  // The window is about to close: the app's closing work runs while everything still stands.
  if (message == TL_WINDOW_CLOSE_REQUEST && controller && controller->engine)
    runClosing(controller->engine.get());
  // Qt handles its own windows' messages; nothing at the top level is claimed here.
  return 0;
}

TlNativeWindow tl_view_get_native_window(TlView* view) {
  return view ? TlNativeWindow(view->quickView->winId()) : 0;
}

void tl_view_embed(TlView* view, TlNativeWindow parent) {
  if (!view || !parent)
    return;
  QQuickView* qv = view->quickView.get();
  // A foreign parent reports no size of its own; the host keeps the view sized.
  view->foreignParent = QWindow::fromWinId(WId(parent));
  qv->setParent(view->foreignParent);
  qv->setPosition(0, 0);
  qv->show();
}

void tl_view_resize(TlView* view, int width, int height) {
  if (!view)
    return;
  QQuickView* qv = view->quickView.get();
  const qreal dpr = qv->devicePixelRatio() > 0 ? qv->devicePixelRatio() : 1.0;
  qv->setGeometry(0, 0, int(width / dpr), int(height / dpr));
}

void tl_engine_set_next_frame_callback(TlEngine* engine, TlCallback callback, void* user_data) {
  if (!engine)
    return;
  engine->frameCallback = callback;
  engine->frameUserData = user_data;
  engine->frameReported = false;
  // A frame drawn before the host asked still counts: it is reported now.
  QMetaObject::invokeMethod(&engine->grabFallback, [engine] { reportFirstFrame(engine); }, Qt::QueuedConnection);
}

void tl_engine_reload_system_fonts(TlEngine*) {
  // Qt picks up newly installed system fonts through its font database on the next lookup.
}

TlPluginRegistrar* tl_engine_get_plugin_registrar(TlEngine* engine, const char* plugin_name) {
  if (!engine || !plugin_name)
    return nullptr;
  engine->registrars.push_back(std::make_unique<TlPluginRegistrar>(TlPluginRegistrar{engine, plugin_name}));
  return engine->registrars.back().get();
}

void tl_engine_set_exit_request_callback(TlEngine* engine, TlExitRequestCallback callback, void* user_data) {
  if (!engine)
    return;
  engine->exitCallback = callback;
  engine->exitUserData = user_data;
}

int tl_engine_run_loop(TlEngine* engine) {
  if (!engine || !QCoreApplication::instance())
    return 1;
  QEventLoop loop;
  engine->ownLoop = &loop;
  const int code = loop.exec();
  engine->ownLoop = nullptr;
  return code;
}

void tl_registrar_publish(TlPluginRegistrar* registrar, const char* service_name, void* service) {
  if (registrar && registrar->engine && service_name)
    registrar->engine->services.insert(QString::fromUtf8(service_name), service);
}

const char* tl_registrar_plugin_name(TlPluginRegistrar* registrar) {
  return registrar ? registrar->name.c_str() : "";
}

void tl_resync_output_streams(void) {
  std::fflush(stdout);
  std::fflush(stderr);
}

unsigned int tl_monitor_dpi(uintptr_t) {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? unsigned(qRound(s->logicalDotsPerInch() * s->devicePixelRatio())) : 96u;
}

unsigned int tl_monitor_dpi_at(int x, int y) {
  QScreen* s = QGuiApplication::screenAt(QPoint(x, y));
  if (!s)
    s = QGuiApplication::primaryScreen();
  return s ? unsigned(qRound(s->logicalDotsPerInch() * s->devicePixelRatio())) : 96u;
}

}  // extern "C"
