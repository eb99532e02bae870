#include "host_window.h"

#include "plugin_registration.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QResizeEvent>

#include <xcb/xcb.h>

#include <cstdlib>

namespace runner {

void registerPlugins(TlEngine* engine) {
  tl_geolocation_plugin_register(tl_engine_get_plugin_registrar(engine, "geolocation"));
  tl_bluetooth_printer_plugin_register(tl_engine_get_plugin_registrar(engine, "bluetooth_printer"));
  tl_printing_plugin_register(tl_engine_get_plugin_registrar(engine, "printing"));
  tl_share_plugin_register(tl_engine_get_plugin_registrar(engine, "share"));
  tl_url_launcher_plugin_register(tl_engine_get_plugin_registrar(engine, "url_launcher"));
}

int scaled(int logical, unsigned dpi) { return int(double(logical) * double(dpi) / 96.0); }

}  // namespace runner

HostWindow::HostWindow(const TlProject* project) : project_(tl_project_copy(project)) {
  qGuiApp->installNativeEventFilter(this);
}

HostWindow::~HostWindow() {
  qGuiApp->removeNativeEventFilter(this);
  releaseController();
  tl_project_destroy(project_);
}

void HostWindow::releaseController() {
  view_ = nullptr;
  if (controller_)
    tl_view_controller_destroy(controller_);
  controller_ = nullptr;
}

bool HostWindow::create(const QString& title, QPoint origin, QSize size) {
  const unsigned dpi = tl_monitor_dpi_at(origin.x(), origin.y());
  const qreal dpr = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0;
  setTitle(title);
  // Position and size are physical pixels; Qt wants them in its own units.
  setGeometry(int(runner::scaled(origin.x(), dpi) / dpr), int(runner::scaled(origin.y(), dpi) / dpr),
              int(runner::scaled(size.width(), dpi) / dpr), int(runner::scaled(size.height(), dpi) / dpr));
  QWindow::create();  // the native window, still hidden
  if (!handle())
    return false;

  controller_ = tl_view_controller_create(int(width() * dpr), int(height() * dpr), project_);
  TlEngine* engine = tl_view_controller_get_engine(controller_);
  view_ = tl_view_controller_get_view(controller_);
  if (!engine || !view_)
    return false;
  runner::registerPlugins(engine);
  tl_view_embed(view_, TlNativeWindow(winId()));
  tl_view_resize(view_, int(width() * dpr), int(height() * dpr));
  tl_engine_set_next_frame_callback(engine, &HostWindow::onFirstFrame, this);
  tl_engine_set_exit_request_callback(engine, &HostWindow::onExitRequest, this);
  tl_view_controller_force_redraw(controller_);
  return true;
}

void HostWindow::onFirstFrame(void* self) { static_cast<HostWindow*>(self)->show(); }

void HostWindow::onExitRequest(int code, void* self) {
  auto* window = static_cast<HostWindow*>(self);
  window->exitCode_ = code;
  window->close();
}

void HostWindow::closeEvent(QCloseEvent* event) {
  if (controller_) {
    intptr_t result = 0;
    if (tl_view_controller_handle_top_level_message(controller_, TlNativeWindow(winId()), TL_WINDOW_CLOSE_REQUEST, 0,
                                                    0, &result)) {
      // The engine kept the window open.
      event->ignore();
      return;
    }
  }
  QWindow::closeEvent(event);
  if (closed_)
    return;
  closed_ = true;
  // As the Windows program does on WM_DESTROY: engine and view go before the window, whose
  // native window would otherwise take the view's away under a render still under way.
  releaseController();
  if (onClosed_)
    onClosed_(exitCode_);
}

void HostWindow::resizeEvent(QResizeEvent* event) {
  QWindow::resizeEvent(event);
  // A foreign parent never resizes its children: keep the view filling the window.
  if (view_) {
    const qreal dpr = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0;
    tl_view_resize(view_, int(event->size().width() * dpr), int(event->size().height() * dpr));
  }
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  // The view is a window of its own inside this one; keys go to whichever X window
  // has the input focus, and the window manager (or a tool) gives it to this one.
  // Like the Windows program on activation, pass the focus to the view, or typing
  // reaches no field. This is done on the X event itself: Qt reports no focus change
  // when it already counts this window or the view as active.
  if (eventType == "xcb_generic_event_t") {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_FOCUS_IN) {
      const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
      // Focus that this window holds itself: not focus passing through it on the way
      // to the view (virtual) or following the pointer.
      if (focus->detail == XCB_NOTIFY_DETAIL_ANCESTOR || focus->detail == XCB_NOTIFY_DETAIL_NONLINEAR ||
          focus->detail == XCB_NOTIFY_DETAIL_INFERIOR)
        passFocusToView();
    }
  }
  return QWindow::nativeEvent(eventType, message, result);
}

void HostWindow::passFocusToView(int tries) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  const TlNativeWindow child = view_ ? tl_view_get_native_window(view_) : 0;
  if (!x11 || !child)
    return;
  xcb_generic_error_t* error = xcb_request_check(
      x11->connection(),
      xcb_set_input_focus_checked(x11->connection(), XCB_INPUT_FOCUS_PARENT, xcb_window_t(child), XCB_CURRENT_TIME));
  focusRefused_ = error != nullptr;
  if (!error)
    return;
  std::free(error);
  // Right after the window is shown the view's window can still be on its way to the
  // screen: the focus is given again once the events before it have been handled.
  if (tries > 0)
    QMetaObject::invokeMethod(this, [this, tries] { passFocusToView(tries - 1); }, Qt::QueuedConnection);
}

bool HostWindow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (!focusRefused_ || eventType != "xcb_generic_event_t" || !view_)
    return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
      static_cast<const xcb_map_notify_event_t*>(message)->window == xcb_window_t(tl_view_get_native_window(view_)))
    QMetaObject::invokeMethod(this, [this] { passFocusToView(); }, Qt::QueuedConnection);
  return false;
}
