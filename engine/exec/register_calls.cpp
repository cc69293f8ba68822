// The execution layer's entries in the tables of upward calls.
#include "engine/exec/register_calls.h"

#include "engine/exec/engine_settings.h"
#include "engine/exec/folders.h"
#include "engine/exec/global_properties.h"
#include "engine/exec/messages.h"
#include "engine/exec/security.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/sockets.h"
#include "engine/script/layer_calls.h"

namespace {

// The socket settings are global properties.
class SocketSettings final : public QVSocketSettingsClient {
public:
    double GetTimeout() override { return gQVSocketTimeout; }
    bool CopyDefaultInterface(QVStringRef& r_text) override {
        // An unset interface gives null and true, so a caller can tell it from a failed copy,
        // which gives false.
        if (gQVDefaultNetworkInterface.IsEmpty()) {
            r_text = nullptr;
            return true;
        }
        return gQVDefaultNetworkInterface.Copy(r_text);
    }
    bool GetAllowBroadcasts() override { return gQVAllowDatagramBroadcasts; }
    bool CopySslCertificates(QVStringRef& r_text) override {
        return QVExecCopySslCertificates(r_text);
    }
};

// Initialised at compile time, so its address can be registered however early the call below runs.
constinit SocketSettings sSocketSettings;

}  // namespace

extern "C" void QVExecRegisterCalls(void) {
    // The table holds a pointer to the object, not the values: the getters read the globals at
    // each call, so a changed setting is seen without registering again.
    gQVPlatformClients.socket_settings = &sSocketSettings;
}
