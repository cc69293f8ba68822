// The key tables of fields: which action a key code and the modifiers held ask of a field.
#pragma once

#include <cstdint>

// A row of a key table: the key code and the actions for no modifier, control, option and
// control with option. A row with key code 0 ends a table.
struct QVFieldKeyRow {
    uint32_t key;
    uint8_t actions[4];
};

// The actions of the key tables.
enum : uint8_t {
    kQVFieldActionType = 0,
    kQVFieldActionDeletePreviousChar = 1,
    kQVFieldActionDeletePreviousWord = 3,
    kQVFieldActionDeleteNextChar = 4,
    kQVFieldActionDeleteNextWord = 5,
    kQVFieldActionHelp = 10,
    kQVFieldActionUndo = 11,
    kQVFieldActionCut = 12,
    kQVFieldActionNothing = 13,
    kQVFieldActionCopy = 14,
    kQVFieldActionPaste = 15,
    kQVFieldActionTab = 16,
    kQVFieldActionFocusFirst = 17,
    kQVFieldActionFocusLast = 18,
    kQVFieldActionFocusNext = 19,
    kQVFieldActionFocusPrevious = 20,
    kQVFieldActionReturn = 21,
    kQVFieldActionCharLeft = 23,
    kQVFieldActionWordLeft = 25,
    kQVFieldActionParagraphStart = 27,
    kQVFieldActionCharRight = 28,
    kQVFieldActionWordRight = 30,
    kQVFieldActionParagraphEnd = 32,
    kQVFieldActionLineUp = 33,
    kQVFieldActionLineDown = 34,
    kQVFieldActionPageUp = 35,
    kQVFieldActionPageDown = 36,
    kQVFieldActionLineStart = 37,
    kQVFieldActionLineEnd = 38,
    kQVFieldActionLineStart2 = 39,
    kQVFieldActionSentenceStart = 40,
    kQVFieldActionTextStart = 42,
    kQVFieldActionLineEnd2 = 43,
    kQVFieldActionSentenceEnd = 44,
    kQVFieldActionTextEnd = 46,
    kQVFieldActionCentre = 47,
    kQVFieldActionWheelUp = 49,
    kQVFieldActionWheelDown = 50,
    kQVFieldActionWheelRight = 51,
    kQVFieldActionWheelLeft = 52,
    kQVFieldActionSelectAll = 58,
};

// Key codes fields act on by themselves.
enum : uint32_t {
    kQVFieldKeyTab = 65289,
    kQVFieldKeyKeypadTab = 65417,
    kQVFieldKeyReturn = 65293,
    kQVFieldKeyEnter = 65421,
    kQVFieldKeyEscape = 65307,
    kQVFieldKeyLeft = 65361,
    kQVFieldKeyUp = 65362,
    kQVFieldKeyRight = 65363,
    kQVFieldKeyDown = 65364,
    kQVFieldKeyInsert = 65379,
    kQVFieldKeyWheelFirst = 65308,
    kQVFieldKeyWheelLast = 65311,
};

extern const QVFieldKeyRow kQVFieldStandardKeys[];
extern const QVFieldKeyRow kQVFieldEmacsKeys[];

// The action of the key in the table (the first row with its code wins; 0 without one). The
// modifiers are those of gQVModifierState: shift only turns Insert into paste.
uint8_t QVFieldKeyAction(const QVFieldKeyRow* table, uint32_t key, uint32_t modifiers);
// The table emacskeybindings chooses.
const QVFieldKeyRow* QVFieldKeyTable();
