// Test-only additions of the test engine: what it recorded, and how to steer it.
//
// The engine reads these environment variables (through the Win32 environment,
// so a test can set them in-process or hand them to a child process):
//   TILLORA_TEST_ENGINE_LOG       file that every recorded event is appended to
//   TILLORA_TEST_ENGINE_FAIL      "controller", "engine" or "view": that part is not made
//   TILLORA_TEST_ENGINE_END       an exit code: after the first frame the app asks to end with it
//
// The first frame is reported 150 ms after the host sets its next-frame callback.
// The window's close request offered to the engine is recorded as "close_request".
#ifndef TILLORA_TESTS_WIN32_TEST_ENGINE_H
#define TILLORA_TESTS_WIN32_TEST_ENGINE_H

#include "tillora_engine.h"

// A top-level message the engine handles itself, answering TL_TEST_ENGINE_CONSUMED_RESULT.
#define TL_TEST_ENGINE_CONSUMED_MESSAGE 0x8051u
#define TL_TEST_ENGINE_CONSUMED_RESULT 0x5151

#ifdef __cplusplus
extern "C" {
#endif

// Every event recorded since the last clear, one per line.
TL_ENGINE_API const char* tl_test_engine_events(void);
TL_ENGINE_API void tl_test_engine_clear_events(void);

#ifdef __cplusplus
}
#endif

#endif
