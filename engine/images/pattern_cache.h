// The shared fill patterns that objects make from pattern images: one entry per image with a
// count of its users, so an image's pattern is made once however many objects use it.
#pragma once

#include <cstdint>

#include "engine/images/pattern.h"

class QVObject;
struct QVPatternCache;

// What the cache asks of the image objects, which sit above it: the controls layer's finder,
// which engine open gives the engine's cache. A cache without a finder finds no image, and stops
// the debug builds unless the finder was declared absent.
class QVPatternImageFinder {
public:
    virtual ~QVPatternImageFinder() = default;
    // The image object the id names for the object, or none.
    virtual QVObject* FindImage(QVObject* object, uint32_t image_id) = 0;
    // The image's fill pattern, with one reference for the caller; false when it cannot be
    // made.
    [[nodiscard]] virtual bool MakePattern(QVObject* image, QVPatternRef& r_pattern) = 0;
};

extern "C" {

// The engine's pattern cache: made empty at engine open, emptied and freed at close.
extern QVPatternCache* gQVPatternCache;

// Makes the engine's cache (once) and gives it the finder.
[[nodiscard]] bool QVPatternCacheInit(QVPatternImageFinder* finder);
void QVPatternCacheFinalize(void);
[[nodiscard]] bool QVPatternCacheIsEmpty(const QVPatternCache* cache);
// The finder the cache asks, and a new one in its place (none: no image is found).
QVPatternImageFinder* QVPatternCacheGetFinder(const QVPatternCache* cache);
void QVPatternCacheSetFinder(QVPatternCache* cache, QVPatternImageFinder* finder);
// For objects that run without the image objects: a cache without a finder is then no missed
// installation.
void QVPatternCacheDeclareFinderAbsent(QVPatternCache* cache);

// The shared fill pattern of the image with that id as the object resolves it, counting one
// user more; none when the id names no image or its pattern cannot be made.
QVPatternRef QVPatternCacheAcquire(QVPatternCache* cache, uint32_t image_id, QVObject* object);
// Counts one user less of the pattern the slot holds and clears the slot; the last user's
// release frees the entry and its pattern. Nothing for an empty slot.
void QVPatternCacheRelease(QVPatternCache* cache, QVPatternRef& x_pattern);

}  // extern "C"
