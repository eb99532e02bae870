// tillora.exe as a whole: started as a separate process against the test engine,
// which appends what it was handed to a log file this test reads.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

using testing::eventsStartingWith;
using testing::indexOf;

namespace {

// Runs the built program once per scenario and judges it from outside: by its exit code, by the
// window it shows and by the lines the test engine logs. The tests call runTillora, which prepares
// the environment, starts the process, finds and perhaps closes its window, waits for the end and
// returns a Run to compare. The child inherits this process's environment and the DPI test writes
// a per-user registry value, so these shared settings are put back after use. The log is read
// after the wait for the process, once its events have been written.
struct Run {
    bool started = false;
    // Stays STILL_ACTIVE (259) when the program could not be started, so that case cannot pass for
    // an exit with 0.
    DWORD exitCode = STILL_ACTIVE;
    bool shown = false;  // a visible top-level window of ours appeared
    std::wstring title;
    // In screen coordinates with the borders included, as GetWindowRect gives it; all zero when no
    // window was found.
    RECT frame{};
    std::vector<std::string> events;
};

// Travels through EnumWindows as its LPARAM: the process id goes in, the window comes out, and
// `found` stays null while nothing matches.
struct WindowSearch {
    DWORD processId;
    HWND found;
};

// Matches on process id as well as class, so a window of the same class in another program is
// passed over. A window that exists but is still hidden does not count either; runTillora polls
// again until it is visible.
BOOL CALLBACK findHostWindow(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (processId == search->processId && std::wstring(className) == L"HOST_WIN32_WINDOW" &&
        IsWindowVisible(window)) {
        search->found = window;
        // FALSE ends the enumeration at the first match; TRUE below moves on to the next window.
        return FALSE;
    }
    return TRUE;
}

// Gives an empty string when the file cannot be opened, which the callers see as a log without
// events.
std::string readFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string content(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
    CloseHandle(file);
    // Cuts the string to what was really read, so no padding zeros end up in the last event.
    content.resize(read);
    return content;
}

// Starts tillora.exe with the given arguments. When it is expected to show its
// window, waits for it, notes what it looks like and closes it as a user would.
// `workingFolder` (default: the program's folder) and `pathFront` (a folder put first
// on PATH) set the surroundings it starts in.
// With `endCode`, the window is left alone: the app asks to end with that code after its first frame.
Run runTillora(const std::wstring& arguments, const wchar_t* engineFailure = nullptr,
               const std::wstring& workingFolder = L"", const std::wstring& pathFront = L"",
               const wchar_t* endCode = nullptr)
{
    const std::wstring folder = testing::folderOfProgram();
    const std::wstring program = folder + L"tillora.exe";
    const std::wstring startIn = workingFolder.empty() ? folder : workingFolder;
    // 32767 characters is the longest value an environment variable can have. The call returns the
    // length without the terminator, so the resize leaves exactly the old PATH for the restore
    // below.
    std::wstring oldPath(32767, L'\0');
    oldPath.resize(GetEnvironmentVariableW(L"PATH", oldPath.data(), static_cast<DWORD>(oldPath.size())));
    if (!pathFront.empty())
        SetEnvironmentVariableW(L"PATH", (pathFront + L";" + oldPath).c_str());
    wchar_t tempFolder[MAX_PATH];
    wchar_t logPath[MAX_PATH];
    GetTempPathW(MAX_PATH, tempFolder);
    // With 0 as the unique number, this also creates the file, so the name is reserved and each
    // run has a log of its own.
    GetTempFileNameW(tempFolder, L"tlg", 0, logPath);
    SetEnvironmentVariableW(L"TILLORA_TEST_ENGINE_LOG", logPath);
    // A null value removes the variable, so a run without a failure or an end code does not
    // inherit one from this process.
    SetEnvironmentVariableW(L"TILLORA_TEST_ENGINE_FAIL", engineFailure);
    SetEnvironmentVariableW(L"TILLORA_TEST_ENGINE_END", endCode);

    Run run;
    // The program path is quoted to stay one argument even with spaces in it. CreateProcessW may
    // write into the command line, so it needs this modifiable string.
    std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // The null environment argument makes the child inherit a copy of ours, which is why the
    // variables are set before this call and can be undone right after it.
    run.started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 startIn.c_str(), &startup, &process);
    SetEnvironmentVariableW(L"TILLORA_TEST_ENGINE_LOG", nullptr);
    SetEnvironmentVariableW(L"TILLORA_TEST_ENGINE_FAIL", nullptr);
    SetEnvironmentVariableW(L"TILLORA_TEST_ENGINE_END", nullptr);
    SetEnvironmentVariableW(L"PATH", oldPath.c_str());
    if (!run.started) {
        std::printf("  could not start tillora.exe: error %lu\n", GetLastError());
        DeleteFileW(logPath);
        return run;
    }

    // With a forced engine failure no window is expected, so the search is skipped and the run
    // goes straight to waiting for the exit.
    if (!engineFailure) {
        WindowSearch search{process.dwProcessId, nullptr};
        const ULONGLONG end = GetTickCount64() + 20000;
        // Looks every 20 ms for up to 20 seconds, and gives up early if the process ends, so a
        // crash at startup does not cost the full wait.
        while (!search.found && GetTickCount64() < end &&
               WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            EnumWindows(findHostWindow, reinterpret_cast<LPARAM>(&search));
            if (!search.found)
                Sleep(20);
        }
        if (search.found) {
            run.shown = true;
            wchar_t title[128] = {};
            GetWindowTextW(search.found, title, 128);
            run.title = title;
            GetWindowRect(search.found, &run.frame);
            // Posted rather than sent, so this process does not block while the program handles
            // the close. With an end code nothing is posted: the exit must then come from the app.
            if (!endCode)
                PostMessageW(search.found, WM_CLOSE, 0, 0);
        }
    }
    // A program that hangs is killed after another 20 seconds, so the test run itself cannot hang
    // on it.
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.events = testing::splitLines(readFile(logPath));
    DeleteFileW(logPath);
    return run;
}

// In C++20 char8_t is a type of its own that does not convert to char; the bytes are the same, so
// only the pointer type changes.
std::string utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

void handsTheArgumentsToTheEngineAndExitsOnClose()
{
    struct Row {
        const char* name;
        std::wstring arguments;
        std::vector<std::string> expected;
    };
    // The fourth argument of the second row holds half of a surrogate pair, which has no UTF-8
    // form, and is expected to arrive as an empty string. The fifth is empty from the start. Both
    // must keep their place, so that "last" is still argument 5 of "args 6".
    const Row rows[] = {
        {"no arguments", L"", {}},
        {"mixed arguments",
         L"alpha \"two words\" \"\u00fcn\u00ef \u20b9 \u6f22\u5b57 \U0001F9FE\" a\xD800z \"\" last",
         {"alpha", "two words", utf8(u8"\u00fcn\u00ef \u20b9 \u6f22\u5b57 \U0001F9FE"), "", "", "last"}},
    };
    for (const Row& row : rows) {
        const check::Row label(row.name);
        const Run run = runTillora(row.arguments);
        CHECK(run.started);
        CHECK(run.shown);
        CHECK_EQ(run.exitCode, static_cast<DWORD>(0));
        CHECK_EQ(run.title, std::wstring(L"TALVEX Business"));

        // Rebuilds the log lines the engine should have written: the count first, then one line
        // per argument. Without arguments this is just "args 0".
        std::vector<std::string> expected{"args " + std::to_string(row.expected.size())};
        for (size_t i = 0; i < row.expected.size(); ++i)
            expected.push_back("arg " + std::to_string(i) + "=" + row.expected[i]);
        // The space in each prefix matters: "arg " does not match the "args 6" line, so the count
        // is not collected twice.
        std::vector<std::string> handed = eventsStartingWith(run.events, "args ");
        for (const std::string& event : eventsStartingWith(run.events, "arg "))
            handed.push_back(event);
        CHECK_EQ(handed, expected);

        CHECK_EQ(eventsStartingWith(run.events, "project "),
                 std::vector<std::string>{"project assets=data\\app_assets icu=data\\icudtl.dat app=data\\app.so"});
        CHECK_EQ(eventsStartingWith(run.events, "registrar "),
                 (std::vector<std::string>{"registrar geolocation", "registrar bluetooth_printer",
                                           "registrar printing", "registrar share", "registrar url_launcher"}));
        CHECK_EQ(eventsStartingWith(run.events, "frame "),
                 std::vector<std::string>{"frame visible_before=0 visible_after=1"});
        // Closing the window released the engine before the program ended, and the
        // close request reached the engine before that.
        CHECK(indexOf(run.events, "controller_destroyed") > indexOf(run.events, "frame "));
        // Exactly one close request: a second one for the same WM_CLOSE would fail here, which the
        // order checks alone would not show.
        CHECK_EQ(eventsStartingWith(run.events, "close_request").size(), 1u);
        CHECK(indexOf(run.events, "close_request") > indexOf(run.events, "frame "));
        CHECK(indexOf(run.events, "close_request") < indexOf(run.events, "controller_destroyed"));
        CHECK_EQ(eventsStartingWith(run.events, "ERROR"), std::vector<std::string>{});
    }
}

// The app ends the program itself: nobody closes the window, and the program ends with
// the code the app asked for, after the close request reached the engine.
void endsWithTheCodeTheAppAskedFor()
{
    // 0 is also the code of an ordinary close, so 3 is what shows that the requested number is
    // passed on.
    for (const wchar_t* code : {L"0", L"3"}) {
        const check::Row label(code[0] == L'0' ? "code 0" : "code 3");
        const Run run = runTillora(L"", nullptr, L"", L"", code);
        CHECK(run.started);
        CHECK(run.shown);
        CHECK_EQ(run.exitCode, static_cast<DWORD>(_wtoi(code)));
        const std::string request = "exit_request " + std::to_string(_wtoi(code));
        // Presence is checked apart from order, because a negative index for an absent event would
        // also satisfy the "less than" below.
        CHECK(indexOf(run.events, request) >= 0);
        CHECK(indexOf(run.events, request) < indexOf(run.events, "close_request"));
        CHECK(indexOf(run.events, "close_request") < indexOf(run.events, "controller_destroyed"));
        CHECK_EQ(eventsStartingWith(run.events, "ERROR"), std::vector<std::string>{});
    }
}

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

// No value means that LogPixels could not be read as a DWORD, which differs from any number and
// lets setSystemDpi restore that state by deleting it.
std::optional<DWORD> systemDpi()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void setSystemDpi(std::optional<DWORD> dpi)
{
    if (dpi)
        RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &*dpi, sizeof(DWORD));
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels");
}

void placesTheWindowByTheMonitorDpi()
{
    struct Row {
        DWORD dpi;
        RECT frame;
    };
    // Expected frames are 10, 10, 1280 x 720 scaled by dpi / 96, with fractions dropped. At 144
    // the factor is 1.5: origin 15, size 1920 x 1080. At 168 it is 1.75: 17.5 becomes 17, where
    // rounding would give 18, and the size is 2240 x 1260.
    const Row rows[] = {
        {96, {10, 10, 10 + 1280, 10 + 720}},
        {144, {15, 15, 15 + 1920, 15 + 1080}},
        {120, {12, 12, 12 + 1600, 12 + 900}},
        {168, {17, 17, 17 + 2240, 17 + 1260}},
    };
    // Read before the first row overwrites it. Leaving the loop early would skip the restore and
    // keep the user's setting changed.
    const std::optional<DWORD> original = systemDpi();
    for (const Row& row : rows) {
        const check::Row label(std::to_string(row.dpi) + " DPI");
        setSystemDpi(row.dpi);
        const Run run = runTillora(L"");
        CHECK(run.shown);
        CHECK_EQ(run.exitCode, static_cast<DWORD>(0));
        // Asked of Windows itself: the engine cannot know the screen before it has started.
        CHECK_EQ(eventsStartingWith(run.events, "ERROR"), std::vector<std::string>{});
        CHECK_EQ((std::vector<LONG>{run.frame.left, run.frame.top, run.frame.right, run.frame.bottom}),
                 (std::vector<LONG>{row.frame.left, row.frame.top, row.frame.right, row.frame.bottom}));
    }
    setSystemDpi(original);
}

void endsWithExitCodeOneWhenTheEngineFails()
{
    struct Row {
        const wchar_t* failure;
        const char* name;
        // Whether the failure comes after the controller exists; if so, it must still be destroyed
        // once on the way out.
        bool controllerMade;
    };
    const Row rows[] = {
        {L"controller", "no view controller", false},
        {L"engine", "no engine", true},
        {L"view", "no view", true},
    };
    for (const Row& row : rows) {
        const check::Row label(row.name);
        const Run run = runTillora(L"alpha", row.failure);
        CHECK(run.started);
        CHECK_EQ(run.exitCode, static_cast<DWORD>(1));
        // A failed start must stop before the callback that belongs to the first frame is
        // registered.
        CHECK_EQ(eventsStartingWith(run.events, "next_frame_callback_set"), std::vector<std::string>{});
        CHECK_EQ(eventsStartingWith(run.events, "controller_destroyed").size(), row.controllerMade ? 1u : 0u);
        CHECK_EQ(eventsStartingWith(run.events, "ERROR"), std::vector<std::string>{});
    }
}

// A fresh, empty temporary folder.
std::wstring makeFolder(const wchar_t* prefix)
{
    wchar_t temp[MAX_PATH];
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    GetTempFileNameW(temp, prefix, 0, path);
    // GetTempFileNameW has created a file under this name, and a folder cannot be created until it
    // is gone.
    DeleteFileW(path);
    CreateDirectoryW(path, nullptr);
    return path;
}

// A DLL that the engine asks for by bare name, planted in the current folder or
// on PATH, is never loaded: the program restricts the DLL search before any load.
void neverLoadsALibraryPlantedInTheCurrentFolderOrOnPath()
{
    const std::wstring planted = testing::folderOfProgram() + L"..\\planted\\opengl32sw.dll";
    // Without the plant, the "not found" expected further down would prove nothing.
    CHECK(GetFileAttributesW(planted.c_str()) != INVALID_FILE_ATTRIBUTES);
    struct Row {
        const char* name;
        bool onPath;
    };
    for (const Row row : {Row{"current folder", false}, Row{"folder on PATH", true}}) {
        const check::Row label(row.name);
        const std::wstring folder = makeFolder(L"tlp");
        const std::wstring copy = folder + L"\\opengl32sw.dll";
        CHECK(CopyFileW(planted.c_str(), copy.c_str(), FALSE));

        // The control: without the restriction the plant is found by name from there.
        wchar_t before[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, before);
        std::wstring path(32767, L'\0');
        path.resize(GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
        if (row.onPath)
            SetEnvironmentVariableW(L"PATH", (folder + L";" + path).c_str());
        else
            SetCurrentDirectoryW(folder.c_str());
        HMODULE found = LoadLibraryW(L"opengl32sw.dll");
        CHECK(found != nullptr);
        // Unloading matters twice: a module still loaded would be returned by name in the next row
        // without any search, and its file could not be deleted.
        if (found)
            FreeLibrary(found);
        // Undone before the run, since runTillora sets up the child's folder and PATH itself. A
        // folder that is still current could not be removed either.
        SetCurrentDirectoryW(before);
        SetEnvironmentVariableW(L"PATH", path.c_str());

        const Run run = row.onPath ? runTillora(L"", nullptr, L"", folder) : runTillora(L"", nullptr, folder);
        CHECK(run.shown);
        CHECK_EQ(run.exitCode, static_cast<DWORD>(0));
        CHECK_EQ(eventsStartingWith(run.events, "library "),
                 std::vector<std::string>{"library opengl32sw.dll not found"});
        CHECK_EQ(eventsStartingWith(run.events, "ERROR"), std::vector<std::string>{});
        // The copy goes first, because RemoveDirectoryW removes only empty folders.
        DeleteFileW(copy.c_str());
        RemoveDirectoryW(folder.c_str());
    }
}

}

int main()
{
    return check::runCases({
        {"arguments reach the engine as UTF-8 in order; closing exits with 0",
         handsTheArgumentsToTheEngineAndExitsOnClose},
        {"the app's end request ends the program with its code", endsWithTheCodeTheAppAskedFor},
        {"the window's origin and size follow the monitor DPI", placesTheWindowByTheMonitorDpi},
        {"a failing engine or view ends the program with exit code 1", endsWithExitCodeOneWhenTheEngineFails},
        {"a DLL planted in the current folder or on PATH is never loaded",
         neverLoadsALibraryPlantedInTheCurrentFolderOrOnPath},
    });
}
