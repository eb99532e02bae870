// A library planted where a program must never look for its DLLs (the current
// folder, a folder on PATH), under the name the engine loads by bare name.
#include <windows.h>

extern "C" __declspec(dllexport) int tl_planted_library(void)
{
    return 1;
}
