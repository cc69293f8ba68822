// The value types the field's whole-field and chunk rows share.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/script/exec_context.h"
#include "engine/script/property_value.h"

// The tab alignments as a custom value: 0 left, 1 center, 2 right (a QVMemoryAllocate block).
struct QVFieldTabAlignments {
    int32_t* codes;
    uint16_t count;
};

// A range list: one "first,last" pair of integers a line.
struct QVFieldRangeList {
    std::vector<std::pair<int32_t, int32_t>>* pairs;
};

extern "C" {

extern const QVExecEnumDescriptor kQVFieldTextAlignType;
extern const QVExecEnumDescriptor kQVFieldEncodingType;
extern const QVPropertyCustomDescriptor kQVFieldTabAlignmentsType;
extern const QVPropertyCustomDescriptor kQVFieldRangesType;
// The chunk rows of characters and lines, between the field's own rows and the scrolling rows.
extern const QVPropertyTable kQVFieldChunkPropertyTable;

}  // extern "C"
