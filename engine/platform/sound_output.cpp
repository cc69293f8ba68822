// The play level and destination shared by both devices.
#include "engine/platform/sound_output.h"

namespace {

struct SoundLevel {
    uint16_t loudness = 100;
    bool external = false;
    bool available = false;
};

// Built at the first call, so code that runs during static start-up already finds the defaults.
// The functions below share this one record without a lock.
SoundLevel& Level() {
    static SoundLevel level;
    return level;
}

}  // namespace

extern "C" {

uint16_t QVSoundGetSystemLoudness(void) {
    return Level().loudness;
}

void QVSoundSetSystemLoudness(uint16_t loudness) {
    // Only the top needs a bound, as the type is unsigned: 150 is stored as 100.
    Level().loudness = loudness > 100 ? 100 : loudness;
}

bool QVSoundIsAvailable(void) {
    return Level().available;
}

void QVSoundSetAvailable(bool available) {
    Level().available = available;
}

bool QVSoundGetExternalDestination(void) {
    return Level().external;
}

void QVSoundSetExternalDestination(bool external) {
    Level().external = external;
}

}  // extern "C"
