// The regular-expression cache over PCRE2's 16-bit library.
#include "engine/exec/regex.h"

#include <new>

#include "foundation/string.h"
#include "foundation/value.h"

// PCRE2 needs this before its header is included: it makes the plain pcre2_ names stand for the
// 16-bit library, whose code units are the size of a char16_t.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

// Bounds on one match, so a pattern that backtracks without end (such as (a+)+$ on a long run
// of a's) gives up instead of hanging the engine.
constexpr uint32_t kMatchLimit = 10000000;
// The match limit above bounds the total work of one match; this one bounds how deeply its
// backtracking nests, and so the memory it can take.
constexpr uint32_t kDepthLimit = 100000;

// One compiled pattern. Because the pattern value is retained, its address cannot be reused by
// another string while the entry lives, so comparing pointers is enough; an equal text held in a
// different value misses and is compiled again.
struct QVRegexCacheEntry {
    pcre2_code* code = nullptr;
    uint32_t group_count = 0;
    size_t error_offset = 0;
    QVStringRef pattern = nullptr;  // retained: its identity is the key
    bool caseless = false;
};

namespace {

QVRegexCacheEntry* gSlots[kQVRegexCacheSlotCount] = {};
uint32_t gCompileCount = 0;
pcre2_match_context* gMatchContext = nullptr;

void FreeEntry(QVRegexCacheEntry* entry) {
    if (entry == nullptr) return;
    pcre2_code_free(entry->code);
    if (entry->pattern != nullptr) QVValueRelease(entry->pattern);
    delete entry;
}

// Made on first use and shared by all handles. QVRegexCacheClear frees it, and the next match
// makes a new one.
pcre2_match_context* MatchContext() {
    if (gMatchContext == nullptr) {
        gMatchContext = pcre2_match_context_create(nullptr);
        if (gMatchContext == nullptr) return nullptr;
        pcre2_set_match_limit(gMatchContext, kMatchLimit);
        pcre2_set_depth_limit(gMatchContext, kDepthLimit);
    }
    return gMatchContext;
}

QVRegexCacheEntry* CompileEntry(QVStringRef pattern, bool caseless) {
    char16_t* owned = nullptr;
    const char16_t* units = QVStringGetCharPtr(pattern, owned);
    if (units == nullptr) return nullptr;
    int error = 0;
    size_t error_offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(units), QVStringGetLength(pattern),
                      caseless ? PCRE2_CASELESS : 0, &error, &error_offset, nullptr);
    // The compiled code keeps no pointer into the pattern text, so a copy made for the call can go
    // at once, whether or not the compile succeeded.
    QVMemoryDeallocate(owned);
    if (code == nullptr) return nullptr;
    auto entry = new (std::nothrow) QVRegexCacheEntry;
    if (entry == nullptr) {
        pcre2_code_free(code);
        return nullptr;
    }
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    entry->code = code;
    entry->group_count = groups;
    entry->error_offset = error_offset;
    entry->pattern = static_cast<QVStringRef>(QVValueRetain(pattern));
    entry->caseless = caseless;
    ++gCompileCount;
    return entry;
}

}  // namespace

QVRegexMatch::~QVRegexMatch() {
    pcre2_match_data_free(static_cast<pcre2_match_data*>(match_data_));
}

uint32_t QVRegexMatch::GetGroupCount() const {
    return entry_->group_count;
}

bool QVRegexMatch::Exec(QVStringRef subject, QVRange range) {
    uint32_t length = QVStringGetLength(subject);
    // The offset is clamped first so that the subtraction cannot wrap. For 10 units, offset 8 with
    // length 5 becomes 8 and 2; offset 12 becomes 10 with length 0.
    if (range.offset > length) range.offset = length;
    if (range.length > length - range.offset) range.length = length - range.offset;
    char16_t* owned = nullptr;
    const char16_t* units = QVStringGetCharPtr(subject, owned);
    if (units == nullptr) return false;
    // The range is passed as a subject of its own, so ^ and lookbehind see nothing of the text
    // before it.
    bool matched = ExecUnits(units + range.offset, range.length);
    QVMemoryDeallocate(owned);
    return matched;
}

bool QVRegexMatch::ExecUnits(const char16_t* units, uint32_t count) {
    // Made once and reused by later matches of this handle. It has room for the whole match and
    // groups 1 to 49.
    if (match_data_ == nullptr) {
        match_data_ = pcre2_match_data_create(kQVRegexCaptureCount, nullptr);
        if (match_data_ == nullptr) return false;
    }
    pcre2_match_context* context = MatchContext();
    if (context == nullptr) return false;
    static const char16_t kNoUnits[1] = {0};
    auto data = static_cast<pcre2_match_data*>(match_data_);
    int found = pcre2_match(entry_->code, reinterpret_cast<PCRE2_SPTR>(count ? units : kNoUnits),
                            count, 0, 0, data, context);
    // A negative value is either no match or an error; starts and ends then keep their earlier
    // contents.
    if (found < 0) return false;
    // 0: the match had more groups than room, and all the room is filled.
    uint32_t filled = found == 0 ? kQVRegexCaptureCount : static_cast<uint32_t>(found);
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
    // The count found is one more than the highest group that took part. For (a)|(b)|(c) on "b" it
    // is 3: group 1 is unset and group 3 lies past the filled pairs, so both get -1.
    for (uint32_t i = 0; i < kQVRegexCaptureCount; ++i) {
        if (i < filled && vector[2 * i] != PCRE2_UNSET) {
            starts[i] = static_cast<int32_t>(vector[2 * i]);
            ends[i] = static_cast<int32_t>(vector[2 * i + 1]);
        } else {
            starts[i] = -1;
            ends[i] = -1;
        }
    }
    return true;
}

extern "C" {

QVRegexMatch* QVRegexCompile(QVStringRef pattern, bool case_sensitive) {
    bool caseless = !case_sensitive;
    int32_t empty_slot = -1;
    for (uint32_t i = 0; i < kQVRegexCacheSlotCount; ++i) {
        QVRegexCacheEntry* entry = gSlots[i];
        if (entry == nullptr) {
            empty_slot = static_cast<int32_t>(i);
            continue;
        }
        if (entry->pattern == pattern && entry->caseless == caseless)
            return new (std::nothrow) QVRegexMatch(entry);
    }
    QVRegexCacheEntry* entry = CompileEntry(pattern, caseless);
    if (entry == nullptr) return nullptr;
    // The handle is made before an entry is evicted, so running out of memory here leaves the
    // cached entries as they were.
    auto match = new (std::nothrow) QVRegexMatch(entry);
    if (match == nullptr) {
        FreeEntry(entry);
        return nullptr;
    }
    // The scan ends with the highest empty slot. From an empty cache the first pattern goes to
    // slot 0, the second moves it to 19, and the third moves the second to 18. With no slot empty,
    // the hash of the pointer picks the entry to free, whatever its age.
    uint32_t target = empty_slot >= 0 ? static_cast<uint32_t>(empty_slot)
                                      : QVHashPointer(pattern) % kQVRegexCacheSlotCount;
    if (empty_slot < 0) FreeEntry(gSlots[target]);
    // The newest is always in slot 0; the one it displaces takes the freed slot.
    gSlots[target] = target == 0 ? nullptr : gSlots[0];
    gSlots[0] = entry;
    return match;
}

void QVRegexCacheClear(void) {
    for (QVRegexCacheEntry*& entry : gSlots) {
        FreeEntry(entry);
        entry = nullptr;
    }
    pcre2_match_context_free(gMatchContext);
    gMatchContext = nullptr;
}

uint32_t QVRegexCacheCompileCount(void) {
    return gCompileCount;
}

}  // extern "C"
