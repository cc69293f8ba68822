// The camera-control commands, offered to scripts as a command hook: named camera controls,
// each a native camera (the platform camera) shown in the stack that was the default stack
// when the control was made.
#pragma once

#include "engine/objects/message_path.h"

extern "C" {

extern const QVCommandHookCalls QVCameraControlCommands;

// Deletes every camera control (the engine's close).
void QVCameraControlsDeleteAll(void);

}  // extern "C"
