// The stand-in host, answering as if no layer were above the script core.
#include "engine/script/script_host.h"

#include "engine/script/absent_host.h"
#include "engine/script/handler.h"

namespace {

QVAbsentScriptHost sAbsentHost;
constexpr uint32_t kNothingPending = 0;

}  // namespace

QVScriptLinks gQVScriptLinks = {&sAbsentHost, &kNothingPending, false, nullptr, nullptr};

void QVScriptHostInstall(QVScriptHost* host, const uint32_t* pending_actions) {
    // Another host answers the lookups of direct calls.
    ++gQVScriptGeneration;
    gQVScriptLinks = {host, pending_actions, false, gQVScriptLinks.printing, gQVScriptLinks.media};
}

QVScriptHost* QVScriptHostSwap(QVScriptHost* host) {
    ++gQVScriptGeneration;
    QVScriptHost* old = gQVScriptLinks.host;
    gQVScriptLinks.host = host;
    return old;
}

void QVScriptHostReset() {
    ++gQVScriptGeneration;
    gQVScriptLinks = {&sAbsentHost, &kNothingPending, false, nullptr, nullptr};
}

void QVScriptHostDeclareAbsent() {
    ++gQVScriptGeneration;
    gQVScriptLinks = {&sAbsentHost, &kNothingPending, true, nullptr};
}
