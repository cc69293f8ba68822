// The execution layer's entries in the tables of upward calls.
#include "engine/exec/register_calls.h"

#include "engine/exec/engine_settings.h"
#include "engine/exec/folders.h"
#include "engine/exec/global_properties.h"
#include "engine/exec/messages.h"
#include "engine/exec/security.h"
#include "engine/platform/sockets.h"
#include "engine/script/layer_calls.h"

namespace {

double SocketTimeout() {
    return gQVSocketTimeout;
}

bool CopyDefaultInterface(QVStringRef& r_text) {
    if (gQVDefaultNetworkInterface.IsEmpty()) {
        r_text = nullptr;
        return true;
    }
    return gQVDefaultNetworkInterface.Copy(r_text);
}

bool AllowDatagramBroadcasts() {
    return gQVAllowDatagramBroadcasts;
}

}  // namespace

extern "C" void QVExecRegisterCalls(void) {
    gQVSocketSettingsCalls = {SocketTimeout, CopyDefaultInterface, AllowDatagramBroadcasts,
                              QVExecCopySslCertificates};
}
