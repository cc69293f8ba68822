// The standalone mode's set-up: it reaches the script key and the media layer's commands, so it
// sits with engine open above them.
#include "engine/media/camera.h"
#include "engine/objects/message_path.h"
#include "engine/objects/script_key.h"
#include "engine/startup/engine.h"

extern "C" {

void QVStandaloneModeInitialize(void) {
    static bool initialized = false;
    if (initialized) return;
    initialized = true;
    // No key is the empty key.
    QVScriptUnscrambleSetOn(true);
    // Without memory the camera commands stay unhandled, as without the media layer.
    (void)QVEngineRegisterHook(0, &QVCameraControlCommands);
}

}  // extern "C"
