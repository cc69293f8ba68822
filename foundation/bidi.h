// Text direction: the direction of a string's first strong character and the embedding level
// of every code unit under the Unicode Bidirectional Algorithm, the whole string taken as one
// paragraph. The result stops at resolved levels: paired brackets are not resolved, and
// reordering a line (rules L1-L4) is the caller's work.
#pragma once

#include <cstdint>

#include "foundation/value.h"

// Bidirectional classes in ICU's numbering (property index 57 of the Unicode layer).
enum QVBidiClass : uint8_t {
    kQVBidiL = 0,
    kQVBidiR = 1,
    kQVBidiEN = 2,
    kQVBidiES = 3,
    kQVBidiET = 4,
    kQVBidiAN = 5,
    kQVBidiCS = 6,
    kQVBidiB = 7,
    kQVBidiS = 8,
    kQVBidiWS = 9,
    kQVBidiON = 10,
    kQVBidiLRE = 11,
    kQVBidiLRO = 12,
    kQVBidiAL = 13,
    kQVBidiRLE = 14,
    kQVBidiRLO = 15,
    kQVBidiPDF = 16,
    kQVBidiNSM = 17,
    kQVBidiBN = 18,
    kQVBidiFSI = 19,
    kQVBidiLRI = 20,
    kQVBidiRLI = 21,
    kQVBidiPDI = 22,
};

// The deepest explicit embedding level.
constexpr uint8_t kQVBidiMaximumDepth = 125;

extern "C" {

// True when the first strong character from `start` on, outside isolates, is R or AL; false
// when it is L or when there is none. The walk passes paragraph separators.
[[nodiscard]] bool QVStringFirstStrongIsRightToLeft(QVStringRef string, uint32_t start);

// One level per code unit (both units of a surrogate pair get the code point's level), in a new
// QVMemoryAllocate block the caller frees with QVMemoryDeallocate; an empty string gives a null
// block and a count of 0. A paragraph level below 0 is taken from the first strong character
// (1 when it is right-to-left, else 0); 0 is left-to-right and any higher level right-to-left.
// Characters that the algorithm removes (embedding controls and boundary neutrals) keep the
// embedding level in force after them. False, with nothing handed out, when memory runs out.
[[nodiscard]] bool QVBidiResolveLevels(QVStringRef string, int32_t paragraph_level,
                                       uint8_t*& r_levels, uint32_t& r_count);
// The same for the text layout, which asks with a base level: the field's direction, or -1.
[[nodiscard]] bool QVStringResolveBidiLevels(QVStringRef string, int32_t base_level,
                                             uint8_t*& r_levels, uint32_t& r_count);

// The paragraph level of a text direction: 0 left-to-right, 1 right-to-left, and for auto
// (-1) 1 exactly when the first strong character outside isolates is right-to-left.
uint8_t QVBidiBaseLevel(QVStringRef string, int32_t direction);

// The end of the run of equal levels that begins at start (start < count).
uint32_t QVBidiLevelRunEnd(const uint8_t* levels, uint32_t count, uint32_t start);

// Visual order of runs (rule L2 applied to whole runs): from the highest level down to the
// lowest odd level at or above the lowest level present, every maximal sequence of runs at that
// level or above is reversed. r_order[i] is the logical index of the run shown i-th; a run's own
// text is not reversed here.
void QVBidiOrderRuns(const uint8_t* levels, uint32_t count, uint32_t* r_order);

}  // extern "C"
