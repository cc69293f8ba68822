// The pattern cache.
#include "engine/images/pattern_cache.h"

#include <new>

#include "engine/script/object_handle.h"

namespace {

QVObject* NoImage(QVObject*, uint32_t) {
    return nullptr;
}

bool NoPattern(QVObject*, QVPatternRef&) {
    return false;
}

QVImage* NoImageOf(QVObject*) {
    return nullptr;
}

}  // namespace

// One entry per image with users, kept in order of first use. The image is held by its handle,
// so an image deleted while its pattern is in use is never reached again.
struct QVPatternCacheEntry {
    QVPatternCacheEntry() = default;
    QVPatternCacheEntry(const QVPatternCacheEntry&) = delete;
    QVPatternCacheEntry& operator=(const QVPatternCacheEntry&) = delete;
    ~QVPatternCacheEntry() {
        QVPatternRelease(pattern);
        if (image != nullptr) image->Release();
    }

    QVPatternCacheEntry* next = nullptr;
    QVObjectHandle* image = nullptr;
    QVPatternRef pattern = nullptr;
    uint32_t users = 0;
};

struct QVPatternCache {
    QVPatternCacheEntry* first = nullptr;
};

extern "C" {

QVPatternImageCalls gQVPatternImageCalls = {NoImage, NoPattern, NoImageOf};

void QVPatternImageCallsReset(void) {
    gQVPatternImageCalls = {NoImage, NoPattern, NoImageOf};
}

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

QVPatternRef QVPatternCacheAcquire(QVPatternCache* cache, uint32_t image_id, QVObject* object) {
    if (cache == nullptr) return nullptr;
    QVObject* image = gQVPatternImageCalls.find_image(object, image_id);
    if (image == nullptr) return nullptr;
    QVPatternCacheEntry** link = &cache->first;
    while (*link != nullptr && ((*link)->image == nullptr || (*link)->image->Get() != image))
        link = &(*link)->next;
    QVPatternCacheEntry* entry = *link;
    if (entry == nullptr) {
        entry = new (std::nothrow) QVPatternCacheEntry;
        if (entry == nullptr) return nullptr;
        QVObjectHandleAssign(entry->image, image);
        if (entry->image == nullptr) {
            delete entry;
            return nullptr;
        }
        *link = entry;
    }
    if (entry->users == 0 && entry->pattern == nullptr &&
        !gQVPatternImageCalls.make_pattern(image, entry->pattern)) {
        entry->pattern = nullptr;
        // Nobody uses it: an entry without a pattern is not kept.
        *link = entry->next;
        delete entry;
        return nullptr;
    }
    entry->users += 1;
    return entry->pattern;
}

void QVPatternCacheRelease(QVPatternCache* cache, QVPatternRef& x_pattern) {
    QVPatternRef pattern = x_pattern;
    x_pattern = nullptr;
    if (cache == nullptr || pattern == nullptr) return;
    for (QVPatternCacheEntry** link = &cache->first; *link != nullptr; link = &(*link)->next) {
        QVPatternCacheEntry* entry = *link;
        if (entry->pattern != pattern) continue;
        if (entry->users > 0) entry->users -= 1;
        if (entry->users == 0) {
            *link = entry->next;
            delete entry;
        }
        return;
    }
}

}  // extern "C"
