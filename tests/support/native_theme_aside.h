// Engine open loads the machine's visual styles on Windows and takes the look and feel they
// emulate. The unit tests draw, measure and lay out as without a native theme, whatever the
// machine has (a test of the theme loads it itself); what engine open did is kept for the tests
// of engine open.
#pragma once

#include <cstdint>

#include "engine/controls/theme/theme.h"
#include "engine/objects/globals.h"
#include "engine/platform/theme.h"
#include "engine/stacks/tooltip.h"

struct EngineOpenTheme {
    bool loaded = false;
    uint32_t look = 0;
};

inline EngineOpenTheme& LastEngineOpenTheme() {
    static EngineOpenTheme last;
    return last;
}

// Right after engine open: the styles are let go and the look is the stored default again.
inline void SetNativeThemeAside() {
    LastEngineOpenTheme() = {QVThemeIsActive() && gQVTheme != nullptr, gQVLookAndFeel};
    if (gQVTheme != nullptr) gQVTheme->Unload();
    // The tip asks the theme engine open gave it: it goes too.
    if (QVTooltip* tip = QVTooltipGet()) tip->SetTheme(nullptr);
    delete gQVTheme;
    gQVTheme = nullptr;
    QVThemeUnload();
    gQVLookAndFeel = 2;
}
