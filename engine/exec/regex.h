// The regular-expression cache: the last 20 compiled patterns, looked up by the identity of the
// pattern value and its case rule, and the match handles made on its entries. Patterns are
// PCRE2's 16-bit form over UTF-16 code units (no UTF mode); a match that reaches the match or
// depth limit counts as no match, as every library error does.
#pragma once

#include <cstdint>

#include "foundation/string.h"

struct QVRegexCacheEntry;

enum : uint32_t {
    kQVRegexCacheSlotCount = 20,
    kQVRegexCaptureCount = 50,
};

// A handle on one cache entry with the capture ranges of its last match: start and end in code
// units from the start of the matched range, -1 and -1 for a group that took no part. It does
// not own the entry, so it lives only while nothing else compiles a pattern.
class QVRegexMatch {
public:
    explicit QVRegexMatch(QVRegexCacheEntry* entry) : entry_(entry) {}
    ~QVRegexMatch();
    QVRegexMatch(const QVRegexMatch&) = delete;
    QVRegexMatch& operator=(const QVRegexMatch&) = delete;

    // True on a match anywhere in the range, the ranges filled; false for no match and for any
    // library error (the limits, running out of memory).
    [[nodiscard]] bool Exec(QVStringRef subject, QVRange range);
    // The same over code units already in hand.
    [[nodiscard]] bool ExecUnits(const char16_t* units, uint32_t count);
    // The pattern's count of capture groups.
    uint32_t GetGroupCount() const;

    int32_t starts[kQVRegexCaptureCount];
    int32_t ends[kQVRegexCaptureCount];

private:
    QVRegexCacheEntry* entry_;
    void* match_data_ = nullptr;
};

extern "C" {

// A new handle on the pattern's entry, compiling the pattern on a miss; none when it does not
// compile (the cache then stays as it was) or memory runs out.
QVRegexMatch* QVRegexCompile(QVStringRef pattern, bool case_sensitive);
// Frees every entry; at engine close and when the global properties are reset.
void QVRegexCacheClear(void);
// How many patterns the cache has compiled since start-up: tests watch it for recompiles.
uint32_t QVRegexCacheCompileCount(void);

}  // extern "C"
