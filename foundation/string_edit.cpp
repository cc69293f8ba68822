// In-place editing of mutable strings. Text stays native while every character has a native
// form and switches to UTF-16 the moment one does not; the cached facts stay set only where an
// edit cannot change them.
#include <cstring>

#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/string_private.h"
#include "foundation/unicode.h"

namespace {

// Edits run in stages: Prepare makes the string direct with text in a buffer that can be
// reallocated, Splice picks the storage form and opens or closes a gap, and Write fills it. Native
// appends first try a plain copy into spare room. Find-and-replace collects its result in a
// Builder whose buffer then takes the place of the old one, while case mapping works in place on
// native bytes and adopts a new buffer for UTF-16. On the splice path a source that shares the
// string's text is copied first, because the buffer may move or be freed. Lengths leave out the
// zero unit kept after the text, capacities include it.
constexpr uint32_t kEditCleared = kQVStringFlagNumeric | kQVStringFlagFactsKnown;

QVStringRecord* Record(QVStringRef string) {
    return QVStringGetRecord(string);
}

size_t UnitSize(const QVStringRecord* record) {
    return QVStringRecordIsUnicode(record) ? 2 : 1;
}

char* Bytes(QVStringRecord* record) {
    return static_cast<char*>(record->chars);
}

// A failed attempt to give memory back is no failure of the edit.
void Shrink(QVStringRecord* record) {
    // Reallocates when the text and its terminator take less than half of the capacity, so small
    // removals do not each cost a reallocation. With a capacity of 4096, a length of 2047 stays
    // (2048 is not below 2048) and a length of 2046 shrinks.
    uint32_t length = record->direct.length;
    if (record->direct.capacity == 0 || uint64_t(length) + 1 >= record->direct.capacity / 2) return;
    size_t bytes;
    uint32_t capacity;
    // Remembered before the attempt, so that the reset below drops an error raised here but not
    // one that was already pending.
    bool was_pending = QVErrorIsPending();
    void* chars;
    if (QVStringComputeCapacity(length, QVStringRecordIsUnicode(record), bytes, capacity) &&
        QVMemoryReallocate(record->chars, bytes, chars)) {
        // The buffer may have moved: pointers into the text taken before a call to Shrink must be
        // fetched again.
        record->chars = chars;
        record->direct.capacity = capacity;
    } else if (!was_pending) {
        QVErrorReset();
    }
}

// Makes room for `count` units at `index` (terminator moved); nothing changes on failure.
bool OpenGap(QVStringRecord* record, uint32_t index, uint64_t count) {
    if (count == 0) return true;
    // Sums are taken in 64 bits, so that a length near the 32-bit limit is rejected by the test
    // below instead of wrapping to a small number.
    uint64_t length = record->direct.length;
    uint64_t new_length = length + count;
    if (count >= 0x7FFFFFFF || new_length > kQVStringMaximumLength)
        return QVErrorThrowOutOfMemory();
    size_t unit = UnitSize(record);
    // The extra unit is the terminator: with a length of 5 and a count of 3, a capacity of 8 is
    // too small and 9 is enough.
    if (record->direct.capacity == 0 || record->direct.capacity < new_length + 1) {
        size_t bytes;
        uint32_t capacity;
        if (!QVStringComputeCapacity(new_length, unit == 2, bytes, capacity)) return false;
        void* chars;
        if (!QVMemoryReallocate(record->chars, bytes, chars)) return false;
        // The record changes only after the reallocation has succeeded, which is what keeps it
        // intact on the failure paths above.
        record->chars = chars;
        record->direct.capacity = capacity;
    }
    char* bytes = Bytes(record);
    // Regions overlap, hence memmove. With length 5, index 2 and count 3, the four units from 2 on
    // (three of text and the terminator) move to 5, and units 2 to 4 are left with stale content
    // for the caller to overwrite.
    std::memmove(bytes + (index + count) * unit, bytes + size_t(index) * unit,
                 (length - index + 1) * unit);
    record->direct.length = uint32_t(new_length);
    return true;
}

// Removes `count` units at `index`; the caller must have clamped both to the length, as nothing is
// checked here. The terminator travels with the tail: removing 2 units at 1 from a text of 5 moves
// three units, the last two of text and the zero.
void CloseGap(QVStringRecord* record, uint32_t index, uint32_t count) {
    if (count == 0) return;
    size_t unit = UnitSize(record);
    uint32_t length = record->direct.length;
    char* bytes = Bytes(record);
    std::memmove(bytes + size_t(index) * unit, bytes + (size_t(index) + count) * unit,
                 (size_t(length) - index - count + 1) * unit);
    record->direct.length = length - count;
    // Comes after the new length is stored, because Shrink works out the wanted capacity from it.
    Shrink(record);
}

// True for an empty run, so inserting nothing does not push native text into UTF-16.
bool AllNative(const char16_t* units, size_t count) {
    char native;
    for (size_t i = 0; i < count; ++i)
        if (!QVNativeCharFromUnicode(units[i], native)) return false;
    return true;
}

// What an edit writes: native bytes or UTF-16 units.
struct Source {
    const void* chars;
    // Counted in units of the source's own form: bytes when `native` is set, otherwise 16-bit
    // units.
    size_t count;
    bool native;
};

// The source repeated `repeat` times into the gap at `index`.
void Write(QVStringRecord* record, uint32_t index, const Source& source, uint32_t repeat) {
    // The record's form decides the output and the source's form the input, which gives four
    // cases: two plain copies and two conversions. One native byte corresponds to one UTF-16 unit,
    // so the gap has the same number of units in each case. The source must not overlap the gap,
    // since memcpy is used.
    bool unicode = QVStringRecordIsUnicode(record);
    for (uint32_t r = 0; r < repeat; ++r, index += uint32_t(source.count)) {
        if (unicode) {
            char16_t* out = static_cast<char16_t*>(record->chars) + index;
            if (source.native)
                QVNativeCharsToUnicode(static_cast<const char*>(source.chars), source.count, out);
            else
                std::memcpy(out, source.chars, source.count * sizeof(char16_t));
        } else {
            char* out = Bytes(record) + index;
            if (source.native) {
                std::memcpy(out, source.chars, source.count);
            } else {
                // Splice sends a source here for native text only after AllNative has accepted it,
                // so on that path the replacement character is not needed.
                size_t written;
                // Unmappable units become '?'.
                (void)QVNativeCharsFromUnicode(static_cast<const char16_t*>(source.chars),
                                               source.count, out, written, '?');
            }
        }
    }
}

// Native text becomes UTF-16 with the units [start, start + removed) replaced by the source,
// all in one new buffer so that a failure leaves the string untouched.
bool RebuildAsUnicode(QVStringRecord* record, uint32_t start, uint32_t removed,
                      const Source& source, uint32_t repeat) {
    uint32_t length = record->direct.length;
    uint64_t inserted = uint64_t(source.count) * repeat;
    // For "abc" with start 1, removed 1 and a single unit repeated twice, the new length is 3 - 1
    // + 2 = 4: "a" goes to 0, "c" to 3, and units 1 and 2 are left for Write.
    uint64_t new_length = uint64_t(length) - removed + inserted;
    if (inserted >= 0x7FFFFFFF || new_length > kQVStringMaximumLength)
        return QVErrorThrowOutOfMemory();
    size_t bytes;
    uint32_t capacity;
    if (!QVStringComputeCapacity(new_length, true, bytes, capacity)) return false;
    void* buffer;
    if (!QVMemoryAllocate(bytes, buffer)) return false;
    auto units = static_cast<char16_t*>(buffer);
    const char* chars = QVStringRecordNative(record);
    QVNativeCharsToUnicode(chars, start, units);
    uint32_t tail = start + removed;
    QVNativeCharsToUnicode(chars + tail, length - tail, units + start + inserted);
    units[new_length] = 0;
    // The old text is freed once both its head and its tail have been converted. From here on
    // nothing can fail, and a source that pointed into the old buffer would be dangling, which is
    // why callers copy such sources first.
    QVStringRecordFreeChars(record);
    record->chars = units;
    record->direct.length = uint32_t(new_length);
    record->direct.capacity = capacity;
    // Must be set before Write is called, because Write reads this flag to choose between bytes
    // and 16-bit units.
    record->header.flags |= kQVStringFlagUnicode;
    // The facts go because this path is taken for a source holding at least one unit without a
    // native form.
    record->header.flags &= ~(kQVStringFlagFacts | kEditCleared);
    Write(record, start, source, repeat);
    return true;
}

// The core of every edit: the units [start, start + removed) of a direct mutable string give
// way to the source, repeated. The range is already clamped.
bool Splice(QVStringRecord* record, uint32_t start, uint32_t removed, const Source& source,
            uint32_t repeat = 1) {
    // Three outcomes: native text with a native source stays native, native text with a unit that
    // has no native form is rebuilt as UTF-16, and UTF-16 text stays UTF-16 whatever the source
    // is.
    bool unicode = QVStringRecordIsUnicode(record);
    // Whether UTF-16 units all have a native form matters to native text, and to UTF-16 text
    // that is native-representable.
    bool source_native = source.native;
    // The scan costs time proportional to the source, so it is left out for UTF-16 text that is
    // not marked native-representable: its result could not change anything there.
    if (!source_native &&
        (!unicode || (record->header.flags & kQVStringFlagNativeRepresentable) != 0))
        source_native = AllNative(static_cast<const char16_t*>(source.chars), source.count);
    if (!unicode && !source_native) return RebuildAsUnicode(record, start, removed, source, repeat);
    uint64_t inserted = uint64_t(source.count) * repeat;
    if (inserted >= 0x7FFFFFFF) return QVErrorThrowOutOfMemory();
    // Only the difference in size is opened or closed, and Write then covers the removed units as
    // well. With start 2, removed 1 and inserted 4, a gap of 3 opens at 3 and units 2 to 5 are
    // written. With removed 4 and inserted 1, three units are closed at 3 and unit 2 is written.
    if (inserted > removed) {
        if (!OpenGap(record, start + removed, inserted - removed)) return false;
    } else if (removed > inserted) {
        CloseGap(record, start + uint32_t(inserted), removed - uint32_t(inserted));
    }
    // Follows the gap change because that may reallocate; Write takes the buffer address from the
    // record afresh.
    Write(record, start, source, repeat);
    uint32_t& flags = record->header.flags;
    if (!unicode) {
        // Native bytes have a native form by definition, so the facts can be set without looking
        // at the text.
        flags |= kQVStringFlagFacts;
    } else if (!source.native) {
        // Units keep the string native-representable only when they all have a native form.
        bool representable = (flags & kQVStringFlagNativeRepresentable) != 0 && source_native;
        // Cleared as a group and then set as a group, so that no single fact from before the edit
        // survives when the new units break it. A native source skips this branch, since it cannot
        // introduce a unit without a native form.
        flags &= ~kQVStringFlagFacts;
        if (representable) flags |= kQVStringFlagFacts;
    }
    flags &= ~kEditCleared;
    return true;
}

// The edited string made direct. False when it had to copy its text and could not.
bool Prepare(QVStringRef string, QVStringRecord*& r_record) {
    // Indirection is resolved first, because the inline test and the direct fields below have
    // meaning only for a direct record.
    if (!QVStringResolveIndirect(string)) return false;
    QVStringRecord* record = Record(string);
    if (QVStringRecordHasInlineText(record)) {
        // Text inside the record cannot be reallocated: it moves to a buffer of its own.
        size_t bytes = (size_t(record->direct.length) + 1) * UnitSize(record);
        // The copy takes the terminator along and has no spare room: capacity is exactly length +
        // 1, so a following insertion reallocates. On failure the text is still inline and
        // unchanged.
        void* chars;
        if (!QVMemoryAllocateCopy(record->chars, bytes, chars)) return false;
        record->chars = chars;
        record->direct.capacity = record->direct.length + 1;
    }
    r_record = record;
    return true;
}

// An index past the end means the end. The append calls rely on this by passing UINT32_MAX, as
// they do not know the length before the string has been made direct.
uint32_t ClampIndex(const QVStringRecord* record, uint32_t index) {
    return index < record->direct.length ? index : record->direct.length;
}

// A source that points into the string's own buffer is copied first: the edit may move it.
bool IsInside(const QVStringRecord* record, const void* chars) {
    auto begin = static_cast<const char*>(record->chars);
    // The terminator's unit counts as inside, so a pointer to the very end of the text is
    // recognised too.
    auto end = begin + (size_t(record->direct.length) + 1) * UnitSize(record);
    auto p = static_cast<const char*>(chars);
    return p >= begin && p < end;
}

bool SpliceRun(QVStringRef string, uint32_t start, uint32_t removed, Source source,
               bool clamp_start) {
    QVStringRecord* record;
    if (!Prepare(string, record)) return false;
    if (clamp_start) start = ClampIndex(record, start);
    // Tested after Prepare, so even an empty insertion leaves the string direct, and it can fail
    // if that needs memory.
    if (source.count == 0 && removed == 0) return true;
    void* copy = nullptr;
    if (source.count != 0 && IsInside(record, source.chars)) {
        size_t bytes = source.count * (source.native ? 1 : 2);
        // Copies only the units to be inserted. Without this, opening the gap could shift the
        // source or free the buffer it lies in before Write reads it.
        if (!QVMemoryAllocateCopy(source.chars, bytes, copy)) return false;
        source.chars = copy;
    }
    bool ok = Splice(record, start, removed, source);
    QVMemoryDeallocate(copy);
    return ok;
}

// A private immutable copy of a range of the edited string, so that it can be inserted into
// itself as it was before the edit.
bool CopyOfSelf(QVStringRef string, QVRange range, QVStringRef& r_copy) {
    // The range is resolved by QVStringGetText against the present text, before any part of it has
    // moved; the caller owns the copy and releases it after the edit.
    QVStringText text = QVStringGetText(string, range);
    if (text.native)
        return QVStringCreateWithNativeChars(static_cast<const char*>(text.chars), text.length,
                                             r_copy);
    return QVStringCreateUnicodeWithChars(static_cast<const char16_t*>(text.chars), text.length,
                                          r_copy);
}

bool IsSameText(QVStringRef a, QVStringRef b) {
    // Compares the direct records behind both references, so a string that reaches the same text
    // through indirection counts as the same, not just an identical reference.
    return QVStringGetDirectRecord(a) == QVStringGetDirectRecord(b);
}

bool InsertSubstring(QVStringRef string, uint32_t index, QVStringRef other, QVRange range,
                     bool at_end) {
    QVStringRef copy = nullptr;
    if (IsSameText(string, other)) {
        if (!CopyOfSelf(other, range, copy)) return false;
        other = copy;
        // The copy holds just the wanted range, so from here on the range is the whole of it;
        // applying the old offset again would cut the text twice.
        range = QVRange{0, UINT32_MAX};
    }
    QVStringText text = QVStringGetText(other, range);
    QVStringRecord* record;
    bool ok = Prepare(string, record);
    if (ok && text.length != 0) {
        // The length is read after Prepare, when the record is certain to be direct. An empty
        // source skips the splice but has still made the string direct.
        if (at_end) index = record->direct.length;
        ok = Splice(record, ClampIndex(record, index), 0,
                    Source{text.chars, text.length, text.native});
    }
    QVValueRelease(copy);
    return ok;
}

uint32_t CodepointUnits(uint32_t codepoint, char16_t (&r_units)[2]) {
    // Values up to 0xFFFF are written as they are, surrogate values included, without any check.
    if (codepoint <= 0xFFFF) {
        r_units[0] = char16_t(codepoint);
        return 1;
    }
    // 0xD7C0 is 0xD800 - 0x40, which takes the 0x10000 offset of the pair out in the same
    // addition. For U+1F600, the shift gives 0x7D and the first unit 0xD83D; the low ten bits are
    // 0x200 and the second unit is 0xDE00. The arithmetic holds for code points up to 0x10FFFF.
    r_units[0] = char16_t(0xD7C0 + (codepoint >> 10));
    r_units[1] = char16_t(0xDC00 + (codepoint & 0x3FF));
    return 2;
}

// A null locale maps case as the root locale does.
QVUnicodeLocaleRef UnicodeLocaleOf(QVLocale* locale) {
    return QVLocaleGetUnicodeLocale(locale);
}

// Replaces a UTF-16 string's text with a buffer of `count` + 1 units from the Unicode layer.
void AdoptUnits(QVStringRecord* record, char16_t* units, uint32_t count) {
    // The record takes over `units`, so the caller must not free it. The facts are dropped because
    // mapped text may differ from the old in whether it has a native form.
    QVStringRecordFreeChars(record);
    record->chars = units;
    record->direct.length = count;
    record->direct.capacity = count + 1;
    record->header.flags &= ~(kQVStringFlagFacts | kEditCleared);
}

using UnitMapping = bool (*)(const char16_t*, uint32_t, QVUnicodeLocaleRef, char16_t*&, uint32_t&);

bool MapCase(QVStringRef string, void (*native_map)(char*, size_t), UnitMapping unit_map,
             QVUnicodeLocaleRef locale) {
    QVStringRecord* record;
    if (!Prepare(string, record)) return false;
    if (!QVStringRecordIsUnicode(record)) {
        // The native tables map byte to byte, so length and buffer stay as they are and no memory
        // is needed. The locale does not reach this branch: it affects UTF-16 text alone.
        native_map(Bytes(record), record->direct.length);
        record->header.flags |= kQVStringFlagFacts;
        record->header.flags &= ~kEditCleared;
        return true;
    }
    char16_t* units;
    uint32_t count;
    // Mapping UTF-16 can change the length, as when "ß" becomes "SS" in upper case, so the result
    // comes in a new buffer. The old text is given up only after the mapping has succeeded.
    if (!unit_map(QVStringRecordUnits(record), record->direct.length, locale, units, count))
        return false;
    AdoptUnits(record, units, count);
    return true;
}

// Gives case folding the signature MapCase expects; the locale is dropped because folding takes
// none.
bool FoldUnits(const char16_t* units, uint32_t count, QVUnicodeLocaleRef, char16_t*& r_units,
               uint32_t& r_count) {
    return QVUnicodeFold(units, count, r_units, r_count);
}

// A text builder for find-and-replace: starts at 4096 units and doubles.
struct Builder {
    void* chars = nullptr;
    // Bytes per unit. It has to be set before the first append, because length and capacity count
    // units and buffer sizes are computed from it.
    size_t unit = 1;
    uint64_t length = 0;
    uint64_t capacity = 0;

    bool Reserve(uint64_t extra) {
        // Room for the terminator is always included, so even an append of nothing allocates a
        // buffer. That lets an edit that removes the whole text finish with a valid empty string.
        uint64_t needed = length + extra + 1;
        if (needed - 1 > kQVStringMaximumLength) return QVErrorThrowOutOfMemory();
        if (needed <= capacity) return true;
        // Doubling keeps the number of reallocations small while text grows: a first need of 5000
        // units takes 8192. The length limit above bounds the loop.
        uint64_t size = capacity == 0 ? 4096 : capacity;
        while (size < needed)
            size *= 2;
        void* resized;
        if (chars == nullptr ? !QVMemoryAllocate(size * unit, resized)
                             : !QVMemoryReallocate(chars, size * unit, resized))
            return false;
        chars = resized;
        capacity = size;
        return true;
    }
    bool Append(const void* source, uint64_t count) {
        if (!Reserve(count)) return false;
        std::memcpy(static_cast<char*>(chars) + length * unit, source, count * unit);
        length += count;
        return true;
    }
    bool AppendNativeAsUnits(const char* source, uint64_t count) {
        if (!Reserve(count)) return false;
        // Each byte becomes one unit, so `count` serves both for the room reserved and for the
        // length; this needs a builder with `unit` 2.
        QVNativeCharsToUnicode(source, count, static_cast<char16_t*>(chars) + length);
        length += count;
        return true;
    }
    // Hands the text to the record (terminated, capacity = the builder's size).
    void Finish(QVStringRecord* record) {
        // Needs at least one earlier append, which both callers guarantee by finishing only after
        // a replacement. The flags are left to the caller.
        std::memset(static_cast<char*>(chars) + length * unit, 0, unit);
        QVStringRecordFreeChars(record);
        record->chars = chars;
        record->direct.length = uint32_t(length);
        record->direct.capacity = uint32_t(capacity > UINT32_MAX ? UINT32_MAX : capacity);
        // Ownership has passed to the record; without this the destructor would free the string's
        // new text. When a caller returns early instead, the destructor frees the partial result
        // and the string keeps its old text.
        chars = nullptr;
    }
    ~Builder() { QVMemoryDeallocate(chars); }
};

bool ReplaceNative(QVStringRecord* record, const char* pattern, uint32_t pattern_length,
                   const char* replacement, uint32_t replacement_length,
                   QVStringCompareOption option) {
    char* text = Bytes(record);
    uint32_t length = record->direct.length;
    if (length == 0 || pattern_length == 0) return true;
    // Relies on the order of the option values: the caseless ones start at
    // kQVStringCompareCaseless.
    bool caseless = option >= kQVStringCompareCaseless;
    // One byte for one byte changes no positions, so the text is overwritten in place without a
    // builder. In caseless matching both sides are folded for the comparison, but the replacement
    // is stored as given.
    if (pattern_length == 1 && replacement_length == 1) {
        char wanted = caseless ? QVNativeCharFold(pattern[0]) : pattern[0];
        for (uint32_t i = 0; i < length; ++i) {
            char c = caseless ? QVNativeCharFold(text[i]) : text[i];
            if (c == wanted) text[i] = replacement[0];
        }
    } else {
        Builder builder;
        uint32_t position = 0;
        bool replaced = false;
        uint32_t offset;
        // Finds one occurrence at a time, with `offset` counted from `position`. For "a--b--c"
        // with "--" to "+": offset 1 appends "a+" and moves to 3, offset 1 again appends "b+" and
        // moves to 6, and the tail "c" gives "a+b+c". Inserted text is not searched again, and
        // occurrences do not overlap.
        while (position < length && QVNativeCharsFind(text + position, length - position, pattern,
                                                      pattern_length, 1, option, offset) == 1) {
            if (!builder.Append(text + position, offset) ||
                !builder.Append(replacement, replacement_length))
                return false;
            position += offset + pattern_length;
            replaced = true;
        }
        // When nothing was found the builder has allocated nothing and the text stays in its
        // buffer. The tail is appended before Finish, which frees the buffer that `text` points
        // into.
        if (replaced) {
            if (!builder.Append(text + position, length - position)) return false;
            builder.Finish(record);
        }
    }
    record->header.flags |= kQVStringFlagFacts;
    record->header.flags &= ~kEditCleared;
    return true;
}

// Whether a pattern or replacement can take part in native-only work: native text, or UTF-16
// text that is all native (then a native copy is made). False with an error pending when the
// copy cannot be made.
bool NativeEquivalent(QVStringRef string, bool& r_native, QVStringRef& r_holder) {
    // The return value tells of errors only; whether native work is possible is in `r_native`. A
    // copy put in `r_holder` belongs to the caller, and a null holder with `r_native` set means
    // the string itself can be used.
    r_holder = nullptr;
    r_native = QVStringIsNative(string);
    if (r_native) return true;
    // Brings the cached facts up to date first, since QVStringCanBeNative is asked right after and
    // edits clear the flag that marks them as known.
    QVStringCheckFacts(string);
    if (!QVStringCanBeNative(string)) return true;
    if (!QVStringNativeCopy(string, r_holder)) return false;
    r_native = true;
    return true;
}

bool FindAndReplace(QVStringRef string, QVStringRef pattern, QVStringRef replacement,
                    QVStringCompareOption option) {
    QVStringRecord* record;
    if (!Prepare(string, record)) return false;
    if (QVStringIsEmpty(pattern)) return true;
    bool string_native = !QVStringRecordIsUnicode(record);
    // Avoids turning the string into UTF-16 for a pattern that can have no match in native text.
    if (string_native && QVStringCantBeEqualToNative(pattern, option)) return true;

    if (string_native) {
        // Native text with a pattern and a replacement that can be native stays native.
        QVStringRef p = nullptr, r = nullptr;
        // The replacement is examined only when the pattern can be native, as one side without a
        // native form already rules out the native path. Both holders are released before any
        // return below.
        bool p_native = false, r_native = false;
        bool ok = NativeEquivalent(pattern, p_native, p) &&
                  (!p_native || NativeEquivalent(replacement, r_native, r));
        if (ok && p_native && r_native) {
            QVStringText pt = QVStringGetText(p ? p : pattern, QVRange{0, UINT32_MAX});
            QVStringText rt = QVStringGetText(r ? r : replacement, QVRange{0, UINT32_MAX});
            ok = ReplaceNative(record, static_cast<const char*>(pt.chars), pt.length,
                               static_cast<const char*>(rt.chars), rt.length, option);
        }
        QVValueRelease(p);
        QVValueRelease(r);
        // Leaves on an error or when the native path has done the work; otherwise the replacement
        // goes on in UTF-16.
        if (!ok || (p_native && r_native)) return ok;
    }

    // Asked before the text changes, because the answer is needed at the end to decide whether the
    // result can keep its facts.
    bool representable = QVStringCanBeNative(string);
    if (!QVStringMakeUnicode(string)) return false;
    if (record->direct.length == 0) return true;
    QVStringText rt = QVStringGetText(replacement, QVRange{0, UINT32_MAX});
    Builder builder;
    builder.unit = 2;
    // Read after the conversion to UTF-16, which may have replaced the buffer. It stays valid
    // through the loop because the string is searched in its old form until Finish swaps in the
    // new text.
    auto units = static_cast<const char16_t*>(record->chars);
    uint32_t length = record->direct.length;
    uint32_t position = 0;
    bool replaced = false;
    QVRange found;
    while (position < length && QVStringFindInRange(string, QVRange{position, length - position},
                                                    pattern, option, found)) {
        if (!builder.Append(units + position, found.offset - position)) return false;
        if (!(rt.native ? builder.AppendNativeAsUnits(static_cast<const char*>(rt.chars), rt.length)
                        : builder.Append(rt.chars, rt.length)))
            return false;
        // An occurrence always covers at least one unit, so the walk moves on.
        position = found.offset + (found.length != 0 ? found.length : 1);
        replaced = true;
    }
    if (replaced) {
        if (position < length && !builder.Append(units + position, length - position)) return false;
        builder.Finish(record);
    }
    uint32_t& flags = record->header.flags;
    flags &= ~(kEditCleared | kQVStringFlagFacts);
    // The result is made of pieces of the old text and of the replacement, so it can be native
    // when both can. The test holds for zero replacements as well.
    if (representable && (rt.native || QVStringCanBeNative(replacement)))
        flags |= kQVStringFlagFacts;
    return true;
}

// The common append of native bytes to a direct native string with room to spare, without
// the general machinery. memmove, as the bytes may come from the string itself.
inline bool AppendNativeInPlace(QVStringRef string, const void* chars, size_t count) {
    // Fails without touching the string when the text is indirect, UTF-16 or short of room, and
    // the caller then takes the general path. The comparison reserves the terminator: with length
    // 5 and capacity 8, two bytes fit and three do not. A capacity of 0 never passes.
    QVStringRecord* record = Record(string);
    uint32_t flags = record->header.flags;
    uint32_t length = record->direct.length;
    if ((flags & (kQVStringFlagIndirect | kQVStringFlagUnicode)) != 0 ||
        uint64_t(length) + count >= record->direct.capacity)
        return false;
    char* bytes = Bytes(record);
    if (count > 0) std::memmove(bytes + length, chars, count);
    length += uint32_t(count);
    // Written after the bytes are moved, since the old terminator has been overwritten by them.
    bytes[length] = 0;
    record->direct.length = length;
    record->header.flags = (flags | kQVStringFlagFacts) & ~kEditCleared;
    return true;
}

}  // namespace

extern "C" {

// ---- Append, prepend, insert ------------------------------------------------------------

bool QVStringAppend(QVStringRef string, QVStringRef other) {
    // Looks through indirection in the source only; the target's state is checked by the in-place
    // append. If that declines, the general path handles UTF-16, growth and self-appending.
    const QVStringRecord* source = QVStringGetDirectRecord(other);
    if (!QVStringRecordIsUnicode(source) &&
        AppendNativeInPlace(string, source->chars, source->direct.length))
        return true;
    return InsertSubstring(string, UINT32_MAX, other, QVRange{0, UINT32_MAX}, true);
}
bool QVStringAppendPieces(QVStringRef string, const QVStringPiece* pieces, uint32_t count) {
    // Native pieces that fit in the room a direct native string has spare are copied in place.
    QVStringRecord* record = Record(string);
    uint32_t flags = record->header.flags;
    // Summed in 64 bits over all pieces before a byte is written, so the string is never left with
    // some of the pieces appended. The loop stops at the first piece that is not native.
    uint64_t total = 0;
    bool native = (flags & (kQVStringFlagIndirect | kQVStringFlagUnicode)) == 0;
    for (uint32_t i = 0; native && i < count; ++i) {
        const QVStringPiece& piece = pieces[i];
        if (piece.string == nullptr) {
            total += piece.length;
            continue;
        }
        const QVStringRecord* source = QVStringGetDirectRecord(piece.string);
        native = !QVStringRecordIsUnicode(source);
        total += source->direct.length;
    }
    // `native` is tested first, so the direct fields are read only for a direct record. Otherwise
    // the pieces are joined into one string and appended, which also covers pieces that refer to
    // the string itself.
    if (!native || record->direct.length + total >= record->direct.capacity) {
        QVStringRef joined;
        if (!QVStringCreateWithPieces(pieces, count, joined)) return false;
        bool appended = QVStringAppend(string, joined);
        QVValueRelease(joined);
        return appended;
    }
    char* bytes = Bytes(record);
    uint32_t length = record->direct.length;
    for (uint32_t i = 0; i < count; ++i) {
        const QVStringPiece& piece = pieces[i];
        const char* chars = piece.chars;
        uint32_t size = piece.length;
        if (piece.string != nullptr) {
            // The string's stored length changes only after the loop, so a piece that is the
            // string itself gives its original text. With "ab" and the pieces "," and itself: ","
            // goes to 2, then two bytes from 0 go to 3, giving "ab,ab".
            const QVStringRecord* source = QVStringGetDirectRecord(piece.string);
            chars = static_cast<const char*>(source->chars);
            size = source->direct.length;
        }
        // memmove, as a piece may be the string's own text.
        std::memmove(bytes + length, chars, size);
        length += size;
    }
    bytes[length] = 0;
    record->direct.length = length;
    record->header.flags = (flags | kQVStringFlagFacts) & ~kEditCleared;
    return true;
}
bool QVStringAppendSubstring(QVStringRef string, QVStringRef other, QVRange range) {
    return InsertSubstring(string, UINT32_MAX, other, range, true);
}
bool QVStringAppendChars(QVStringRef string, const char16_t* units, size_t count) {
    return SpliceRun(string, UINT32_MAX, 0, Source{units, count, false}, true);
}
bool QVStringAppendNativeChars(QVStringRef string, const char* chars, size_t count) {
    if (AppendNativeInPlace(string, chars, count)) return true;
    return SpliceRun(string, UINT32_MAX, 0, Source{chars, count, true}, true);
}
bool QVStringAppendChar(QVStringRef string, char16_t unit) {
    return SpliceRun(string, UINT32_MAX, 0, Source{&unit, 1, false}, true);
}
bool QVStringAppendNativeChar(QVStringRef string, char native) {
    if (AppendNativeInPlace(string, &native, 1)) return true;
    return SpliceRun(string, UINT32_MAX, 0, Source{&native, 1, true}, true);
}
bool QVStringAppendCodepoint(QVStringRef string, uint32_t codepoint) {
    char16_t units[2];
    // The call that fills `units` runs while the Source is being built; the Source has only the
    // array's address, so the filled units are there when SpliceRun starts.
    return SpliceRun(string, UINT32_MAX, 0, Source{units, CodepointUnits(codepoint, units), false},
                     true);
}

bool QVStringPrepend(QVStringRef string, QVStringRef other) {
    return InsertSubstring(string, 0, other, QVRange{0, UINT32_MAX}, false);
}
bool QVStringPrependSubstring(QVStringRef string, QVStringRef other, QVRange range) {
    return InsertSubstring(string, 0, other, range, false);
}
bool QVStringPrependChars(QVStringRef string, const char16_t* units, size_t count) {
    return SpliceRun(string, 0, 0, Source{units, count, false}, true);
}
bool QVStringPrependNativeChars(QVStringRef string, const char* chars, size_t count) {
    return SpliceRun(string, 0, 0, Source{chars, count, true}, true);
}
bool QVStringPrependChar(QVStringRef string, char16_t unit) {
    return SpliceRun(string, 0, 0, Source{&unit, 1, false}, true);
}
bool QVStringPrependNativeChar(QVStringRef string, char native) {
    return SpliceRun(string, 0, 0, Source{&native, 1, true}, true);
}
bool QVStringPrependCodepoint(QVStringRef string, uint32_t codepoint) {
    char16_t units[2];
    return SpliceRun(string, 0, 0, Source{units, CodepointUnits(codepoint, units), false}, true);
}

bool QVStringInsert(QVStringRef string, uint32_t index, QVStringRef other) {
    return InsertSubstring(string, index, other, QVRange{0, UINT32_MAX}, false);
}
bool QVStringInsertSubstring(QVStringRef string, uint32_t index, QVStringRef other, QVRange range) {
    return InsertSubstring(string, index, other, range, false);
}
bool QVStringInsertChars(QVStringRef string, uint32_t index, const char16_t* units, size_t count) {
    return SpliceRun(string, index, 0, Source{units, count, false}, true);
}
bool QVStringInsertNativeChars(QVStringRef string, uint32_t index, const char* chars,
                               size_t count) {
    return SpliceRun(string, index, 0, Source{chars, count, true}, true);
}
bool QVStringInsertChar(QVStringRef string, uint32_t index, char16_t unit) {
    return SpliceRun(string, index, 0, Source{&unit, 1, false}, true);
}
bool QVStringInsertNativeChar(QVStringRef string, uint32_t index, char native) {
    return SpliceRun(string, index, 0, Source{&native, 1, true}, true);
}
bool QVStringInsertCodepoint(QVStringRef string, uint32_t index, uint32_t codepoint) {
    char16_t units[2];
    return SpliceRun(string, index, 0, Source{units, CodepointUnits(codepoint, units), false},
                     true);
}

// ---- Removing and replacing ---------------------------------------------------------------

bool QVStringRemove(QVStringRef string, QVRange range) {
    QVStringRecord* record;
    if (!Prepare(string, record)) return false;
    uint32_t start, end;
    // Gives start and end within the text, so the difference below cannot exceed what is left
    // after start.
    QVRangeClamp(range, record->direct.length, start, end);
    CloseGap(record, start, end - start);
    // UTF-16 text loses its facts, to be worked out again when needed; native text gets them back
    // on the next line.
    record->header.flags &= ~(kEditCleared | kQVStringFlagFacts);
    if (!QVStringRecordIsUnicode(record)) record->header.flags |= kQVStringFlagFacts;
    return true;
}

bool QVStringSubstring(QVStringRef string, QVRange range) {
    QVStringRecord* record;
    if (!Prepare(string, record)) return false;
    // For "abcdef" with offset 2 and length 3, start is 2 and end 5: one unit goes at 5, leaving
    // "abcde", then two at 0, leaving "cde".
    uint32_t start, end;
    QVRangeClamp(range, record->direct.length, start, end);
    // The part after the range first, so that the part before keeps its indices.
    CloseGap(record, end, record->direct.length - end);
    CloseGap(record, 0, start);
    // The facts stay: cutting text cannot add a unit without a native form.
    record->header.flags &= ~kEditCleared;
    return true;
}

bool QVStringReplace(QVStringRef string, QVRange range, QVStringRef replacement) {
    QVStringRef copy = nullptr;
    if (IsSameText(string, replacement)) {
        if (!CopyOfSelf(replacement, QVRange{0, UINT32_MAX}, copy)) return false;
        replacement = copy;
    }
    // Taken before Prepare, which is possible because the replacement is by now known not to share
    // the string's text. An empty replacement simply deletes the range.
    QVStringText text = QVStringGetText(replacement, QVRange{0, UINT32_MAX});
    QVStringRecord* record;
    bool ok = Prepare(string, record);
    if (ok) {
        uint32_t start, end;
        QVRangeClamp(range, record->direct.length, start, end);
        ok = Splice(record, start, end - start, Source{text.chars, text.length, text.native});
    }
    QVValueRelease(copy);
    return ok;
}

bool QVStringPad(QVStringRef string, uint32_t index, uint32_t count, QVStringRef pad) {
    QVStringRef copy = nullptr;
    if (IsSameText(string, pad)) {
        if (!CopyOfSelf(pad, QVRange{0, UINT32_MAX}, copy)) return false;
        pad = copy;
    }
    QVStringText text = QVStringGetText(pad, QVRange{0, UINT32_MAX});
    QVStringRecord* record;
    bool ok = Prepare(string, record);
    if (ok && count != 0 && text.length != 0) {
        // `count` is the number of repetitions, not of units: "ab" with a count of 3 inserts the
        // six units "ababab". The product is formed in 64 bits, where two 32-bit factors cannot
        // overflow.
        if (uint64_t(count) * text.length >= 0x7FFFFFFF) {
            ok = QVErrorThrowOutOfMemory();
        } else {
            ok = Splice(record, ClampIndex(record, index), 0,
                        Source{text.chars, text.length, text.native}, count);
        }
    }
    QVValueRelease(copy);
    return ok;
}

bool QVStringFindAndReplace(QVStringRef string, QVStringRef pattern, QVStringRef replacement,
                            QVStringCompareOption option) {
    // Copies keep pattern and replacement as they were at the call while the string changes. With
    // the string "ab", pattern "b" and the string itself as replacement, the result is "aab".
    QVStringRef pattern_copy = nullptr, replacement_copy = nullptr;
    bool ok = true;
    if (IsSameText(string, pattern)) {
        ok = CopyOfSelf(pattern, QVRange{0, UINT32_MAX}, pattern_copy);
        pattern = pattern_copy;
    }
    if (ok && IsSameText(string, replacement)) {
        ok = CopyOfSelf(replacement, QVRange{0, UINT32_MAX}, replacement_copy);
        replacement = replacement_copy;
    }
    if (ok) ok = FindAndReplace(string, pattern, replacement, option);
    QVValueRelease(pattern_copy);
    QVValueRelease(replacement_copy);
    return ok;
}

bool QVStringFindAndReplaceChar(QVStringRef string, uint32_t codepoint, uint32_t replacement,
                                QVStringCompareOption option) {
    // A code point above 0xFFFF takes two units and can change the length, and inexact options
    // need the full search, so these cases go through temporary strings. What remains is one unit
    // for one unit, done in place.
    if (codepoint > 0xFFFF || replacement > 0xFFFF || option != kQVStringCompareExact) {
        char16_t from[2], to[2];
        QVStringRef a, b;
        if (!QVStringCreateWithChars(from, CodepointUnits(codepoint, from), a)) return false;
        if (!QVStringCreateWithChars(to, CodepointUnits(replacement, to), b)) {
            QVValueRelease(a);
            return false;
        }
        bool ok = QVStringFindAndReplace(string, a, b, option);
        QVValueRelease(a);
        QVValueRelease(b);
        return ok;
    }
    QVStringRecord* record;
    if (!Prepare(string, record)) return false;
    auto wanted = char16_t(codepoint), with = char16_t(replacement);
    uint32_t length = record->direct.length;
    if (!QVStringRecordIsUnicode(record)) {
        char wanted_native, with_native;
        // A character without a native form cannot occur in native text, so there is nothing to
        // replace.
        if (!QVNativeCharFromUnicode(wanted, wanted_native)) return true;
        char* chars = Bytes(record);
        // Checked before the replacement is looked at, so that native text without the character
        // is not converted to UTF-16 for nothing.
        if (std::memchr(chars, wanted_native, length) == nullptr) return true;
        if (QVNativeCharFromUnicode(with, with_native)) {
            for (uint32_t i = 0; i < length; ++i)
                if (chars[i] == wanted_native) chars[i] = with_native;
            record->header.flags &= ~kEditCleared;
            return true;
        }
        if (!QVStringMakeUnicode(string)) return false;
    }
    // Fetched here because the conversion may have replaced the buffer. `length` is still right,
    // as each native byte becomes one unit.
    auto units = static_cast<char16_t*>(record->chars);
    for (uint32_t i = 0; i < length; ++i)
        if (units[i] == wanted) units[i] = with;
    // The facts are dropped without checking whether the new unit has a native form.
    record->header.flags &= ~(kEditCleared | kQVStringFlagFacts);
    return true;
}

// ---- Case -----------------------------------------------------------------------------------

bool QVStringFold(QVStringRef string, QVStringCompareOption option) {
    // For the options that respect case the string is left alone, not even made direct. The
    // normalized option folds case here and does not compose or decompose.
    if (option != kQVStringCompareCaseless && option != kQVStringCompareCaselessNormalized)
        return true;
    return MapCase(string, QVNativeCharsFold, FoldUnits, nullptr);
}

bool QVStringLowercase(QVStringRef string, QVLocale* locale) {
    // Native text is lowercased with the folding table, while UTF-16 text goes through the
    // locale-aware mapping.
    return MapCase(string, QVNativeCharsFold, QVUnicodeLowercase, UnicodeLocaleOf(locale));
}

bool QVStringUppercase(QVStringRef string, QVLocale* locale) {
    return MapCase(string, QVNativeCharsUppercase, QVUnicodeUppercase, UnicodeLocaleOf(locale));
}

}  // extern "C"
