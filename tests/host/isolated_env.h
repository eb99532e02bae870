#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment of a program under test: its own home, so that its store, keychain and
// caches start empty, shown on the X server of the test.
inline QProcessEnvironment isolatedEnv(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  return env;
}
