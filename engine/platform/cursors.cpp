/*
 * Holds the engine's cursor state and the rules for choosing cursors, building their masks and
 * reading mouse buttons. Apart from QVCursorStateReset, the functions work only on their arguments
 * and leave the globals alone. A caller therefore has to store the result of
 * QVCursorChooseSettings in gQVCursorSettings itself.
 */
#include "engine/platform/cursors.h"

#include <cstring>

#include "graphics/raster.h"

extern "C" {

QVCursor* gQVScriptCursor = nullptr;
QVCursor* gQVDefaultCursor = nullptr;
bool gQVDefaultCursorSet = false;
int16_t gQVTextCursorCount = 0;
QVCursorSettings gQVCursorSettings = {128, true, true};

// Only drops the pointers: the cursors behind them are not freed, and gQVCursorSettings keeps its
// value.
void QVCursorStateReset(void) {
    gQVScriptCursor = nullptr;
    gQVDefaultCursor = nullptr;
    gQVDefaultCursorSet = false;
    gQVTextCursorCount = 0;
}

uint32_t QVCursorFallbackSystemId(uint32_t number) {
    constexpr uint32_t kArrow = 32512, kIBeam = 32513, kWait = 32514, kCross = 32515, kSize = 32640,
                       kHelp = 32651;
    switch (number) {
        case 0:
            return 0;
        case 6:
        case 14:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
            return kWait;
        case 7:
        case 13:
            return kCross;
        case 9:
            return kIBeam;
        case 15:
            return kHelp;
        case 27:
        case 28:
            return kSize;
        default:
            return kArrow;
    }
}

QVCursorSettings QVCursorChooseSettings(uint32_t version, int32_t screen_bits,
                                        int32_t system_cursor_width) {
    QVCursorSettings settings;
    // Version 5.1 is 5 × 65536 + 1 × 256 = 0x50100. Below it, colour is off whatever the screen
    // offers.
    if (version >= 0x50100) {
        settings.size_limit = 128;
        settings.color_allowed = screen_bits >= 24;
    } else {
        settings.size_limit = system_cursor_width;
        settings.color_allowed = false;
    }
    settings.full_color = version >= 0x50000;
    return settings;
}

void QVCursorBuildMask(const QVGRaster& raster, uint8_t* mask, uint32_t stride) {
    // The loop only sets bits, so the zeros of visible pixels and of row padding come from this
    // clearing.
    std::memset(mask, 0, size_t(stride) * raster.height);
    for (uint32_t y = 0; y < raster.height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(raster.pixels) +
                                                      size_t(y) * raster.stride);
        uint8_t* bits = mask + size_t(y) * stride;
        // Pixel 10 is bit 0x80 >> 2 = 0x20 of byte 1.
        for (uint32_t x = 0; x < raster.width; ++x)
            if ((row[x] >> 24) == 0) bits[x >> 3] = uint8_t(bits[x >> 3] | (0x80u >> (x & 7)));
    }
}

bool QVCursorPixelIsLight(uint32_t pixel) {
    // Alpha plays no part. A grey of 128 sums to exactly 128000 and counts as light; 127 does not.
    uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    // Integer luma weights (0.299, 0.587, 0.114) out of 1000.
    return red * 299 + green * 587 + blue * 114 >= 128 * 1000;
}

double QVMouseButtonPollDelay(double now, double last_poll) {
    constexpr double kPollPeriod = 0.009;
    // A poll 4 ms after the last one waits the full 9 ms, not the 5 ms left.
    return now - last_poll < kPollPeriod ? kPollPeriod : 0;
}

uint32_t QVMouseButtonPhysical(uint16_t button, bool swapped) {
    switch (button) {
        case 1:
            return swapped ? 2 : 0;
        case 2:
            return 1;
        case 3:
            return swapped ? 0 : 2;
        default:
            return 3;
    }
}

bool QVHeldMouseFindClick(const QVHeldMouse* held, uint32_t count, uint16_t button, bool& r_pressed,
                          uint32_t& r_press, uint32_t& r_release) {
    r_pressed = false;
    uint32_t press = 0;
    for (; press < count; ++press) {
        const QVHeldMouse& entry = held[press];
        bool is_press = entry.kind == kQVHeldMousePress || entry.kind == kQVHeldMouseDoublePress;
        if (is_press && (button == 0 || entry.button == button)) break;
    }
    // Nothing held or no matching press: r_press and r_release stay as they were.
    if (press == count) return false;
    r_pressed = true;
    r_press = press;
    // Releases before the press do not count. For press 1, press 3, release 1, release 3 and
    // button 3, the indices found are 1 and 3.
    for (uint32_t release = press + 1; release < count; ++release) {
        const QVHeldMouse& entry = held[release];
        if (entry.kind != kQVHeldMouseRelease) continue;
        if (button == 0 || entry.button == held[press].button) {
            r_release = release;
            return true;
        }
    }
    return false;
}

}  // extern "C"
