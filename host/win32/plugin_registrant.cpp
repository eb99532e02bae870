#include "plugin_registrant.h"

#include "plugins.h"

namespace runner {

namespace {

struct Plugin {
    const char* name;
    void (*registerWith)(TlPluginRegistrar*);
};

// The app looks each service up by the registrar name it was published under.
constexpr Plugin kPlugins[] = {
    {"geolocation", tl_geolocation_plugin_register},
    {"bluetooth_printer", tl_bluetooth_printer_plugin_register},
    {"printing", tl_printing_plugin_register},
    {"share", tl_share_plugin_register},
    {"url_launcher", tl_url_launcher_plugin_register},
};

}

void registerPlugins(TlEngine* engine)
{
    for (const Plugin& plugin : kPlugins)
        plugin.registerWith(tl_engine_get_plugin_registrar(engine, plugin.name));
}

}
