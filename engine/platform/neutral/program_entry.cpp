#include "engine/platform/neutral/program_entry.h"

#include <cstring>

extern "C" {

bool QVPlatformIsElevatedRunnerLine(const char* line) {
    constexpr const char kSwitch[] = "-elevated-slave";
    constexpr size_t kSwitchLength = sizeof kSwitch - 1;
    if (line == nullptr || std::strlen(line) != kSwitchLength + 8 ||
        std::strncmp(line, kSwitch, kSwitchLength) != 0)
        return false;
    for (const char* digit = line + kSwitchLength; *digit != '\0'; ++digit) {
        char c = *digit;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

}  // extern "C"
