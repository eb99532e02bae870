#include "host_window.h"

#include "plugin_registrant.h"

HostWindow::HostWindow(const TlProject* project)
    : m_project(tl_project_copy(project))
{
}

HostWindow::~HostWindow()
{
    releaseController();
    tl_project_destroy(m_project);
    m_project = nullptr;
}

void HostWindow::releaseController()
{
    m_view = nullptr;
    if (m_controller) {
        tl_view_controller_destroy(m_controller);
        m_controller = nullptr;
    }
}

bool HostWindow::onCreate()
{
    if (!Win32Window::onCreate())
        return false;

    const RECT frame = clientArea();
    releaseController();
    m_controller = tl_view_controller_create(frame.right - frame.left, frame.bottom - frame.top, m_project);
    if (!m_controller)
        return false;
    TlEngine* engine = tl_view_controller_get_engine(m_controller);
    TlView* view = tl_view_controller_get_view(m_controller);
    if (!engine || !view)
        return false;

    runner::registerPlugins(engine);
    // The engine shows its view only when it embeds it, and the view takes its size
    // only from the engine: a foreign parent never passes its size on.
    m_view = view;
    tl_view_embed(view, reinterpret_cast<TlNativeWindow>(handle()));
    tl_view_resize(view, frame.right - frame.left, frame.bottom - frame.top);
    setChild(reinterpret_cast<HWND>(tl_view_get_native_window(view)));
    // Stay hidden until there is something to show: no blank window at start-up.
    tl_engine_set_next_frame_callback(
        engine, [](void* window) { static_cast<HostWindow*>(window)->show(); }, this);
    tl_engine_set_exit_request_callback(engine, &HostWindow::onExitRequest, this);
    tl_view_controller_force_redraw(m_controller);
    return true;
}

void HostWindow::onExitRequest(int exitCode, void* window)
{
    auto* self = static_cast<HostWindow*>(window);
    self->setExitCode(exitCode);
    // Posted, as the system posts a user's close: the engine sees the close request
    // before the window, view and engine are released.
    if (self->handle())
        PostMessageW(self->handle(), WM_CLOSE, 0, 0);
}

void HostWindow::onDestroy()
{
    releaseController();
    Win32Window::onDestroy();
}

LRESULT HostWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // The engine and its plug-ins see every top-level message first.
    if (m_controller) {
        intptr_t result = 0;
        if (tl_view_controller_handle_top_level_message(m_controller, reinterpret_cast<TlNativeWindow>(window),
                                                        message, wparam, lparam, &result))
            return result;
    }
    if (message == WM_FONTCHANGE && m_controller)
        tl_engine_reload_system_fonts(tl_view_controller_get_engine(m_controller));
    const LRESULT result = Win32Window::handleMessage(window, message, wparam, lparam);
    if (message == WM_SIZE && m_view) {
        const RECT frame = clientArea();
        tl_view_resize(m_view, frame.right - frame.left, frame.bottom - frame.top);
    }
    return result;
}
