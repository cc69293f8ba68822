// The font system without a platform text engine: it starts and stops making nothing, and text
// measures 0.
#include "graphics/font.h"

extern "C" {

void QVGPlatformTextInitialize(void) {}

void QVGPlatformTextFinalize(void) {}

float QVGMeasureTextUncached(const char16_t*, uint32_t, const QVGFont&) {
    return 0;
}

}  // extern "C"
