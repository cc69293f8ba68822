// Sound files through the clip import's header parser: ".snd", AIFF and WAVE chunk walks and
// raw samples. The samples found must lie inside the input.
#include <cstdlib>

#include "engine/media/sound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    QVSoundFileLayout layout;
    if (QVSoundFileParse(data, uint32_t(size), layout)) {
        if (uint64_t(layout.offset) + layout.size > size) std::abort();
        if (layout.channels == 0 || layout.sample_size == 0 || layout.rate == 0 ||
            layout.rate > 65535)
            std::abort();
    }
    return 0;
}
