// The record of the engine's clients, which starts with the base clients.
#include "engine/platform/platform_clients.h"

#include "engine/platform/native_layer.h"
#include "engine/platform/sockets.h"

namespace {

constinit QVNativeLayerClient sBaseNativeLayer;
constinit QVSocketSettingsClient sBaseSocketSettings;

}  // namespace

constinit QVPlatformClients gQVPlatformClients = {
    .native_layer = &sBaseNativeLayer,
    .socket_settings = &sBaseSocketSettings,
};
