#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host_window.h"
#include "tillora_engine.h"
#include "utils.h"

namespace {

// DLLs loaded at run time (the engine's own, Qt's plug-ins) come only from the
// program's folder and the system folders, never from the current folder or PATH,
// where anyone could plant one under an expected name.
void restrictLibrarySearch()
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    std::wstring folder(path, length);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    AddDllDirectory(folder.c_str());
}

}

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    restrictLibrarySearch();  // before anything loads a library

    // Started from a terminal, write there; under a debugger without one, open a console.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        runner::attachConsole();

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // Relative to the program's folder; the engine resolves them.
    TlProject* project = tl_project_create("data\\app_assets", "data\\icudtl.dat", "data\\app.so");
    const std::vector<std::string> args = runner::commandLineArgs();
    std::vector<const char*> argv;
    argv.reserve(args.size());
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    tl_project_set_entrypoint_args(project, static_cast<int>(argv.size()), argv.data());

    HostWindow window(project);
    tl_project_destroy(project);

    if (!window.create(L"TALVEX Business", {10, 10}, {1280, 720}))
        return EXIT_FAILURE;
    window.setQuitOnClose(true);

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    // The quit message carries the exit code: 0, or the one the app asked for.
    return message.message == WM_QUIT ? static_cast<int>(message.wParam) : EXIT_FAILURE;
}
