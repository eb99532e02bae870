// A stand-in for the engine's Windows embedding library: the same C API, with a
// plain Win32 child window as the view. It records what the host asks of it so
// that tests can check the order and content of those calls, and it is as strict
// as the real engine where a host could go wrong unseen:
//  - the view shows nothing until tl_view_embed makes it the host window's child;
//  - the view takes its size only from tl_view_resize (a foreign parent never
//    passes its size on), so a host that only moves the view's window leaves it;
//  - tl_monitor_dpi before an engine has started cannot know the screen (the real
//    engine has no application yet) and answers 96;
//  - at start-up it loads a library by its bare name, as the real engine does
//    with Qt's software OpenGL fallback, so a DLL planted in the current folder or
//    on PATH is picked up unless the host restricted the DLL search.
// Each such fault is recorded as an "ERROR ..." event.
#include <windows.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "test_engine.h"

struct TlProject {
    std::string assets;
    std::string icuData;
    std::string appLibrary;
    std::vector<std::string> args;
};

struct TlPluginRegistrar {
    std::string name;
};

struct TlView;

struct TlEngine {
    TlView* view = nullptr;
    std::vector<std::unique_ptr<TlPluginRegistrar>> registrars;
    TlCallback nextFrame = nullptr;
    void* nextFrameData = nullptr;
    TlExitRequestCallback exitRequest = nullptr;
    void* exitRequestData = nullptr;
    bool closeRequested = false;
};

struct TlView {
    HWND holder = nullptr;
    HWND window = nullptr;
    TlEngine* engine = nullptr;
    bool embedded = false;
    bool resizing = false;  // inside tl_view_resize: the one size change the view takes
};

struct TlViewController {
    std::unique_ptr<TlEngine> engine;
    std::unique_ptr<TlView> view;
};

namespace {

constexpr wchar_t kViewClass[] = L"TlTestEngineView";
constexpr wchar_t kHolderClass[] = L"TlTestEngineHolder";
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT_PTR kEndTimer = 2;  // the app's end request, on a later turn of the host's loop
constexpr UINT kFirstFrameDelayMs = 150;

std::string g_events;
std::set<const void*> g_live;  // controllers, engines and views not yet released
bool g_started = false;        // an engine has been made in this process

std::wstring environment(const wchar_t* name)
{
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, ARRAYSIZE(value));
    return length > 0 && length < ARRAYSIZE(value) ? std::wstring(value, length) : std::wstring();
}

void record(const std::string& event)
{
    g_events += event;
    g_events += '\n';
    const std::wstring path = environment(L"TILLORA_TEST_ENGINE_LOG");
    if (path.empty())
        return;
    // Appended and closed at once, so a reader sees every event even if the program dies.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string line = event + '\n';
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// A call on a released or unknown object is a host fault worth failing a test on.
bool alive(const void* object, const char* call)
{
    if (object && g_live.count(object))
        return true;
    record(std::string("ERROR ") + call + (object ? " on a released object" : " on null"));
    return false;
}

void reportFrame(HWND window)
{
    auto* view = reinterpret_cast<TlView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!view || !g_live.count(view))
        return;
    TlEngine* engine = view->engine;
    const TlCallback callback = engine->nextFrame;
    void* data = engine->nextFrameData;
    engine->nextFrame = nullptr;
    if (!view->embedded)
        record("ERROR first frame of a view that was never embedded: the window shows nothing");
    const HWND root = GetAncestor(window, GA_ROOT);
    const bool visibleBefore = IsWindowVisible(root);
    if (callback)
        callback(data);
    const bool visibleAfter = IsWindowVisible(root);
    record(std::string("frame visible_before=") + (visibleBefore ? "1" : "0") +
           " visible_after=" + (visibleAfter ? "1" : "0"));
    // Like the real engine, the app's end request reaches the host on a later turn, never inside the app's call.
    if (!environment(L"TILLORA_TEST_ENGINE_END").empty())
        SetTimer(window, kEndTimer, 10, nullptr);
}

// The app asks to end the program with the code the test chose.
void requestEnd(HWND window)
{
    auto* view = reinterpret_cast<TlView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!view || !g_live.count(view))
        return;
    TlEngine* engine = view->engine;
    const int code = _wtoi(environment(L"TILLORA_TEST_ENGINE_END").c_str());
    record("exit_request " + std::to_string(code));
    if (!engine->exitRequest) {
        record("ERROR the app asked to end, but the host gave no exit request callback");
        return;
    }
    engine->exitRequest(code, engine->exitRequestData);
}

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_WINDOWPOSCHANGING: {
        // Position and size are the engine's own: moves from outside are ignored.
        auto* view = reinterpret_cast<TlView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (view && !view->resizing)
            reinterpret_cast<WINDOWPOS*>(lparam)->flags |= SWP_NOSIZE | SWP_NOMOVE;
        break;
    }
    case WM_TIMER:
        if (wparam == kFrameTimer) {
            KillTimer(window, kFrameTimer);
            reportFrame(window);
            return 0;
        }
        if (wparam == kEndTimer) {
            KillTimer(window, kEndTimer);
            requestEnd(window);
            return 0;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HBRUSH brush = CreateSolidBrush(RGB(0xF5, 0x7C, 0x00));
        FillRect(dc, &paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HINSTANCE moduleInstance()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&viewProc), &module);
    return module;
}

void registerClasses()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = viewProc;
    viewClass.hInstance = moduleInstance();
    viewClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    viewClass.lpszClassName = kViewClass;
    RegisterClassW(&viewClass);
    WNDCLASSW holderClass{};
    holderClass.lpfnWndProc = DefWindowProcW;
    holderClass.hInstance = moduleInstance();
    holderClass.lpszClassName = kHolderClass;
    RegisterClassW(&holderClass);
    registered = true;
}

std::unique_ptr<TlView> makeView(int width, int height, TlEngine* engine)
{
    registerClasses();
    auto view = std::make_unique<TlView>();
    view->engine = engine;
    // The view starts as the child of a hidden window of ours until the host adopts it.
    view->holder = CreateWindowExW(0, kHolderClass, L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                   moduleInstance(), nullptr);
    // Hidden until embedded, like the real engine's view.
    view->window = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_TABSTOP, 0, 0, width, height,
                                   view->holder, nullptr, moduleInstance(), nullptr);
    SetWindowLongPtrW(view->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view.get()));
    return view;
}

// The real engine loads Qt's software OpenGL fallback by its bare name at start-up.
void loadLibraryByName()
{
    HMODULE library = LoadLibraryW(L"opengl32sw.dll");
    if (!library) {
        record("library opengl32sw.dll not found");
        return;
    }
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(library, path, MAX_PATH);
    std::string narrow;
    for (const wchar_t* c = path; *c; ++c)
        narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
    record("ERROR loaded opengl32sw.dll from " + narrow);
    FreeLibrary(library);
}

unsigned int dpiOf(HMONITOR monitor, const char* call)
{
    if (!g_started) {
        // No application yet: the real engine cannot see the screen and answers 96.
        record(std::string("ERROR ") + call + " before the engine started");
        return 96;
    }
    UINT x = 0;
    UINT y = 0;
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0)
        x = 96;
    record("monitor_dpi " + std::to_string(x));
    return x;
}

}

extern "C" {

TlProject* tl_project_create(const char* assets_path, const char* icu_data_path, const char* app_library_path)
{
    auto* project = new TlProject;
    project->assets = assets_path ? assets_path : "";
    project->icuData = icu_data_path ? icu_data_path : "";
    project->appLibrary = app_library_path ? app_library_path : "";
    return project;
}

void tl_project_set_entrypoint_args(TlProject* project, int argc, const char* const* argv)
{
    project->args.assign(argv, argv + argc);
}

TlProject* tl_project_copy(const TlProject* project)
{
    return project ? new TlProject(*project) : nullptr;
}

void tl_project_destroy(TlProject* project)
{
    delete project;
}

TlViewController* tl_view_controller_create(int width, int height, const TlProject* project)
{
    if (!project) {
        record("ERROR tl_view_controller_create without a project");
        return nullptr;
    }
    record("project assets=" + project->assets + " icu=" + project->icuData + " app=" + project->appLibrary);
    record("args " + std::to_string(project->args.size()));
    for (size_t i = 0; i < project->args.size(); ++i)
        record("arg " + std::to_string(i) + "=" + project->args[i]);

    const std::wstring fail = environment(L"TILLORA_TEST_ENGINE_FAIL");
    if (fail == L"controller") {
        record("controller_failed");
        return nullptr;
    }
    auto* controller = new TlViewController;
    g_live.insert(controller);
    if (fail != L"engine") {
        controller->engine = std::make_unique<TlEngine>();
        g_live.insert(controller->engine.get());
        g_started = true;
        loadLibraryByName();
        if (fail != L"view") {
            controller->view = makeView(width, height, controller->engine.get());
            controller->engine->view = controller->view.get();
            g_live.insert(controller->view.get());
        }
    }
    record("controller " + std::to_string(width) + "x" + std::to_string(height) +
           " engine=" + (controller->engine ? "1" : "0") + " view=" + (controller->view ? "1" : "0"));
    return controller;
}

void tl_view_controller_destroy(TlViewController* controller)
{
    if (!alive(controller, "tl_view_controller_destroy"))
        return;
    if (TlView* view = controller->view.get()) {
        g_live.erase(view);
        // The host may already have destroyed the view along with its own window.
        if (IsWindow(view->window))
            DestroyWindow(view->window);
        DestroyWindow(view->holder);
    }
    g_live.erase(controller->engine.get());
    g_live.erase(controller);
    delete controller;
    record("controller_destroyed");
}

TlEngine* tl_view_controller_get_engine(TlViewController* controller)
{
    return alive(controller, "tl_view_controller_get_engine") ? controller->engine.get() : nullptr;
}

TlView* tl_view_controller_get_view(TlViewController* controller)
{
    return alive(controller, "tl_view_controller_get_view") ? controller->view.get() : nullptr;
}

void tl_view_controller_force_redraw(TlViewController* controller)
{
    if (!alive(controller, "tl_view_controller_force_redraw"))
        return;
    record("force_redraw");
    if (controller->view)
        InvalidateRect(controller->view->window, nullptr, FALSE);
}

int tl_view_controller_handle_top_level_message(TlViewController* controller, TlNativeWindow, unsigned int message,
                                                uintptr_t, intptr_t, intptr_t* result)
{
    if (!alive(controller, "tl_view_controller_handle_top_level_message"))
        return 0;
    if (message == TL_TEST_ENGINE_CONSUMED_MESSAGE) {
        record("top_level_message consumed");
        *result = TL_TEST_ENGINE_CONSUMED_RESULT;
        return 1;
    }
    if (message == WM_FONTCHANGE)
        record("top_level_message WM_FONTCHANGE");
    if (message == TL_WINDOW_CLOSE_REQUEST && controller->engine) {
        // The app's closing work runs here, once, while window, view and engine still stand.
        record(controller->engine->closeRequested ? "ERROR close request offered twice" : "close_request");
        controller->engine->closeRequested = true;
    }
    return 0;
}

TlNativeWindow tl_view_get_native_window(TlView* view)
{
    return alive(view, "tl_view_get_native_window") ? reinterpret_cast<TlNativeWindow>(view->window) : 0;
}

void tl_view_embed(TlView* view, TlNativeWindow parent)
{
    if (!alive(view, "tl_view_embed"))
        return;
    record("view_embed");
    SetParent(view->window, reinterpret_cast<HWND>(parent));
    view->embedded = GetParent(view->window) == reinterpret_cast<HWND>(parent);
    ShowWindow(view->window, SW_SHOW);
}

void tl_view_resize(TlView* view, int width, int height)
{
    if (!alive(view, "tl_view_resize"))
        return;
    record("view_resize " + std::to_string(width) + "x" + std::to_string(height));
    view->resizing = true;
    MoveWindow(view->window, 0, 0, width, height, TRUE);
    view->resizing = false;
}

void tl_engine_set_next_frame_callback(TlEngine* engine, TlCallback callback, void* user_data)
{
    if (!alive(engine, "tl_engine_set_next_frame_callback"))
        return;
    record("next_frame_callback_set");
    engine->nextFrame = callback;
    engine->nextFrameData = user_data;
    // The first frame arrives a little later, as a real engine's would.
    if (engine->view)
        SetTimer(engine->view->window, kFrameTimer, kFirstFrameDelayMs, nullptr);
}

void tl_engine_reload_system_fonts(TlEngine* engine)
{
    if (alive(engine, "tl_engine_reload_system_fonts"))
        record("fonts_reloaded");
}

TlPluginRegistrar* tl_engine_get_plugin_registrar(TlEngine* engine, const char* plugin_name)
{
    if (!alive(engine, "tl_engine_get_plugin_registrar"))
        return nullptr;
    record(std::string("registrar ") + plugin_name);
    engine->registrars.push_back(std::make_unique<TlPluginRegistrar>(TlPluginRegistrar{plugin_name}));
    return engine->registrars.back().get();
}

void tl_engine_set_exit_request_callback(TlEngine* engine, TlExitRequestCallback callback, void* user_data)
{
    if (!alive(engine, "tl_engine_set_exit_request_callback"))
        return;
    record("exit_request_callback_set");
    engine->exitRequest = callback;
    engine->exitRequestData = user_data;
}

int tl_engine_run_loop(TlEngine* engine)
{
    if (!alive(engine, "tl_engine_run_loop"))
        return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

void tl_registrar_publish(TlPluginRegistrar* registrar, const char* service_name, void*)
{
    if (!registrar) {
        record("ERROR tl_registrar_publish on null");
        return;
    }
    record("publish " + registrar->name + " " + service_name);
}

const char* tl_registrar_plugin_name(TlPluginRegistrar* registrar)
{
    return registrar ? registrar->name.c_str() : "";
}

void tl_resync_output_streams(void)
{
    record("output_streams_resynced");
}

unsigned int tl_monitor_dpi(uintptr_t monitor)
{
    return dpiOf(reinterpret_cast<HMONITOR>(monitor), "tl_monitor_dpi");
}

unsigned int tl_monitor_dpi_at(int x, int y)
{
    return dpiOf(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), "tl_monitor_dpi_at");
}

const char* tl_test_engine_events(void)
{
    return g_events.c_str();
}

void tl_test_engine_clear_events(void)
{
    g_events.clear();
}

}
