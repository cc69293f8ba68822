#include "graphics/library.h"

#include <atomic>
#include <cstring>

#include "foundation/value.h"
#include "graphics/backend.h"
#include "graphics/paint.h"

namespace {

QVGCacheTableRef s_measure_cache = nullptr;
std::atomic<uint64_t> s_font_serial{0};

// Key: the text bytes, the length (32 bits), the font's serial (64 bits), a word of the size's
// low 14 bits with bit 14 for a fixed advance and bit 15 for the flag, then a, b, c and d.
constexpr uint32_t kKeyTail = 4 + 8 + 2 + 16;

void Append(uint8_t*& to, const void* from, size_t count) {
    std::memcpy(to, from, count);
    to += count;
}

#if defined(_WIN32)
// cairo starts its locks on the first surface made; settle that here, on the main thread.
// Elsewhere cairo is bound on its first call, which makes that surface under the binding's lock.
void StartRasterBackEnd() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_surface_destroy(surface);
}
#endif

}  // namespace

uint64_t QVGFontMakeSerial(void) {
    return ++s_font_serial;
}

QVGCacheTableRef QVGGetMeasureCache(void) {
    return s_measure_cache;
}

float QVGMeasureTextThroughCache(QVGCacheTableRef cache, QVGMeasureTextFunction measure,
                                 const char16_t* text, uint32_t length, const QVGFont& font,
                                 QVGAffineTransform transform) {
    if (text == nullptr || length == 0) return 0;
    if (length >= kQVGMeasureCacheLongestText) return measure(text, length, font);
    if (cache == nullptr) return 0;
    void* block = nullptr;
    if (!QVMemoryAllocate(length + kKeyTail, block)) return 0;
    uint8_t* key = static_cast<uint8_t*>(block);
    uint8_t* to = key;
    Append(to, text, length);
    Append(to, &length, 4);
    Append(to, &font.serial, 8);
    uint16_t word = static_cast<uint16_t>(
        (font.size & 0x3FFF) | (font.fixed_advance != 0 ? 0x4000 : 0) | (font.flag ? 0x8000 : 0));
    Append(to, &word, 2);
    const float linear[4] = {transform.a, transform.b, transform.c, transform.d};
    Append(to, linear, sizeof linear);

    if (const void* hit = QVGCacheTableLookup(cache, key, length + kKeyTail)) {
        QVMemoryDeallocate(key);
        float width;
        std::memcpy(&width, hit, sizeof width);
        return width;
    }
    float width = measure(text, length, font);
    QVGCacheTableInsert(cache, key, length + kKeyTail, &width, sizeof width);
    return width;
}

extern "C" {

bool QVGInitialize(void) {
    if (s_measure_cache != nullptr) return true;
#if defined(_WIN32)
    StartRasterBackEnd();
#endif
    if (!QVGPaintsInitialize()) return false;
    QVGPlatformTextInitialize();
    // Without the cache, measuring answers 0; the library still starts.
    if (!QVGCacheTableCreate(kQVGMeasureCacheSlots, kQVGMeasureCacheMaxEntries,
                             kQVGMeasureCacheMaxBytes, s_measure_cache))
        s_measure_cache = nullptr;
    return true;
}

void QVGFinalize(void) {
    QVGPaintsFinalize();
    QVGPlatformTextFinalize();
    QVGCacheTableDestroy(s_measure_cache);
    s_measure_cache = nullptr;
}

#if defined(_WIN32)
bool QVGRasterBackEndIsLoaded(void) {
    return true;
}
#endif

float QVGMeasureText(QVGContextRef, const char16_t* text, uint32_t length, const QVGFont& font,
                     QVGAffineTransform transform) {
    return QVGMeasureTextThroughCache(s_measure_cache, QVGMeasureTextUncached, text, length, font,
                                      transform);
}

}  // extern "C"
