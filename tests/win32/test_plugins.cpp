// Stand-ins for the native plug-ins: each publishes one service named after the
// plug-in it stands for, so a test can tell whether it got its own registrar.
#include "plugins.h"

namespace {
int g_service = 0;
}

extern "C" {

void tl_geolocation_plugin_register(TlPluginRegistrar* registrar)
{
    tl_registrar_publish(registrar, "geolocation", &g_service);
}

void tl_bluetooth_printer_plugin_register(TlPluginRegistrar* registrar)
{
    tl_registrar_publish(registrar, "bluetooth_printer", &g_service);
}

void tl_printing_plugin_register(TlPluginRegistrar* registrar)
{
    tl_registrar_publish(registrar, "printing", &g_service);
}

void tl_share_plugin_register(TlPluginRegistrar* registrar)
{
    tl_registrar_publish(registrar, "share", &g_service);
}

void tl_url_launcher_plugin_register(TlPluginRegistrar* registrar)
{
    tl_registrar_publish(registrar, "url_launcher", &g_service);
}

}
