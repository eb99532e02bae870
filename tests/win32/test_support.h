// A small test harness for the Windows tests: named cases, checks that report
// and carry on, and helpers for the test engine's event log and message pumping.
#ifndef TILLORA_TESTS_WIN32_TEST_SUPPORT_H
#define TILLORA_TESTS_WIN32_TEST_SUPPORT_H

#include <windows.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace check {

// Failed checks print at once and raise a shared count, and runCases compares that count before
// and after each case to tell ok from FAILED. The current case and row names are shared too, so
// fail can label a message without being passed them. Nothing here is locked, so checks belong on
// one thread. The testing helpers split the event log into lines, search them by prefix, and keep
// window messages moving while a test waits.
inline int g_failures = 0;
inline const char* g_case = "";
inline std::string g_row;  // the table row being checked, if any

// Bytes outside printable ASCII, and quotes, become hex escapes, so é in UTF-8 shows as \xc3\xa9.
// Reading them as unsigned char keeps bytes from 0x80 up from turning negative.
inline std::string show(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '"') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out + "\"";
}
// Null prints the same as empty text.
inline std::string show(const char* text) { return show(std::string(text ? text : "")); }
inline std::string show(const std::wstring& text)
{
    std::string out = "L\"";
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7f && c != '"') {
            out += static_cast<char>(c);
        } else {
            char escaped[10];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        }
    }
    return out + "\"";
}
// Fallback for types without their own overload; they need a stream operator.
template <typename T>
std::string show(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}
// More specialized than the template above, so vectors come here; the numbers 1 and 2 show as [1,
// 2].
template <typename T>
std::string show(const std::vector<T>& items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + show(items[i]);
    return out + "]";
}

inline void fail(const char* file, int line, const std::string& what)
{
    std::printf("  FAIL [%s%s%s] %s:%d: %s\n", g_case, g_row.empty() ? "" : " / ", g_row.c_str(), file, line,
                what.c_str());
    // Flushed so the message is not lost if the test crashes next.
    std::fflush(stdout);
    ++g_failures;
}

// Names the table row that the checks in its scope belong to.
struct Row {
    explicit Row(std::string name) { g_row = std::move(name); }
    // Clears the name rather than restoring an earlier one, so rows must not be nested.
    ~Row() { g_row.clear(); }
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
};

struct Case {
    const char* name;
    void (*run)();
};

// Runs every case and returns the process exit code: 0 when all passed.
inline int runCases(std::initializer_list<Case> cases)
{
    for (const Case& test : cases) {
        g_case = test.name;
        const int before = g_failures;
        test.run();
        std::printf("%s %s\n", g_failures == before ? "ok    " : "FAILED", test.name);
        std::fflush(stdout);
    }
    return g_failures == 0 ? 0 : 1;
}

}

// The do/while form makes the macro a single statement, so it fits an if/else without braces.
#define CHECK(condition)                                                 \
    do {                                                                 \
        if (!(condition))                                                \
            ::check::fail(__FILE__, __LINE__, "CHECK(" #condition ")"); \
    } while (0)

// Each argument is evaluated once and kept by reference, so calls with side effects are fine. The
// comparison is the types' own ==, which for two char pointers compares addresses, not text.
#define CHECK_EQ(actual, expected)                                                                          \
    do {                                                                                                    \
        const auto& actual_ = (actual);                                                                     \
        const auto& expected_ = (expected);                                                                 \
        if (!(actual_ == expected_))                                                                        \
            ::check::fail(__FILE__, __LINE__,                                                              \
                          std::string(#actual " == " #expected ": got ") + ::check::show(actual_) +        \
                              ", expected " + ::check::show(expected_));                                   \
    } while (0)

namespace testing {

// A final newline adds no empty entry: "a\nb\n" gives two lines.
inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The events that start with prefix, in order.
inline std::vector<std::string> eventsStartingWith(const std::vector<std::string>& events, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& event : events)
        if (event.rfind(prefix, 0) == 0)
            found.push_back(event);
    return found;
}

// Gives the position of the first match, or -1. As -1 sorts before every real position, an order
// check must also make sure the event was found.
inline int indexOf(const std::vector<std::string>& events, const std::string& prefix)
{
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].rfind(prefix, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

// Dispatches this thread's messages until done() holds or the time runs out.
inline bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        // Returning here also keeps the unsigned end - now below from wrapping round.
        if (now >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        // Empties the queue before waiting again, because the wait wakes for new input and not for
        // messages already seen but left behind.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

inline std::wstring folderOfProgram()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Keeps the trailing separator: C:\t\a.exe gives C:\t\. With no separator, npos + 1 wraps to 0
    // and the result is empty.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

}

#endif
