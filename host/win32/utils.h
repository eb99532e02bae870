#ifndef TILLORA_HOST_WIN32_UTILS_H
#define TILLORA_HOST_WIN32_UTILS_H

#include <string>
#include <vector>

namespace runner {

// Opens a new console and points the standard output and error streams at it.
void attachConsole();

// The process's command-line arguments after the program name, as UTF-8.
std::vector<std::string> commandLineArgs();

// UTF-16 to UTF-8. Null, empty or invalid UTF-16 (an unpaired surrogate) gives "".
std::string utf8FromWide(const wchar_t* text);

}

#endif
