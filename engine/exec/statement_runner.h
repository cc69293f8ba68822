// The statement runners of the execution library: statement lists, if, the loop forms, switch
// and try (members of QVExecContext, declared with it), and the engine-wide flags they obey.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

// Execution errors of the control structures.
enum : uint32_t {
    kQVExecErrorIfCondition = 252,
    kQVExecErrorIfStatement = 253,
    kQVExecErrorRepeatAborted = 488,
    kQVExecErrorRepeatCount = 489,  // the count of "for n times", the collection of "for each"
    kQVExecErrorRepeatStatement = 490,
    kQVExecErrorRepeatUntil = 491,
    kQVExecErrorRepeatWhile = 492,
    kQVExecErrorRepeatWithBounds = 494,
    kQVExecErrorRepeatWithStep = 495,
    kQVExecErrorRepeatWithVariable = 496,
    kQVExecErrorSwitchValue = 585,
    kQVExecErrorSwitchCase = 586,
    kQVExecErrorSwitchStatement = 587,
    kQVExecErrorThrow = 592,
    kQVExecErrorTryStatement = 603,
};

// The each-kinds of "repeat for each": ids of the unit table.
enum : uint32_t {
    kQVEachByte = 1,
    kQVEachChar = 2,
    kQVEachCodepoint = 3,
    kQVEachCodeunit = 4,
    kQVEachInt1 = 5,
    kQVEachInt2 = 6,
    kQVEachInt4 = 7,
    kQVEachInt8 = 8,
    kQVEachItem = 9,
    kQVEachLine = 10,
    kQVEachParagraph = 11,
    kQVEachReal4 = 12,
    kQVEachReal8 = 13,
    kQVEachToken = 14,
    kQVEachSentence = 15,
    kQVEachWord = 16,
    kQVEachTrueWord = 17,
    kQVEachUInt1 = 18,
    kQVEachUInt2 = 19,
    kQVEachUInt4 = 20,
    kQVEachUInt8 = 21,
    kQVEachElement = 22,
    kQVEachKey = 23,
};

extern "C" {

// Raised while the statements of a try run; failures there are not offered to the debugger.
extern int32_t gQVTryDepth;

}  // extern "C"
