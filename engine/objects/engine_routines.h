// Small routines several subsystems share: page-range lists, the bit run of a channel mask, the
// byte orders of 32-bit pixels, blank skipping and input-method text in a character set.
#pragma once

#include <cstdint>

// One range of a page-range list; first is at most last.
struct QVPageRange {
    int32_t first;
    int32_t last;
};

extern "C" {

// Inserts the range into a sorted list whose ranges never overlap or touch, joining every
// range it overlaps or touches. The list is a QVMemoryAllocate block (null when empty); false,
// the list unchanged, when memory runs out.
[[nodiscard]] bool QVRangeListInsert(QVPageRange*& x_list, uint32_t& x_count, int32_t first,
                                     int32_t last);
bool QVRangeListContains(const QVPageRange* list, uint32_t count, int32_t value);

// The lowest set bit (32 for a zero mask) and the set bits in a row from it.
void QVMaskBitRun(uint32_t mask, uint32_t& r_shift, uint32_t& r_width);

// A 32-bit pixel whose channels run, from the most significant byte, ARGB (code 0), ABGR (1),
// RGBA (2) or BGRA (3) as the engine's ARGB word; 0 for any other code.
uint32_t QVPixelConvertToNative(uint32_t format, uint32_t pixel);

// Advances the cursor over leading spaces, tabs and line ends.
void QVTextSkipBlanks(const char*& x_text, uint32_t& x_remaining);

// Bytes in the character set as UTF-16 units: with no buffer only r_count (in units) is
// answered; with one, at most capacity units are written and r_count says how many.
[[nodiscard]] bool QVCharsetConvertBytesToUnicode(const void* bytes, uint32_t length,
                                                  char16_t* buffer, uint32_t capacity,
                                                  uint32_t& r_count, uint8_t charset);

}  // extern "C"
