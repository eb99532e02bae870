#ifndef TILLORA_HOST_WIN32_HOST_WINDOW_H
#define TILLORA_HOST_WIN32_HOST_WINDOW_H

#include "tillora_engine.h"
#include "win32_window.h"

// The program's window: embeds the engine's view as its only child and shows
// itself once the app has drawn its first frame. When the app asks to end, the
// window closes the way a user closes it, and the quit message carries the app's code.
class HostWindow : public Win32Window {
public:
    // Keeps its own copy of the project.
    explicit HostWindow(const TlProject* project);
    ~HostWindow() override;

protected:
    LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool onCreate() override;
    void onDestroy() override;

private:
    void releaseController();
    static void onExitRequest(int exitCode, void* window);

    TlProject* m_project = nullptr;
    TlViewController* m_controller = nullptr;
    TlView* m_view = nullptr;  // the controller's view, embedded in this window
};

#endif
