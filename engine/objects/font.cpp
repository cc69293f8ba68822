// Font metrics.
#include "engine/objects/font.h"

// STAND-IN(text): fixed metrics until fonts are measured by the text layer: ascent 0.8 and
// descent 0.2 of the size, each character 0.6 of the size wide.
extern "C" {

float QVFontGetAscent(const QVFont* font) {
    return font != nullptr ? font->size * 0.8f : 0;
}

float QVFontGetDescent(const QVFont* font) {
    return font != nullptr ? font->size * 0.2f : 0;
}

uint32_t QVFontMeasureText(const QVFont* font, QVStringRef text) {
    if (font == nullptr || text == nullptr) return 0;
    return uint32_t(float(QVStringGetLength(text)) * font->size * 0.6f);
}

}  // extern "C"
