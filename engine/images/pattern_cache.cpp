// The pattern cache.
#include "engine/images/pattern_cache.h"

#include <new>

#include "engine/script/object_handle.h"
#include "foundation/assert.h"

// One entry per image with users, kept in order of first use. The image is held by its handle,
// so an image deleted while its pattern is in use is never reached again.
struct QVPatternCacheEntry {
    QVPatternCacheEntry() = default;
    // The destructor gives back the handle and the pattern, so a copy would release both twice.
    QVPatternCacheEntry(const QVPatternCacheEntry&) = delete;
    QVPatternCacheEntry& operator=(const QVPatternCacheEntry&) = delete;
    ~QVPatternCacheEntry() {
        QVPatternRelease(pattern);
        if (image != nullptr) image->Release();
    }

    QVPatternCacheEntry* next = nullptr;
    QVObjectHandle* image = nullptr;
    QVPatternRef pattern = nullptr;
    // Counts acquires not yet released. The entry holds one pattern reference however many users
    // there are.
    uint32_t users = 0;
};

struct QVPatternCache {
    QVPatternCacheEntry* first = nullptr;
    QVPatternImageFinder* finder = nullptr;
    // Tells a finder left out on purpose from one not set yet; Acquire asserts on it.
    bool finder_absent = false;
};

extern "C" {

QVPatternCache* gQVPatternCache = nullptr;

bool QVPatternCacheInit(QVPatternImageFinder* finder) {
    if (gQVPatternCache == nullptr) gQVPatternCache = new (std::nothrow) QVPatternCache;
    if (gQVPatternCache == nullptr) return false;
    // A repeated call keeps the existing entries and replaces just the finder.
    gQVPatternCache->finder = finder;
    return true;
}

// Entries go whatever their user count, so a pattern that must outlive the cache needs a reference
// of its own.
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

QVPatternImageFinder* QVPatternCacheGetFinder(const QVPatternCache* cache) {
    return cache != nullptr ? cache->finder : nullptr;
}

void QVPatternCacheSetFinder(QVPatternCache* cache, QVPatternImageFinder* finder) {
    if (cache != nullptr) cache->finder = finder;
}

void QVPatternCacheDeclareFinderAbsent(QVPatternCache* cache) {
    if (cache != nullptr) cache->finder_absent = true;
}

// The returned pattern is borrowed: no reference is added for the caller, and each successful call
// needs one QVPatternCacheRelease.
QVPatternRef QVPatternCacheAcquire(QVPatternCache* cache, uint32_t image_id, QVObject* object) {
    if (cache == nullptr) return nullptr;
    if (cache->finder == nullptr) {
        QV_ASSERT(cache->finder_absent);
        return nullptr;
    }
    QVObject* image = cache->finder->FindImage(object, image_id);
    if (image == nullptr) return nullptr;
    // Walks the pointers that lead to entries, so appending at the end and unlinking need no
    // special case for the first one.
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
    // True for an entry just added; one found in the list already has its pattern and is shared.
    if (entry->users == 0 && entry->pattern == nullptr &&
        !cache->finder->MakePattern(image, entry->pattern)) {
        // Cleared so the entry's destructor does not release whatever the failed call left there.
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
    // The caller's variable is cleared in every case, even without a cache.
    x_pattern = nullptr;
    if (cache == nullptr || pattern == nullptr) return;
    for (QVPatternCacheEntry** link = &cache->first; *link != nullptr; link = &(*link)->next) {
        QVPatternCacheEntry* entry = *link;
        // Matched by pattern, not by image, so an entry can be released after its image is
        // deleted. After two acquires of one image the first release leaves 1 user and the second
        // deletes the entry.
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
