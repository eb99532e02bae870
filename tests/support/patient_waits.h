#pragma once

// Every test waits for what it expects with a limit long enough for a slow, busy
// machine (a sanitizer build on two loaded cores): QtTest's own limit of five seconds
// is raised for the QTRY_ waits. A wait that succeeds returns as soon as it does, so
// only a failing test takes longer. Included first into every test's sources.
#include <QtTest/qtestcase.h>

#define TILLORA_PATIENCE_MS 30000

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TILLORA_PATIENCE_MS)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TILLORA_PATIENCE_MS)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TILLORA_PATIENCE_MS)
