#ifndef TILLORA_HOST_WIN32_WIN32_WINDOW_H
#define TILLORA_HOST_WIN32_WIN32_WINDOW_H

#include <windows.h>

#include <string>

// A top-level Win32 window that scales itself to the monitor's DPI, follows the
// Windows app mode in its title bar and keeps one child filling its client area.
class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };
    struct Frame {
        int x;
        int y;
        int width;
        int height;
    };

    // Sets a Desktop Window Manager attribute of a window. Replaceable so that
    // tests can watch the title-bar theme; nullptr restores the system call.
    using DwmAttributeSetter = HRESULT (*)(HWND window, DWORD attribute, const void* value, DWORD size);

    static constexpr wchar_t kClassName[] = L"HOST_WIN32_WINDOW";
    static constexpr DWORD kDwmUseImmersiveDarkMode = 20;

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window hidden, at origin and size given in logical pixels and
    // scaled by the DPI of the monitor nearest the origin. False when the window
    // or anything onCreate needs could not be made.
    bool create(const std::wstring& title, const Point& origin, const Size& size);
    void destroy();
    void setQuitOnClose(bool quitOnClose);
    // The exit code the quit message carries when the window is destroyed (0 until set).
    void setExitCode(int exitCode);
    void setChild(HWND child);
    RECT clientArea() const;
    bool show();
    HWND handle() const { return m_window; }

    // Dark title bar when Windows apps use the dark mode; unchanged when unknown.
    static void applyTheme(HWND window);
    static void setDwmAttributeSetter(DwmAttributeSetter setter);

    // Logical origin and size in physical pixels at dpi, truncated to whole pixels.
    static Frame scaledFrame(const Point& origin, const Size& size, unsigned int dpi);

protected:
    virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool onCreate();
    virtual void onDestroy();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

    bool m_quitOnClose = false;
    int m_exitCode = 0;
    HWND m_window = nullptr;
    HWND m_child = nullptr;
};

#endif
