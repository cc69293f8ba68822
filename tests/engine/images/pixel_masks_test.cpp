/*
 * Checks two bit helpers against tables of worked cases. One finds where the run of set bits in a
 * colour mask starts and how long it is; the other spreads packed samples of 1, 2 or 4 bits to one
 * byte each, within the same buffer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/images/codecs/pixel_masks.h"

namespace {

TEST(PixelMasksTest, ShiftAndWidthOfMasks) {
    struct Case {
        uint32_t mask;
        uint16_t shift, width;
    } cases[] = {
        {0, 32, 0},
        {0xF800, 11, 5},
        {0x7E0, 5, 6},
        {0x1F, 0, 5},
        {0xFF000000, 24, 8},
        {0x80000000, 31, 1},
        {0xFFFFFFFF, 0, 32},
        // Only the run from the lowest bit counts.
        {0x0F0F, 0, 4},
    };
    for (const Case& c : cases) {
        uint16_t shift = 0, width = 0;
        QVMaskGetShiftAndWidth(c.mask, shift, width);
        EXPECT_EQ(shift, c.shift) << std::hex << c.mask;
        EXPECT_EQ(width, c.width) << std::hex << c.mask;
    }
}

// 0x1B is 00 01 10 11 in binary, so it reads 0, 1, 2, 3 from the high end and 3, 2, 1, 0 from the
// low end.
TEST(PixelMasksTest, UnpackInPlaceInBothOrders) {
    struct Case {
        std::vector<uint8_t> packed;
        uint32_t count, bits;
        bool low_first;
        std::vector<uint8_t> values;
    } cases[] = {
        {{0xA5, 0x80}, 9, 1, false, {1, 0, 1, 0, 0, 1, 0, 1, 1}},
        {{0xA5, 0x01}, 9, 1, true, {1, 0, 1, 0, 0, 1, 0, 1, 1}},
        {{0x1B}, 4, 2, false, {0, 1, 2, 3}},
        {{0x1B}, 4, 2, true, {3, 2, 1, 0}},
        {{0x21, 0x43, 0x05}, 5, 4, false, {2, 1, 4, 3, 0}},
        // The even value in the low nibble.
        {{0x21, 0x43, 0x05}, 5, 4, true, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> row = c.packed;
        // The unpacked bytes overwrite the packed ones, so the row needs its full length before
        // the call.
        row.resize(c.count, 0xEE);
        QVBitsUnpack(row.data(), c.count, c.bits, c.low_first);
        EXPECT_EQ(row, c.values) << c.bits << " bits, low first " << c.low_first;
    }
}

}  // namespace
