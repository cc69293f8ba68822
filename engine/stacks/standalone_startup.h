// The start-up of a standalone: the embedded project's sections load its stacks, externals,
// modules, library mappings and start-up script; the main stack becomes the default stack, gets
// "startUp" and opens.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"

class QVObject;
class QVStack;

// Where the project is. The program fills it from its own section table before engine open;
// the values of the first four follow the program's reading of its ".project" section.
enum : uint32_t {
    // A size of 0: "no stackfile to run".
    kQVStandaloneProjectNone = 0,
    // length bytes at offset in the program file (or in file when it is given).
    kQVStandaloneProjectInFile = 1,
    // A negative size: the program path with ".dat" appended, from its start.
    kQVStandaloneProjectDatFile = 2,
    // A size below 4 or beyond the section: as corrupt as bad deflate data.
    kQVStandaloneProjectUnreadable = 3,
    // length bytes in memory (a host that holds them).
    kQVStandaloneProjectInMemory = 4,
};

struct QVStandaloneProject {
    uint32_t source = kQVStandaloneProjectNone;
    uint64_t offset = 0;
    uint64_t length = 0;
    // The file for kQVStandaloneProjectInFile; none is the program's own file.
    const char* file = nullptr;
    const void* bytes = nullptr;
};

// What the section handler keeps between sections.
struct QVStandaloneContext {
    bool epilogue_seen = false;
    uint32_t prologue[2] = {0, 0};
    QVStack* main_stack = nullptr;
};

extern "C" {

extern QVStandaloneProject gQVStandaloneProject;

// One section of the project (the payload reader's callback, the context a
// QVStandaloneContext): false with the message in the result.
[[nodiscard]] bool QVStandaloneReadSection(void* context, const uint8_t snapshot[16], uint32_t type,
                                           uint32_t length, QVIOHandle* body);
// Reads the project and brings the main stack up (the start-up engine open runs last): 0, or
// 2 with the reason in the result (empty when the project is unreadable or corrupt).
[[nodiscard]] int32_t QVStandaloneStartup(QVObject* dispatcher);
// Sends "startUp" to the default stack's current card, the stack marked meanwhile; with the
// check, a running instance may take the launch over first (this process then exits with 0).
// Answers the default stack.
QVStack* QVEngineSendStartUp(bool relaunch_check);

}  // extern "C"
