// The common object record every object carries in a stack file, a pickle or the embedded
// project, and the base block of its extended data.
#pragma once

#include <cstdint>

extern "C" {

// Bits of the additional flags word besides the pattern count (its low 4 bits).
enum : uint16_t {
    kQVRecordPatternCount = 0x000F,
    kQVRecordExtendedArea = 0x0010,
    kQVRecordOpacity = 0x0020,
    kQVRecordHideFocusBorder = 0x0040,
    kQVRecordExtraSaved = 0x0080,
    kQVRecordScriptAtEnd = 0x0100,
    kQVRecordCantSelect = 0x0200,
    kQVRecordInk = 0x0400,
    kQVRecordAltId = 0x0800,
    kQVRecordToolTip = 0x1000,
    kQVRecordShadowOffset = 0x2000,
    kQVRecordBorderWidth = 0x4000,
    kQVRecordPropertySets = 0x8000,
};

// The kind flags of the base block.
enum : uint8_t {
    kQVBaseBlockLegacySets = 0x01,
    kQVBaseBlockBehavior = 0x02,
    kQVBaseBlockGraphicEffects = 0x04,
    kQVBaseBlockLayerMode = 0x08,
    kQVBaseBlockTextBits = 0x10,
    kQVBaseBlockTheme = 0x20,
};

// What a group adds to its controls' left and top while it writes them.
extern int16_t gQVRecordWriteOffsetX;
extern int16_t gQVRecordWriteOffsetY;

// The check byte after a record from 2700 on, from the id written and the flags word. Readers
// skip it; the rule never changes.
uint8_t QVObjectRecordCheckByte(uint32_t id, uint32_t flags);

}  // extern "C"
