// Registration routines of the native plug-in libraries. Each takes the
// registrar the engine made for it and publishes the plug-in's service there.
#ifndef TILLORA_HOST_WIN32_PLUGINS_H
#define TILLORA_HOST_WIN32_PLUGINS_H

#include "tillora_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

void tl_geolocation_plugin_register(TlPluginRegistrar* registrar);
void tl_bluetooth_printer_plugin_register(TlPluginRegistrar* registrar);
void tl_printing_plugin_register(TlPluginRegistrar* registrar);
void tl_share_plugin_register(TlPluginRegistrar* registrar);
void tl_url_launcher_plugin_register(TlPluginRegistrar* registrar);

#ifdef __cplusplus
}
#endif

#endif
