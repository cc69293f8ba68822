// The shared fill patterns that objects make from pattern images: one entry per image with a
// count of its users, so an image's pattern is made once however many objects use it.
#pragma once

#include <cstdint>

class QVObject;
struct QVPattern;
typedef QVPattern* QVPatternRef;
struct QVPatternCache;

extern "C" {

// The engine's pattern cache: made empty at engine open, emptied and freed at close.
extern QVPatternCache* gQVPatternCache;

bool QVPatternCacheInit(void);
void QVPatternCacheFinalize(void);
bool QVPatternCacheIsEmpty(const QVPatternCache* cache);

// The shared fill pattern of the image with that id as the object resolves it, counting one
// user more; none when the id names no image.
QVPatternRef QVPatternCacheAcquire(QVPatternCache* cache, uint32_t image_id, QVObject* object);
// Counts one user less of the pattern the slot holds and clears the slot; nothing for an empty
// slot.
void QVPatternCacheRelease(QVPatternCache* cache, QVPatternRef& x_pattern);

}  // extern "C"
