#pragma once

#include <QString>

namespace test_support {

// Registers the app's QML module and the QCoro types once per test process.
void registerQml();
// Source and build folders, from the environment CTest gives every test.
QString sourceDir();
QString buildDir();
// Fails the running test on any QML warning (except a harmless font notice).
void failOnQmlWarnings();

}  // namespace test_support
