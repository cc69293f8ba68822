#include "engine/media/camera.h"

#include "engine/script/exec_context.h"

namespace {

// STAND-IN(capture): no camera is driven until capture exists, so no command name is taken.
bool HandlesCommand(QVNameRef) {
    return false;
}

bool ExecuteCommand(QVNameRef, QVParameter*, uint32_t& r_status) {
    r_status = kQVExecStatusNotHandled;
    return false;
}

}  // namespace

extern "C" {

const QVCommandHookCalls QVCameraControlCommands = {HandlesCommand, ExecuteCommand};

}  // extern "C"
