/*
 * Gives the two shared settings their storage and starting values.
 */
#include "engine/platform/interface_mode.h"

extern "C" {
bool gQVNoInterface = false;
const char* gQVProgramPath = "";
}
