// The record of the engine's clients, starting with the base clients, and the base answers.
#include "engine/platform/platform_clients.h"

#include "engine/platform/sockets.h"

double QVSocketSettingsClient::GetTimeout() {
    QVPlatformClientMissing();
    return 10;
}

bool QVSocketSettingsClient::CopyDefaultInterface(QVStringRef& r_text) {
    QVPlatformClientMissing();
    r_text = nullptr;
    return true;
}

bool QVSocketSettingsClient::GetAllowBroadcasts() {
    QVPlatformClientMissing();
    return false;
}

bool QVSocketSettingsClient::CopySslCertificates(QVStringRef& r_text) {
    QVPlatformClientMissing();
    r_text = nullptr;
    return true;
}

namespace {

constinit QVSocketSettingsClient sBaseSocketSettings;

}  // namespace

constinit QVPlatformClients gQVPlatformClients = {
    .socket_settings = &sBaseSocketSettings,
};
