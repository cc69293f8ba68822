// The common object record every object carries in a stack file, a pickle or the embedded
// project, and the base block of its extended data.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"

class QVControl;
class QVObject;
struct QVStackReadState;

// Record tags of the objects a stack file, a pickle or a template holds.
enum : uint8_t {
    kQVRecordTagStack = 3,
    kQVRecordTagCard = 4,
    kQVRecordTagGroup = 5,
    kQVRecordTagGroupEnd = 6,
    kQVRecordTagObjectPointer = 7,
    kQVRecordTagButton = 8,
    kQVRecordTagField = 10,
    kQVRecordTagImage = 14,
    kQVRecordTagScrollbar = 15,
    kQVRecordTagMagnifier = 16,
    kQVRecordTagColorPalette = 17,
    kQVRecordTagGraphic = 18,
    kQVRecordTagEPS = 19,
    kQVRecordTagAudioClip = 20,
    kQVRecordTagVideoClip = 21,
    kQVRecordTagProtectedStack = 22,
    kQVRecordTagPlayer = 23,
    kQVRecordTagPropertySet = 24,
    kQVRecordTagStyledText = 25,
    kQVRecordTagWidget = 28,
};

// The tags of the control classes, groups included: what a card, a group or a pickle holds.
// A stack body holds the clips besides, a pickle a styled text.
inline bool QVRecordTagIsControl(uint8_t tag) {
    switch (tag) {
        case kQVRecordTagGroup:
        case kQVRecordTagButton:
        case kQVRecordTagField:
        case kQVRecordTagImage:
        case kQVRecordTagScrollbar:
        case kQVRecordTagMagnifier:
        case kQVRecordTagColorPalette:
        case kQVRecordTagGraphic:
        case kQVRecordTagEPS:
        case kQVRecordTagPlayer:
        case kQVRecordTagWidget:
            return true;
        default:
            return false;
    }
}

// A class of control whose records are read by their tag: the stack-file reader, the pickles
// and the templates share one registry, which each control class joins when it is built.
struct QVObjectRecordClass {
    uint8_t tag;
    // A new control of the class; none when memory runs out.
    QVControl* (*create)();
    // Reads the record after its tag byte; none reads it with the control's Load.
    QVIOStatus (*load)(QVControl* control, QVIOHandle* stream, uint32_t version,
                       QVStackReadState& x_state);
    // The oldest file version that can hold the class.
    uint32_t minimum_version;
};

extern "C" {

// The record tag of a control kind; 0 for a kind that has none.
uint8_t QVRecordTagOfKind(uint32_t kind);

// Registers a class for its tag, replacing the one registered before.
void QVObjectRecordRegisterClass(const QVObjectRecordClass& entry);
void QVObjectRecordUnregisterClass(uint8_t tag);
// The class of a tag, none when no class reads it.
const QVObjectRecordClass* QVObjectRecordFindClass(uint8_t tag);
// Reads the record of a registered class after its tag byte: a new control, or status 2 for a
// tag no class reads or a class newer than the version.
[[nodiscard]] QVIOStatus QVObjectRecordLoadControl(uint8_t tag, QVIOHandle* stream,
                                                   uint32_t version, QVStackReadState& x_state,
                                                   QVControl*& r_control);

// The one record of an object that is no control but travels in pickles (the styled-text
// container): its class makes it, and its Load reads the record after its tag byte. The text
// layer registers it.
void QVObjectRecordRegisterObjectClass(uint8_t tag, QVObject* (*create)());
// A new object of the class registered for the tag, its record read; status 2 for a tag no
// class reads (the object then goes).
[[nodiscard]] QVIOStatus QVObjectRecordLoadObject(uint8_t tag, QVIOHandle* stream, uint32_t version,
                                                  QVStackReadState& x_state, QVObject*& r_object);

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

// The check byte after a record from 2700 on, from the id written and the flags word. Readers
// skip it; the rule never changes.
uint8_t QVObjectRecordCheckByte(uint32_t id, uint32_t flags);

}  // extern "C"
