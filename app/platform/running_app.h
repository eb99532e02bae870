#pragma once

class Api;
struct Platform;

// What the layers below the application root reach while the app runs: its
// platform seams and its backend client. The root installs them when it is made
// and removes them when it goes, so data, platform, utility and API code never
// know the root itself. Without a running app (most tests) everything is null.
namespace running_app {

const Platform* platform();
Api* api();
// A service published by a native plug-in, by name; null when absent or without an app.
void* service(const char* name);

// The root's own; a newer install replaces an older one, and removing one that was
// replaced leaves the newer in place.
void install(const Platform* platform, Api* api);
void remove(const Platform* platform);

}  // namespace running_app
