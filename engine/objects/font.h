// A font the engine draws text with, shared through the dispatcher's font list: a face name, a
// size and a legacy text-style word, for the screen or the printer.
#pragma once

#include <cstdint>

#include "foundation/value.h"

struct QVFont {
    QVNameRef name;
    uint16_t size;
    uint16_t style;
    bool printer;
};
