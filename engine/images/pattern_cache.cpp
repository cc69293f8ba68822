// The pattern cache.
#include "engine/images/pattern_cache.h"

#include <new>

// One entry per image with users; the ring is kept as a singly linked list in order of first use.
struct QVPatternCacheEntry {
    QVPatternCacheEntry* next = nullptr;
    QVObject* image = nullptr;
    QVPatternRef pattern = nullptr;
    uint32_t users = 0;
};

struct QVPatternCache {
    QVPatternCacheEntry* first = nullptr;
};

extern "C" {

QVPatternCache* gQVPatternCache = nullptr;

bool QVPatternCacheInit(void) {
    if (gQVPatternCache != nullptr) return true;
    gQVPatternCache = new (std::nothrow) QVPatternCache;
    return gQVPatternCache != nullptr;
}

void QVPatternCacheFinalize(void) {
    if (gQVPatternCache == nullptr) return;
    for (QVPatternCacheEntry* entry = gQVPatternCache->first; entry != nullptr;) {
        QVPatternCacheEntry* next = entry->next;
        delete entry;
        entry = next;
    }
    delete gQVPatternCache;
    gQVPatternCache = nullptr;
}

bool QVPatternCacheIsEmpty(const QVPatternCache* cache) {
    return cache == nullptr || cache->first == nullptr;
}

// STAND-IN(objects): no image objects exist to resolve an id, so no pattern is made.
QVPatternRef QVPatternCacheAcquire(QVPatternCache*, uint32_t, QVObject*) {
    return nullptr;
}

void QVPatternCacheRelease(QVPatternCache*, QVPatternRef& x_pattern) {
    x_pattern = nullptr;
}

}  // extern "C"
