#pragma once

#include <functional>

class AppLifecycle;
class Clock;
class CredentialStore;
class Preferences;
class SecureRandom;

// The narrow platform seams the app reaches the device through. The app's
// entry point fills it with the real implementations; tests with fakes.
struct Platform {
  Preferences* prefs = nullptr;
  CredentialStore* credentials = nullptr;
  SecureRandom* random = nullptr;
  Clock* clock = nullptr;
  AppLifecycle* lifecycle = nullptr;
  // A service published by a native plug-in, by name; null when absent.
  std::function<void*(const char*)> service;
};
