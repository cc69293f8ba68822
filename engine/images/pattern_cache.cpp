// The pattern cache.
#include "engine/images/pattern_cache.h"

extern "C" {

QVPatternCache* gQVPatternCache = nullptr;

// STAND-IN(objects): no image objects exist to resolve an id, so no pattern is made.
QVPatternRef QVPatternCacheAcquire(QVPatternCache*, uint32_t, QVObject*) {
    return nullptr;
}

void QVPatternCacheRelease(QVPatternCache*, QVPatternRef& x_pattern) {
    x_pattern = nullptr;
}

}  // extern "C"
