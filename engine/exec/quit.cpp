// Quitting: the default stack's card may refuse, then every running handler unwinds.
#include "engine/exec/quit.h"

#include "engine/exec/engine_settings.h"
#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "engine/script/debug_state.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "foundation/name.h"

extern "C" {

bool QVEngineQuit(QVObject* card, bool record_code, int32_t exit_code) {
    if (card != nullptr) {
        uint32_t status = gQVPlatformClients.display->Send(card, gQVNameShutDownRequest, nullptr);
        if (status != kQVExecStatusPass && status != kQVExecStatusNotHandled) return false;
        (void)gQVPlatformClients.display->Send(card, gQVNameShutDown, nullptr);
    }
    if (record_code) gQVExitCode = exit_code;
    gQVQuitting = 1;
    gQVExitAll = true;
    if (gQVDebugObject != nullptr) gQVDebugObject->Release();
    gQVDebugObject = nullptr;
    gQVDebugAbort = true;
    gQVDebugContinue = true;
    return true;
}

void QVExecQuit(QVExecContext& context, int32_t exit_code) {
    // A card that refuses to quit is an answer, not an error: the script goes on.
    (void)QVEngineQuit(gQVPlatformClients.display->GetCurrentCard(), true, exit_code);
    context.SetStatus(kQVExecStatusNormal);
}

}  // extern "C"
