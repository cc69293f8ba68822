// Bit helpers the image readers and writers share: where a channel mask lies, and rows of
// packed values spread to a byte each.
#pragma once

#include <cstdint>

extern "C" {

// The position of a mask's lowest set bit and the count of set bits from there; a zero mask
// gives shift 32 and width 0.
void QVMaskGetShiftAndWidth(uint32_t mask, uint16_t& r_shift, uint16_t& r_width);

// Values of 1, 2 or 4 bits packed in a row become one byte each, taken from the most
// significant bits of each byte first, or from the least with low_first. It works from the end
// backwards, so the bytes may be written over the packed row itself.
void QVBitsUnpack(uint8_t* row, uint32_t count, uint32_t bits, bool low_first);

}  // extern "C"
