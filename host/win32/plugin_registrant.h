#ifndef TILLORA_HOST_WIN32_PLUGIN_REGISTRANT_H
#define TILLORA_HOST_WIN32_PLUGIN_REGISTRANT_H

#include "tillora_engine.h"

namespace runner {

// Registers the native plug-ins with the engine: geolocation, Bluetooth
// thermal printer, printing, share sheet, URL launcher, in that order.
void registerPlugins(TlEngine* engine);

}

#endif
