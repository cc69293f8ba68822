// The shared fill patterns that objects make from pattern images: one entry per image with a
// count of its users, so an image's pattern is made once however many objects use it.
#pragma once

#include <cstdint>

#include "engine/images/pattern.h"

class QVObject;
struct QVPatternCache;

// What the cache asks of the image objects, which sit above it: filled when the controls
// register their calls; until then no id names an image.
class QVImage;

struct QVPatternImageCalls {
    // The image object the id names for the object, or none.
    QVObject* (*find_image)(QVObject* object, uint32_t image_id);
    // The image's fill pattern, with one reference for the caller; false when it cannot be
    // made.
    bool (*make_pattern)(QVObject* image, QVPatternRef& r_pattern);
    // The image of an image object (for its window shape), none for any other object.
    QVImage* (*get_image)(QVObject* object);
};

extern "C" {

extern QVPatternImageCalls gQVPatternImageCalls;
// The entries the calls start with and go back to.
void QVPatternImageCallsReset(void);

// The engine's pattern cache: made empty at engine open, emptied and freed at close.
extern QVPatternCache* gQVPatternCache;

[[nodiscard]] bool QVPatternCacheInit(void);
void QVPatternCacheFinalize(void);
[[nodiscard]] bool QVPatternCacheIsEmpty(const QVPatternCache* cache);

// The shared fill pattern of the image with that id as the object resolves it, counting one
// user more; none when the id names no image or its pattern cannot be made.
QVPatternRef QVPatternCacheAcquire(QVPatternCache* cache, uint32_t image_id, QVObject* object);
// Counts one user less of the pattern the slot holds and clears the slot; the last user's
// release frees the entry and its pattern. Nothing for an empty slot.
void QVPatternCacheRelease(QVPatternCache* cache, QVPatternRef& x_pattern);

}  // extern "C"
