#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host_window.h"
#include "tillora_engine.h"
#include "utils.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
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

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    return EXIT_SUCCESS;
}
