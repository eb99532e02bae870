// The console and text utilities of the Windows program.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_engine.h"
#include "test_support.h"
#include "utils.h"

namespace {

// The program has two roles, picked in main: without arguments it runs the test cases, and with
// --attach-console it is the child that the console case starts from its own executable. The child
// reports its result only through its exit code, which the parent waits for and checks. utf8 turns
// u8 literals, which are char8_t text in C++20, into plain strings that can be compared with the
// converter's output.
std::string utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

void convertsUtf16ToUtf8()
{
    struct Row {
        const char* name;
        const wchar_t* input;
        std::string expected;
    };
    const Row rows[] = {
        {"none", nullptr, ""},
        {"empty", L"", ""},
        {"ASCII", L"tillora --flag", "tillora --flag"},
        {"Latin accents", L"\u00fcn\u00ef\u00e7\u00f8d\u00e9", utf8(u8"\u00fcn\u00ef\u00e7\u00f8d\u00e9")},
        {"rupee and Devanagari", L"\u20b9 \u0928\u092e\u0938\u094d\u0924\u0947",
         utf8(u8"\u20b9 \u0928\u092e\u0938\u094d\u0924\u0947")},
        {"surrogate pair", L"bill \U0001F9FE", utf8(u8"bill \U0001F9FE")},
        {"unpaired high surrogate", L"a\xD800z", ""},
        {"unpaired low surrogate", L"a\xDC00z", ""},
        {"high surrogate at the end", L"end\xD83D", ""},
        {"swapped surrogates", L"\xDE00\xD83D", ""},
    };
    for (const Row& row : rows) {
        const check::Row label(row.name);
        CHECK_EQ(runner::utf8FromWide(row.input), row.expected);
    }

    // At most 32,767 units are read, however long the text.
    const std::wstring longText(40000, L'x');
    CHECK_EQ(runner::utf8FromWide(longText.c_str()), std::string(32767, 'x'));
}

// Run in a child process without a console: attaches one and writes through it.
int attachConsoleInChild()
{
    // This is only a note: the result below does not depend on it.
    if (GetConsoleWindow() != nullptr || GetStdHandle(STD_OUTPUT_HANDLE) != nullptr)
        std::fprintf(stderr, "note: child already had a console\n");
    runner::attachConsole();
    bool ok = GetConsoleWindow() != nullptr;
    // The flush matters because fprintf may only fill a buffer, so a bad handle can stay hidden
    // until the bytes are written out.
    ok = ok && std::fprintf(stdout, "written to the new console\n") > 0 && std::fflush(stdout) == 0;
    ok = ok && std::fprintf(stderr, "written to the new console\n") > 0 && std::fflush(stderr) == 0;
    // The whole log must equal this one event, so a second resync or any other recorded engine
    // call fails too.
    ok = ok && std::string(tl_test_engine_events()) == "output_streams_resynced\n";
    return ok ? 0 : 3;
}

void attachConsoleOpensAConsoleAndResyncsTheEngine()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The quotes keep a path with spaces as one argument. CreateProcessW may write to the command
    // line, so it gets a modifiable buffer.
    std::wstring commandLine = L"\"" + std::wstring(path) + L"\" --attach-console";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    CHECK(CreateProcessW(path, commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                         &startup, &process));
    // CHECK carries on after a failure, so this return keeps the null handle out of the calls
    // below.
    if (!process.hProcess)
        return;
    CHECK_EQ(WaitForSingleObject(process.hProcess, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    // Starts as a failure, so the check cannot pass if the exit code is not read.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CHECK_EQ(exitCode, static_cast<DWORD>(0));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}

int main(int argc, char** argv)
{
    // This comes before runCases, otherwise the child would run the cases and start a child of its
    // own.
    if (argc > 1 && std::string(argv[1]) == "--attach-console")
        return attachConsoleInChild();
    return check::runCases({
        {"UTF-16 converts to UTF-8; invalid UTF-16 gives the empty text", convertsUtf16ToUtf8},
        {"attachConsole opens a console and resyncs the engine's streams",
         attachConsoleOpensAConsoleAndResyncsTheEngine},
    });
}
