// The font system without a platform text engine: it starts and stops making nothing, lists no
// families, draws nothing, and text measures 0.
#include "foundation/proper_list.h"
#include "graphics/font.h"

extern "C" {

void QVGPlatformTextInitialize(void) {}

void QVGPlatformTextFinalize(void) {
    QVGFontForgetFontFiles();
}

// Nothing reads the files here.
bool QVGFontRebuildCollection(QVProperListRef) {
    return true;
}

float QVGMeasureTextUncached(const char16_t*, uint32_t, const QVGFont&) {
    return 0;
}

bool QVGMeasureTextBounds(const char16_t*, uint32_t, const QVGFont&, QVGRectangle&) {
    return false;
}

void QVGContextDrawPlatformText(QVGContextRef, const char16_t*, uint32_t, QVGPoint, const QVGFont&,
                                bool) {}

bool QVGFontListFamilies(QVProperListRef& r_families) {
    return QVProperListCreateMutable(r_families);
}

}  // extern "C"
