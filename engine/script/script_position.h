// Script lines and columns are kept in 16 bits. A position past the last one such a field
// holds stays at that last one instead of wrapping round to an unrelated line.
#pragma once

#include <cstdint>

constexpr uint16_t kQVScriptLastPosition = UINT16_MAX;

constexpr uint16_t QVScriptPositionSaturate(uint64_t position) {
    return position < kQVScriptLastPosition ? uint16_t(position) : kQVScriptLastPosition;
}
