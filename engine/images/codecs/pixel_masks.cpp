/*
 * Finds where a channel mask's set bits lie and spreads packed pixel values to a byte each, in
 * place.
 */
#include "engine/images/codecs/pixel_masks.h"

extern "C" {

void QVMaskGetShiftAndWidth(uint32_t mask, uint16_t& r_shift, uint16_t& r_width) {
    r_shift = 32;
    r_width = 0;
    if (mask == 0) return;
    uint16_t shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    // Counts only the first run: 0x00FF0000 gives shift 16, width 8.
    uint16_t width = 0;
    while (shift + width < 32 && ((mask >> (shift + width)) & 1) != 0)
        ++width;
    r_shift = shift;
    r_width = width;
}

void QVBitsUnpack(uint8_t* row, uint32_t count, uint32_t bits, bool low_first) {
    if (bits != 1 && bits != 2 && bits != 4) return;
    uint32_t per_byte = 8 / bits, value_mask = (1u << bits) - 1;
    // Backwards: value i lands at byte i, never before the packed byte it comes from.
    for (uint32_t i = count; i-- > 0;) {
        uint32_t slot = i % per_byte;
        // With 2 bits, slot 1 lies at shift 4, or 2 with low_first.
        uint32_t shift = low_first ? slot * bits : 8 - bits - slot * bits;
        row[i] = uint8_t((row[i / per_byte] >> shift) & value_mask);
    }
}

}  // extern "C"
