// The record of the engine's clients, which starts with the base clients.
#include "engine/platform/platform_clients.h"

#include "engine/platform/display.h"
#include "engine/platform/native_layer.h"
#include "engine/platform/notify.h"
#include "engine/platform/platform_player.h"
#include "engine/platform/print_spooler.h"
#include "engine/platform/sockets.h"
#include "engine/platform/system.h"
#include "engine/platform/window_input.h"

// Supplies the fallback answers used until a layer installs its own client, and the global record
// that points at them. Because the slots start on these static objects rather than null, platform
// code can call through the record without a check. The answers here first assert that the engine
// was declared absent, then return a neutral result.
void QVEngineClient::SetResult(const char*) {
    QVPlatformClientMissing();
}

bool QVEngineClient::ShellWait(double) {
    QVPlatformClientMissing();
    // The pause is the same whatever wait was asked for, and keeps a caller that repeats the call
    // from spinning.
    QVSystemSleep(0.01);
    QVNotifyDispatch(false);
    return false;
}

void QVEngineClient::FontFilesChanged() {
    QVPlatformClientMissing();
}

QVPrinter* QVPrinterClient::CreateNeutralPrinter() {
    QVPlatformClientMissing();
    return nullptr;
}

QVPrinter* QVPrinterClient::CreateSpoolerPrinter(QVPrintSpooler* spooler) {
    QVPlatformClientMissing();
    // Ownership came with the call, so the caller must not use the spooler afterwards.
    delete spooler;
    return nullptr;
}

namespace {

constinit QVEngineClient sBaseEngine;
constinit QVDisplayClient sBaseDisplay;
constinit QVNativeLayerClient sBaseNativeLayer;
constinit QVSocketSettingsClient sBaseSocketSettings;
constinit QVWindowInputClient sBaseWindowInput;
constinit QVPlayerClient sBasePlayer;
constinit QVPrinterClient sBasePrinter;

}  // namespace

constinit QVPlatformClients gQVPlatformClients = {
    .engine = &sBaseEngine,
    .display = &sBaseDisplay,
    .native_layer = &sBaseNativeLayer,
    .socket_settings = &sBaseSocketSettings,
    .window_input = &sBaseWindowInput,
    .player = &sBasePlayer,
    .printer = &sBasePrinter,
};
