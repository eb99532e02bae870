// The top-level window and the embedded engine view, in-process against the test engine.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_window.h"
#include "test_engine.h"
#include "test_support.h"
#include "win32_window.h"

using testing::eventsStartingWith;
using testing::indexOf;
using testing::pumpUntil;

namespace {

// Outer position and size asked for at creation. Expected view sizes are read from the window's
// real client area instead, since borders and title bar take their share of these numbers.
const Win32Window::Point kOrigin{10, 10};
const Win32Window::Size kSize{640, 480};

// Ties the engine project to a scope. The tests declare it before the HostWindow that receives its
// pointer, so the window is destroyed first and the project outlives it.
class Project {
public:
    // The same three paths come back in the "project " line that the first case checks, so both
    // places must change together.
    Project() : m_project(tl_project_create("data\\app_assets", "data\\icudtl.dat", "data\\app.so")) {}
    ~Project() { tl_project_destroy(m_project); }
    const TlProject* get() const { return m_project; }

private:
    TlProject* m_project;
};

// Returns a fresh copy of the engine's log, one event per entry. The log isn't tied to a window,
// so a test clears it before the part it wants to examine.
std::vector<std::string> events()
{
    return testing::splitLines(tl_test_engine_events());
}

// Serves as the condition for pumpUntil. The log must be cleared beforehand, or a frame of an
// earlier window would end the wait at once.
bool frameReported()
{
    return indexOf(events(), "frame ") >= 0;
}

// GW_CHILD gives the topmost child, which is the engine's view as long as the window has no other
// child; the resize test checks that it has none.
HWND viewOf(HWND window)
{
    return GetWindow(window, GW_CHILD);
}

// The child's rectangle in its parent's client coordinates.
RECT rectInParent(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    // A RECT is laid out as two POINTs, top left and bottom right, so both corners are converted
    // from screen coordinates in one call.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Writes position and size as one comparable text: the rectangle 30, 40, 930, 740 becomes "30,40
// 900x700".
std::string text(const RECT& rect)
{
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
           "x" + std::to_string(rect.bottom - rect.top);
}

// A client rectangle starts at 0,0, so a view whose rectInParent() gives the same text fills the
// client area exactly, position included.
std::string clientText(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return text(client);
}

// create() must leave the window hidden; the first frame arrives only while messages are pumped,
// and showing the window is the work of the first-frame hook. The order of the steps is then read
// from a single copy of the log.
void staysHiddenUntilTheFirstFrame()
{
    tl_test_engine_clear_events();
    Project project;
    HostWindow window(project.get());
    CHECK(window.create(L"tillora host test", kOrigin, kSize));
    const HWND handle = window.handle();
    CHECK(handle != nullptr);
    CHECK(!IsWindowVisible(handle));
    CHECK(!frameReported());

    CHECK(pumpUntil(frameReported));
    CHECK(IsWindowVisible(handle));
    // The engine shows its view only once it is embedded in the window.
    CHECK(IsWindowVisible(viewOf(handle)));
    const auto log = events();
    // The window was hidden when the frame began and visible when it ended, so it was shown during
    // the frame and not before it.
    CHECK_EQ(eventsStartingWith(log, "frame "), std::vector<std::string>{"frame visible_before=0 visible_after=1"});

    // The engine is made at the client size, then plug-ins, first-frame hook and a redraw, in that order.
    RECT client{};
    GetClientRect(handle, &client);
    CHECK_EQ(eventsStartingWith(log, "controller "),
             std::vector<std::string>{"controller " + std::to_string(client.right) + "x" +
                                      std::to_string(client.bottom) + " engine=1 view=1"});
    const int controller = indexOf(log, "controller ");
    const int plugins = indexOf(log, "registrar ");
    const int callback = indexOf(log, "next_frame_callback_set");
    const int redraw = indexOf(log, "force_redraw");
    const int frame = indexOf(log, "frame ");
    // An event that isn't in the log has a negative index. Testing the first one against zero is
    // enough, because each later index must be greater than the one before.
    CHECK(controller >= 0 && controller < plugins && plugins < callback && callback < redraw && redraw < frame);
    // The view is embedded and sized to the client area through the engine before its first frame.
    const int embed = indexOf(log, "view_embed");
    const int resize = indexOf(log, "view_resize ");
    CHECK(embed > controller && embed < callback);
    CHECK(resize > embed && resize < frame);
    // A failed CHECK doesn't leave the function, so a missing resize event must not be used as an
    // index.
    if (resize >= 0)
        CHECK_EQ(log[resize], "view_resize " + std::to_string(client.right) + "x" + std::to_string(client.bottom));
    CHECK_EQ(eventsStartingWith(log, "project "),
             std::vector<std::string>{"project assets=data\\app_assets icu=data\\icudtl.dat app=data\\app.so"});
    CHECK_EQ(eventsStartingWith(log, "ERROR"), std::vector<std::string>{});
}

// Registration happens inside create(), so no messages are pumped. The expected log alternates,
// for example "registrar share" and then "publish share share".
void registersThePluginsInOrder()
{
    tl_test_engine_clear_events();
    Project project;
    HostWindow window(project.get());
    CHECK(window.create(L"tillora host test", kOrigin, kSize));

    // Each stand-in plug-in publishes under its own name: a mismatch means it got another's registrar.
    std::vector<std::string> expected;
    for (const char* name : {"geolocation", "bluetooth_printer", "printing", "share", "url_launcher"}) {
        expected.push_back(std::string("registrar ") + name);
        expected.push_back(std::string("publish ") + name + " " + name);
    }
    std::vector<std::string> registration;
    // Keeps the two kinds of line in their logged order, so the comparison also shows that a
    // plug-in publishes before the next one gets its registrar. rfind with position 0 tests for a
    // prefix.
    for (const std::string& event : events())
        if (event.rfind("registrar ", 0) == 0 || event.rfind("publish ", 0) == 0)
            registration.push_back(event);
    CHECK_EQ(registration, expected);
}

void viewFillsTheClientAreaAsTheWindowResizes()
{
    tl_test_engine_clear_events();
    Project project;
    HostWindow window(project.get());
    CHECK(window.create(L"tillora host test", kOrigin, kSize));
    const HWND handle = window.handle();
    const HWND view = viewOf(handle);
    CHECK(view != nullptr);
    // With no sibling below it, the view found by viewOf() is the window's single child.
    CHECK_EQ(GetWindow(view, GW_HWNDNEXT), static_cast<HWND>(nullptr));
    CHECK_EQ(text(rectInParent(view)), clientText(handle));
    // The view has the focus straight after creation, while the window is still hidden.
    CHECK_EQ(GetFocus(), view);

    const SIZE sizes[] = {{800, 600}, {1024, 768}, {420, 300}, {1500, 900}};
    for (const SIZE& size : sizes) {
        // The sizes are outer sizes; SWP_NOMOVE makes the two zeros meaningless. SetWindowPos
        // delivers the size messages before it returns, so the view can be compared without
        // pumping.
        SetWindowPos(handle, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT frame{};
        GetWindowRect(handle, &frame);
        // Confirms that Windows granted the requested size; had it been limited, the view would
        // not have been tested at the intended dimensions.
        CHECK_EQ(frame.right - frame.left, size.cx);
        CHECK_EQ(text(rectInParent(view)), clientText(handle));
    }

    // A move to a monitor of another DPI applies the rectangle Windows suggests.
    RECT suggested{30, 40, 30 + 900, 40 + 700};
    // Both halves of wParam carry the new DPI, 144 being 150 percent of 96. Sending the message by
    // hand needs no second monitor, and the window must end up at "30,40 900x700".
    SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT frame{};
    GetWindowRect(handle, &frame);
    CHECK_EQ(text(frame), text(suggested));
    CHECK_EQ(text(rectInParent(view)), clientText(handle));
}

void activationFocusesTheView()
{
    tl_test_engine_clear_events();
    Project project;
    HostWindow window(project.get());
    CHECK(window.create(L"tillora host test", kOrigin, kSize));
    // The window becomes visible with its first frame, and it has to be visible before it can take
    // part in switching the foreground.
    CHECK(pumpUntil(frameReported));
    const HWND handle = window.handle();
    const HWND view = viewOf(handle);

    // Created on the same thread because GetActiveWindow and GetFocus report the state of the
    // calling thread.
    const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 100, 300, 200,
                                       nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(other);
    CHECK(pumpUntil([&] { return GetActiveWindow() == other; }, 2000));
    // The focus must really have left the view, otherwise the check after reactivation would pass
    // without the window doing anything.
    CHECK(GetFocus() != view);

    SetForegroundWindow(handle);
    CHECK(pumpUntil([&] { return GetActiveWindow() == handle; }, 2000));
    CHECK_EQ(GetFocus(), view);
    DestroyWindow(other);
}

// A message the engine handles must return the engine's own result to the sender. One it only
// looks at must still reach the window's handling, as the font change shows.
void offersTopLevelMessagesToTheEngineFirst()
{
    tl_test_engine_clear_events();
    Project project;
    HostWindow window(project.get());
    CHECK(window.create(L"tillora host test", kOrigin, kSize));
    const HWND handle = window.handle();

    CHECK_EQ(SendMessageW(handle, TL_TEST_ENGINE_CONSUMED_MESSAGE, 0, 0),
             static_cast<LRESULT>(TL_TEST_ENGINE_CONSUMED_RESULT));

    // Drops the events of creation and of the consumed message, so that exactly the two lines of
    // the font change remain, the engine's view of it first.
    tl_test_engine_clear_events();
    SendMessageW(handle, WM_FONTCHANGE, 0, 0);
    CHECK_EQ(events(), (std::vector<std::string>{"top_level_message WM_FONTCHANGE", "fonts_reloaded"}));
}

void destroyingTheWindowReleasesTheEngine()
{
    struct Row {
        bool quitOnClose;
    };
    for (const Row row : {Row{false}, Row{true}}) {
        MSG pending;
        // Removes quit messages left in the thread's queue, which would otherwise be taken for one
        // posted by this run.
        while (PeekMessageW(&pending, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        Project project;
        {
            // The inner scope destroys the window object before the project and lets the last
            // check see the log after the destructor has run.
            HostWindow window(project.get());
            CHECK(window.create(L"tillora host test", kOrigin, kSize));
            window.setQuitOnClose(row.quitOnClose);
            tl_test_engine_clear_events();

            // What the user's close button does: the engine hears the close request
            // (and runs the app's closing work) before it is released.
            SendMessageW(window.handle(), WM_CLOSE, 0, 0);
            // SendMessageW returns after the close was handled, so the handle is already cleared
            // here.
            CHECK_EQ(window.handle(), static_cast<HWND>(nullptr));
            CHECK_EQ(events(), (std::vector<std::string>{"close_request", "controller_destroyed"}));
            MSG quit;
            // A quit message belongs to the thread and not to a window, hence the null window. It
            // must be there exactly when quitOnClose was set, with code 0 for a close by the user.
            const bool quitPosted = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
            CHECK_EQ(quitPosted, row.quitOnClose);
            if (quitPosted)
                CHECK_EQ(quit.wParam, static_cast<WPARAM>(0));
        }
        // Nothing is released twice when the object goes.
        CHECK_EQ(events(), (std::vector<std::string>{"close_request", "controller_destroyed"}));
    }
}

// The app asks to end with a code: the window closes as a user's close would, and the
// quit message that ends the host's loop carries that code.
void theAppsEndRequestClosesTheWindowAndQuitsWithItsCode()
{
    MSG pending;
    while (PeekMessageW(&pending, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    // Makes the test engine ask for the end with code 5. It's set before the project and window
    // exist and removed at the end, so later cases don't inherit it.
    SetEnvironmentVariableW(L"TILLORA_TEST_ENGINE_END", L"5");
    Project project;
    {
        HostWindow window(project.get());
        // Cleared before create(), not after it, because the setting of the exit callback during
        // creation is among the events checked.
        tl_test_engine_clear_events();
        CHECK(window.create(L"tillora host test", kOrigin, kSize));
        window.setQuitOnClose(true);
        // The loop of wWinMain, with a guard that ends it should the window never close.
        const UINT_PTR guard = SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); });
        MSG message{};
        // GetMessageW returns 0 for WM_QUIT and -1 for an error, and both end the loop. The checks
        // below tell them apart, and a quit by the guard shows as code 99 instead of 5.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        KillTimer(nullptr, guard);
        CHECK_EQ(message.message, static_cast<UINT>(WM_QUIT));
        CHECK_EQ(message.wParam, static_cast<WPARAM>(5));
        CHECK_EQ(window.handle(), static_cast<HWND>(nullptr));
        const std::vector<std::string> all = events();
        CHECK(indexOf(all, "exit_request_callback_set") >= 0);
        // The required course is first frame, exit request, close request, release of the
        // controller: the app's request goes through the same closing path as the user's.
        CHECK(indexOf(all, "frame ") < indexOf(all, "exit_request 5"));
        CHECK(indexOf(all, "exit_request 5") < indexOf(all, "close_request"));
        CHECK(indexOf(all, "close_request") < indexOf(all, "controller_destroyed"));
        CHECK_EQ(eventsStartingWith(all, "close_request").size(), 1u);
        CHECK_EQ(eventsStartingWith(all, "ERROR"), std::vector<std::string>{});
    }
    SetEnvironmentVariableW(L"TILLORA_TEST_ENGINE_END", nullptr);
}

// Makes the engine fail at a chosen step through an environment variable. In all three cases
// create() returns false and neither plug-ins nor the first-frame hook are set up.
void failsWithoutEngineOrView()
{
    struct Row {
        const wchar_t* fail;
        // Whether a controller existed when creation failed, and so has to be destroyed: a failed
        // controller leaves nothing to release, while a missing engine or view leaves one.
        bool controllerMade;
    };
    for (const Row row : {Row{L"controller", false}, Row{L"engine", true}, Row{L"view", true}}) {
        tl_test_engine_clear_events();
        SetEnvironmentVariableW(L"TILLORA_TEST_ENGINE_FAIL", row.fail);
        Project project;
        {
            HostWindow window(project.get());
            CHECK(!window.create(L"tillora host test", kOrigin, kSize));
            CHECK(!IsWindowVisible(window.handle()));
            CHECK_EQ(eventsStartingWith(events(), "registrar "), std::vector<std::string>{});
            CHECK_EQ(eventsStartingWith(events(), "next_frame_callback_set"), std::vector<std::string>{});
        }
        // Counted after the window object is gone, so a release by create() or by the destructor
        // both count, but together they must make exactly one.
        CHECK_EQ(eventsStartingWith(events(), "controller_destroyed").size(), row.controllerMade ? 1u : 0u);
        CHECK_EQ(eventsStartingWith(events(), "ERROR"), std::vector<std::string>{});
    }
    SetEnvironmentVariableW(L"TILLORA_TEST_ENGINE_FAIL", nullptr);
}

struct DwmCall {
    HWND window;
    DWORD attribute;
    BOOL value;
    bool operator==(const DwmCall&) const = default;
};
// The setter's signature has no room for a context pointer, so the recorder has to collect its
// calls in a global. The theme test empties it before the steps it measures.
std::vector<DwmCall> g_dwmCalls;

std::ostream& operator<<(std::ostream& out, const DwmCall& call)
{
    return out << "{attribute " << call.attribute << " value " << call.value << "}";
}

HRESULT recordDwmAttribute(HWND window, DWORD attribute, const void* value, DWORD size)
{
    // The value is read only when the size is that of a BOOL. Otherwise -1 is recorded, which
    // equals neither TRUE nor FALSE and makes the comparison fail.
    g_dwmCalls.push_back({window, attribute, size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1});
    return S_OK;
}

// This is the real setting of the current user, so the theme test saves it first and writes it
// back at the end.
constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightTheme[] = L"AppsUseLightTheme";

// Gives no value when the entry is missing or isn't a DWORD, which keeps "not set" apart from a
// stored 0.
std::optional<DWORD> readLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalize, kLightTheme, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// The counterpart of readLightTheme(): no value deletes the entry, so a setting that was absent
// before the test is absent again afterwards.
void writeLightTheme(std::optional<DWORD> value)
{
    if (value)
        RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, kLightTheme, REG_DWORD, &*value, sizeof(DWORD));
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, kLightTheme);
}

// Dark is the inverse of the light setting: 0 expects TRUE and 1 expects FALSE. Without the
// setting, the attribute must not be touched at all, which is checked as an empty list of calls.
void titleBarFollowsTheAppMode()
{
    struct Row {
        std::optional<DWORD> atCreation;
        std::optional<BOOL> darkAtCreation;  // none: the attribute is left alone
        std::optional<DWORD> afterChange;
        std::optional<BOOL> darkAfterChange;
    };
    const Row rows[] = {
        {0, TRUE, 1, FALSE},
        {1, FALSE, 0, TRUE},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, 0, TRUE},
    };
    const std::optional<DWORD> original = readLightTheme();
    // Must be in place before a window is created, because creation already applies the attribute.
    // It's static and serves all windows, so it's taken out again after the loop.
    Win32Window::setDwmAttributeSetter(recordDwmAttribute);
    for (const Row& row : rows) {
        writeLightTheme(row.atCreation);
        g_dwmCalls.clear();
        Win32Window window;
        CHECK(window.create(L"tillora theme test", kOrigin, kSize));
        // The handle is read when the function is called, after create(), so the recorded call
        // must name this very window.
        auto expected = [&](std::optional<BOOL> dark) {
            return dark ? std::vector<DwmCall>{{window.handle(), Win32Window::kDwmUseImmersiveDarkMode, *dark}}
                        : std::vector<DwmCall>{};
        };
        CHECK_EQ(g_dwmCalls, expected(row.darkAtCreation));

        writeLightTheme(row.afterChange);
        // Forgets the call made at creation, so what is compared next is the reaction to the
        // message alone.
        g_dwmCalls.clear();
        SendMessageW(window.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        CHECK_EQ(g_dwmCalls, expected(row.darkAfterChange));
    }
    Win32Window::setDwmAttributeSetter(nullptr);
    writeLightTheme(original);
}

bool classRegistered()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // Classes are registered per module, so the lookup uses the handle of the program itself. The
    // size field must be filled in before the call.
    return GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::kClassName, &windowClass) != 0;
}

// Starts from a process without any Win32Window left, since the class stays registered as long as
// one of them has its window. The two objects are on the heap so that each can be destroyed at a
// chosen moment.
void registersTheWindowClassOncePerProcess()
{
    CHECK(!classRegistered());
    auto first = std::make_unique<Win32Window>();
    auto second = std::make_unique<Win32Window>();
    CHECK(first->create(L"first", kOrigin, kSize));
    CHECK(second->create(L"second", kOrigin, kSize));
    CHECK(classRegistered());
    // The class carries the program's icon resource 101.
    CHECK(GetClassLongPtrW(first->handle(), GCLP_HICON) != 0);
    // LoadIconW returns a shared handle, so loading the same resource again gives the same value
    // and the handles can be compared.
    CHECK_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(first->handle(), GCLP_HICON)),
             LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101)));

    // Creating again replaces the object's window.
    const HWND replaced = first->handle();
    // The old window must be gone and a new one in place, while the class stays registered for
    // both objects.
    CHECK(first->create(L"first again", kOrigin, kSize));
    CHECK(!IsWindow(replaced));
    CHECK(IsWindow(first->handle()));

    // The second window still needs the class; it may be unregistered only when that last window
    // goes.
    first.reset();
    CHECK(classRegistered());
    CHECK(IsWindow(second->handle()));
    const HWND last = second->handle();
    second.reset();
    CHECK(!IsWindow(last));
    CHECK(!classRegistered());
}

void scalesTheFrameByTheMonitorDpi()
{
    struct Row {
        unsigned int dpi;
        Win32Window::Frame expected;
    };
    const Row rows[] = {
        {96, {10, 10, 1280, 720}},
        {144, {15, 15, 1920, 1080}},
        {120, {12, 12, 1600, 900}},
        {168, {17, 17, 2240, 1260}},  // 17.5 truncates
        {0, {10, 10, 1280, 720}},     // unknown DPI counts as 96
    };
    for (const Row& row : rows) {
        const Win32Window::Frame frame = Win32Window::scaledFrame({10, 10}, {1280, 720}, row.dpi);
        // The four fields go into vectors, which CHECK_EQ can compare as a whole.
        CHECK_EQ((std::vector<int>{frame.x, frame.y, frame.width, frame.height}),
                 (std::vector<int>{row.expected.x, row.expected.y, row.expected.width, row.expected.height}));
    }
}

}

// The cases run in one process and share the engine's log, the environment and the window class,
// so a new case has to clear or restore what it uses. The result of the run is the exit code.
int main()
{
    return check::runCases({
        {"the window stays hidden until the app's first frame", staysHiddenUntilTheFirstFrame},
        {"plug-ins are registered in order, each with its own registrar", registersThePluginsInOrder},
        {"the view fills the client area as the window resizes", viewFillsTheClientAreaAsTheWindowResizes},
        {"activating the window focuses the view", activationFocusesTheView},
        {"the engine sees top-level messages first; a font change reloads fonts",
         offersTopLevelMessagesToTheEngineFirst},
        {"closing the window releases the engine and quits when asked", destroyingTheWindowReleasesTheEngine},
        {"the app's end request closes the window and quits with its code",
         theAppsEndRequestClosesTheWindowAndQuitsWithItsCode},
        {"creation fails without a controller, engine or view", failsWithoutEngineOrView},
        {"the title bar follows AppsUseLightTheme", titleBarFollowsTheAppMode},
        {"the window class is registered once per process", registersTheWindowClassOncePerProcess},
        {"the frame scales by the monitor DPI", scalesTheFrameByTheMonitorDpi},
    });
}
