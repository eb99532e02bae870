/*
 * Ties a native window to one C++ object, from class registration to teardown. create() registers
 * the shared class when needed, makes the hidden window and hands over to onCreate(), where a
 * subclass fills it. Messages reach the object through the pointer windowProc stores at
 * WM_NCCREATE, then go to the virtual handleMessage(). Teardown starts from destroy() or from
 * WM_DESTROY, and each leads into the other, so onDestroy() can run more than once for one window
 * and must allow it.
 */
#include "win32_window.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

namespace {

constexpr int kAppIconId = 101;
constexpr unsigned int kBaseDpi = 96;
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// Counts Win32Window objects, not native windows: an object counts before create() and after its
// window has closed.
int g_liveWindows = 0;
bool g_classRegistered = false;
Win32Window::DwmAttributeSetter g_dwmAttributeSetter = nullptr;

HRESULT setDwmAttribute(HWND window, DWORD attribute, const void* value, DWORD size)
{
    if (g_dwmAttributeSetter)
        return g_dwmAttributeSetter(window, attribute, value, size);
    return DwmSetWindowAttribute(window, attribute, value, size);
}

// The monitor's DPI from Windows itself: the window is made before the engine has
// started, and the engine cannot know the screen until then.
unsigned int monitorDpi(HMONITOR monitor)
{
    UINT x = 0;
    UINT y = 0;
    // A failed query falls back to 96, which leaves logical sizes unscaled.
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0)
        return kBaseDpi;
    return x;
}

// Lets Windows scale the caption and frame with the DPI where the system offers it.
void enableNonClientDpiScaling(HWND window)
{
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    // Looked up at run time, so the program still starts where User32 lacks the function.
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    FreeLibrary(user32);
}

}

Win32Window::Win32Window()
{
    ++g_liveWindows;
}

Win32Window::~Win32Window()
{
    // Counted down before destroy(), which unregisters the class only at zero. The onDestroy()
    // called from here is the base's empty one, so a subclass must release what it holds in its
    // own destructor.
    --g_liveWindows;
    destroy();
}

Win32Window::Frame Win32Window::scaledFrame(const Point& origin, const Size& size, unsigned int dpi)
{
    // A DPI of 0 counts as 96. At 120 the scale is 1.25: an origin of 10 gives 12.5 and becomes
    // 12, a width of 1280 becomes 1600.
    const double scale = static_cast<double>(dpi ? dpi : kBaseDpi) / kBaseDpi;
    return {static_cast<int>(origin.x * scale), static_cast<int>(origin.y * scale),
            static_cast<int>(size.width * scale), static_cast<int>(size.height * scale)};
}

bool Win32Window::create(const std::wstring& title, const Point& origin, const Size& size)
{
    destroy();

    if (!g_classRegistered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kAppIconId));
        windowClass.lpszClassName = kClassName;
        // A failed registration leaves the flag false, so the next create() tries again.
        g_classRegistered = RegisterClassW(&windowClass) != 0;
    }

    const HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
    const Frame frame = scaledFrame(origin, size, monitorDpi(monitor));

    // windowProc runs inside this call and sets m_window from the last argument, so handle() is
    // valid by the time onCreate() runs.
    const HWND window = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, frame.x, frame.y,
                                        frame.width, frame.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;

    applyTheme(window);
    return onCreate();
}

void Win32Window::destroy()
{
    onDestroy();
    if (m_window) {
        // Sends WM_DESTROY before it returns. The handler clears m_window and enters destroy()
        // again, and that inner call finds no handle left to destroy.
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    // The class outlives any one window; it goes when the last window object does.
    if (g_liveWindows == 0 && g_classRegistered) {
        // Fails while a window of the class still exists, as in the inner call from WM_DESTROY.
        // The flag then stays set and the outer call tries again.
        if (UnregisterClassW(kClassName, GetModuleHandleW(nullptr)))
            g_classRegistered = false;
    }
}

void Win32Window::setQuitOnClose(bool quitOnClose)
{
    m_quitOnClose = quitOnClose;
}

void Win32Window::setExitCode(int exitCode)
{
    m_exitCode = exitCode;
}

void Win32Window::setChild(HWND child)
{
    m_child = child;
    SetParent(child, m_window);
    const RECT frame = clientArea();
    MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(child);
}

RECT Win32Window::clientArea() const
{
    RECT frame{};
    GetClientRect(m_window, &frame);
    return frame;
}

bool Win32Window::show()
{
    // ShowWindow tells whether the window was visible before, so showing a hidden window returns
    // false.
    return ShowWindow(m_window, SW_SHOWNORMAL);
}

void Win32Window::applyTheme(HWND window)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr, &lightTheme,
                     &size) != ERROR_SUCCESS)
        return;
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    setDwmAttribute(window, kDwmUseImmersiveDarkMode, &dark, sizeof(dark));
}

void Win32Window::setDwmAttributeSetter(DwmAttributeSetter setter)
{
    g_dwmAttributeSetter = setter;
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->m_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Messages that arrive before WM_NCCREATE find no pointer here and get the default handling.
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->handleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so that destroy() does not call DestroyWindow on a window already being
        // destroyed.
        m_window = nullptr;
        destroy();
        if (m_quitOnClose)
            PostQuitMessage(m_exitCode);
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (m_child) {
            const RECT frame = clientArea();
            MoveWindow(m_child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_child)
            SetFocus(m_child);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyTheme(window);
        return 0;
    default:
        // The handle passed in, not m_window: messages that follow WM_DESTROY
        // (WM_NCDESTROY) still need the default procedure of their window.
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool Win32Window::onCreate()
{
    return true;
}

void Win32Window::onDestroy() {}
