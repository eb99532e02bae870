/*
 * Helpers for the Windows entry point: they open a console on request and turn the command line
 * into the UTF-8 strings that become the app's arguments.
 */
#include "utils.h"

#include <windows.h>
#include <shellapi.h>

#include <io.h>
#include <cstdio>
#include <iostream>

#include "tillora_engine.h"

namespace runner {

void attachConsole()
{
    if (!AllocConsole())
        return;
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    tl_resync_output_streams();
}

std::vector<std::string> commandLineArgs()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return {};
    std::vector<std::string> args;
    // Starts past the program name. An argument that cannot be converted still keeps its place, as
    // an empty string.
    for (int i = 1; i < argc; ++i)
        args.push_back(utf8FromWide(argv[i]));
    LocalFree(argv);
    return args;
}

std::string utf8FromWide(const wchar_t* text)
{
    if (!text)
        return {};
    // Longest text a Windows command line can hold.
    constexpr size_t kMaxUnits = 32767;
    // The terminator is not counted, so the result holds text bytes only: the single unit U+20AC
    // gives a size of 3. Text past the bound is cut.
    const int length = static_cast<int>(wcsnlen(text, kMaxUnits));
    if (length == 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string utf8(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, utf8.data(), size, nullptr, nullptr) != size)
        return {};
    return utf8;
}

}
