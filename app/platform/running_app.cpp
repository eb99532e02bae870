/*
 * Keeps two unowned pointers that install() and remove() set and clear together; service() also
 * yields null when the platform has no lookup function set.
 */
#include "platform/running_app.h"

#include "platform/platform.h"

namespace running_app {

namespace {
const Platform* g_platform = nullptr;
Api* g_api = nullptr;
}  // namespace

const Platform* platform() { return g_platform; }

Api* api() { return g_api; }

void* service(const char* name) {
  return g_platform && g_platform->service ? g_platform->service(name) : nullptr;
}

void install(const Platform* platform, Api* api) {
  g_platform = platform;
  g_api = api;
}

void remove(const Platform* platform) {
  if (g_platform != platform)
    return;
  g_platform = nullptr;
  g_api = nullptr;
}

}  // namespace running_app
