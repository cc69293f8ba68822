// The camera-control commands, offered to scripts as a command hook.
#pragma once

#include "engine/objects/message_path.h"

extern "C" {

extern const QVCommandHookCalls QVCameraControlCommands;

}  // extern "C"
