// The kinds of script objects, which the core names in chunks and object references.
#pragma once

#include <cstdint>

// Kinds of objects (GetType). Kinds above 47 are controls; lookups take 49 for any control.
enum QVObjectKind : uint32_t {
    kQVObjectKindBase = 0,
    kQVObjectKindStack = 41,
    kQVObjectKindAudioClip = 43,
    kQVObjectKindVideoClip = 44,
    kQVObjectKindCard = 46,
    kQVObjectKindGroup = 48,
    kQVObjectKindAnyControl = 49,
    kQVObjectKindButton = 50,
    // Lookups only: pulldown menu buttons.
    kQVObjectKindMenu = 51,
    kQVObjectKindScrollbar = 52,
    kQVObjectKindPlayer = 53,
    kQVObjectKindImage = 54,
    kQVObjectKindGraphic = 55,
    kQVObjectKindEPS = 56,
    kQVObjectKindMagnifier = 57,
    kQVObjectKindColorPalette = 58,
    kQVObjectKindWidget = 59,
    kQVObjectKindField = 60,
};
