// The camera's preset text (first byte 0) and grabbed frames (first byte 1: width, height and
// stride bytes, a bottom-up flag, then the pixels). A preset that parses formats back to a
// text that parses the same; a frame is read only within its buffer.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/platform_camera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 65536) return 0;
    if (data[0] == 0) {
        std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        QVCameraPreset preset;
        if (!QVCameraPresetParse(text, preset)) return 0;
        QVCameraPreset again;
        if (!QVCameraPresetParse(QVCameraPresetFormat(preset), again) ||
            again.width != preset.width || again.height != preset.height ||
            again.frame_duration != preset.frame_duration || again.bit_rate != preset.bit_rate)
            std::abort();
        return 0;
    }
    if (size < 5) return 0;
    uint32_t width = data[1], height = data[2];
    size_t stride = size_t(width) * 3 + data[3] % 8;
    bool bottom_up = (data[4] & 1) != 0;
    // An exact copy, so that a read past the end is caught.
    std::vector<uint8_t> bytes(data + 5, data + size);
    std::vector<uint32_t> pixels;
    if (QVCameraFrameToPixels(bytes.data(), bytes.size(), width, height, stride, bottom_up,
                              pixels) &&
        pixels.size() != size_t(width) * height)
        std::abort();
    return 0;
}
