// Registration routines of the native plug-ins, in the order hosts register them.
#ifndef TILLORA_PLUGIN_REGISTRATION_H
#define TILLORA_PLUGIN_REGISTRATION_H

#include "tillora_engine.h"

#if defined(_WIN32)
// Exports the routine from the plug-in's DLL.
#  define TL_PLUGIN_API __declspec(dllexport)
#else
// Keeps the routine visible even in a library built with hidden symbols.
#  define TL_PLUGIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// C linkage keeps these names unmangled. The Windows host declares the same routines in its own
// plugins.h, so the two lists must agree.
TL_PLUGIN_API void tl_geolocation_plugin_register(TlPluginRegistrar* registrar);
TL_PLUGIN_API void tl_bluetooth_printer_plugin_register(TlPluginRegistrar* registrar);
TL_PLUGIN_API void tl_printing_plugin_register(TlPluginRegistrar* registrar);
TL_PLUGIN_API void tl_share_plugin_register(TlPluginRegistrar* registrar);
TL_PLUGIN_API void tl_url_launcher_plugin_register(TlPluginRegistrar* registrar);

#ifdef __cplusplus
}
#endif

#endif
