// The engine as the platform sees it: one client object for each kind of report the platform
// makes or question it asks upward, held in one record that the layers above fill as they
// register. Each client's base class answers as a platform without an engine does; those answers
// stop the debug and sanitizer builds unless the program declared the engine absent (the
// platform's own tests and tools), so a layer that forgot to install its client is caught.
#pragma once

#include "foundation/assert.h"

class QVNativeLayerClient;
class QVSocketSettingsClient;

struct QVPlatformClients {
    QVNativeLayerClient* native_layer;
    QVSocketSettingsClient* socket_settings;
    // Set by programs that run the platform without the layers above it.
    bool engine_absent = false;
};

extern QVPlatformClients gQVPlatformClients;

// Called by every base answer: reaching one with the engine present is a missing client.
inline void QVPlatformClientMissing() {
    QV_ASSERT(gQVPlatformClients.engine_absent);
}

// Installs a client for the length of a scope, then puts back the one before it.
template <typename Client>
class QVPlatformClientScope {
public:
    QVPlatformClientScope(Client*& slot, Client* client) : slot_(slot), saved_(slot) {
        slot_ = client;
    }
    ~QVPlatformClientScope() { slot_ = saved_; }
    QVPlatformClientScope(const QVPlatformClientScope&) = delete;
    QVPlatformClientScope& operator=(const QVPlatformClientScope&) = delete;

private:
    Client*& slot_;
    Client* saved_;
};
