// String storage and creation. Native strings hold one Windows-1252 byte per character; a
// string is stored as UTF-16 only when some character has no native form or a caller asks for
// UTF-16. Mutable strings share their text with immutable copies until their next edit.
#include <cstring>

#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/string_private.h"
#include "foundation/unicode.h"

extern "C" {
// The shared constants stay null until QVStringInitialize fills them and go back to null in
// QVStringFinalize. Code here that hands one out adds a reference first, so a caller's release
// leaves the constant's own reference in place.
QVStringRef kQVEmptyString = nullptr;
QVStringRef kQVTrueString = nullptr;
QVStringRef kQVFalseString = nullptr;
QVStringRef kQVMixedString = nullptr;
QVStringRef kQVCommaString = nullptr;
QVStringRef kQVLineEndString = nullptr;
QVStringRef kQVTabString = nullptr;
QVStringRef kQVNulString = nullptr;
}

namespace {

// Zero-terminated empty text for views of empty strings. It is static, so those paths allocate
// nothing and the caller has nothing to free.
constexpr char16_t kEmptyUnits[1] = {0};
constexpr char kEmptyChars[1] = {0};

// The string's own record. For an indirect string it holds a target and no text, so code that
// reads characters goes through Direct, while code that changes storage or flags works on this
// one, after resolving it where needed.
QVStringRecord* Record(QVStringRef string) {
    return QVStringGetRecord(string);
}
QVStringRecord* Direct(QVStringRef string) {
    return QVStringGetDirectRecord(string);
}

// The shared empty string with a reference for the caller. Creation with a count of zero ends here
// instead of allocating, so kQVEmptyString must be set before any such call.
QVStringRef EmptyString() {
    return QVValueRetain(kQVEmptyString);
}

// Flags of a new string in the given storage: native text always has the three facts.
uint32_t StorageFlags(bool unicode) {
    // UTF-16 text starts with no facts recorded, which means unknown and not false.
    // QVStringCheckFacts finds them when they are first asked for.
    return unicode ? kQVStringFlagUnicode : kQVStringFlagFacts;
}

// A record that takes over a zero-terminated buffer.
bool Adopt(void* chars, uint32_t length, uint32_t capacity, uint32_t flags, QVStringRef& r_string) {
    // Ownership of the buffer passes only on success. On failure nothing has been freed, so each
    // caller that allocated a buffer must release it itself. A capacity of 0 marks text of fixed
    // size, and mutable strings pass their real room in units, terminator included.
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeString, sizeof(QVStringRecord), value)) return false;
    QVStringRecord* record = QVValueRecord<QVStringRecord>(value);
    record->header.flags |= flags;
    record->direct.length = length;
    record->direct.capacity = capacity;
    record->chars = chars;
    r_string = static_cast<QVStringRef>(value);
    return true;
}

// Checked before a count is narrowed to 32 bits or used to size a buffer. A count over the limit
// raises the out-of-memory error and answers false.
bool CheckLength(size_t count) {
    if (count > kQVStringMaximumLength) return QVErrorThrowOutOfMemory();
    return true;
}

// An immutable string of `count` units of `unit` bytes whose text fits in its record.
bool CreateInline(const void* chars, size_t count, size_t unit, uint32_t flags,
                  QVStringRef& r_string) {
    // Text and record share one allocation, so there is no separate buffer to free or to hand to
    // another record. Code that wants to move or grow the text must copy it out first, as
    // QVStringMutableCopyAndRelease does.
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeString, sizeof(QVStringRecord), value)) return false;
    QVStringRecord* record = QVValueRecord<QVStringRecord>(value);
    // The record arrives zeroed, so the text is terminated.
    std::memcpy(record->inline_units, chars, count * unit);
    // One-byte text takes the native flags and ignores the flags argument, which matters for
    // UTF-16 callers alone.
    record->header.flags |= unit == 1 ? StorageFlags(false) : flags;
    record->direct.length = uint32_t(count);
    record->chars = record->inline_units;
    r_string = static_cast<QVStringRef>(value);
    return true;
}

// Joins the bytes with OR and tests the top bit once at the end. For the UTF-8 bytes C3 A9 the
// result is EB, whose top bit is set, so the text is not ASCII. An empty block counts as ASCII.
bool IsAscii(const uint8_t* bytes, size_t count) {
    uint8_t any = 0;
    for (size_t i = 0; i < count; ++i)
        any |= bytes[i];
    return (any & 0x80) == 0;
}

// Builds an immutable native string by size: the shared empty string for nothing, text inside the
// record when it is short enough, and otherwise a separate buffer with one more byte for the
// terminator.
bool CreateNative(const char* chars, size_t count, QVStringRef& r_string) {
    if (count == 0) {
        r_string = EmptyString();
        return true;
    }
    if (!CheckLength(count)) return false;
    if (count <= kQVStringInlineNativeLength) return CreateInline(chars, count, 1, 0, r_string);
    void* buffer;
    if (!QVMemoryAllocate(count + 1, buffer)) return false;
    std::memcpy(buffer, chars, count);
    static_cast<char*>(buffer)[count] = 0;
    // Adopt leaves the buffer with its caller when it fails, so it is freed here.
    if (!Adopt(buffer, uint32_t(count), 0, StorageFlags(false), r_string)) {
        QVMemoryDeallocate(buffer);
        return false;
    }
    return true;
}

// Like CreateNative but keeps the text as UTF-16 even if it would fit native storage. The flags
// let a caller pass on facts it already knows; with 0 they remain to be found.
bool CreateUnicode(const char16_t* units, size_t count, uint32_t flags, QVStringRef& r_string) {
    if (count == 0) {
        r_string = EmptyString();
        return true;
    }
    if (!CheckLength(count)) return false;
    if (count <= kQVStringInlineUnitLength)
        return CreateInline(units, count, sizeof(char16_t), flags | kQVStringFlagUnicode, r_string);
    void* buffer;
    if (!QVMemoryAllocate((count + 1) * sizeof(char16_t), buffer)) return false;
    std::memcpy(buffer, units, count * sizeof(char16_t));
    static_cast<char16_t*>(buffer)[count] = 0;
    if (!Adopt(buffer, uint32_t(count), 0, flags | kQVStringFlagUnicode, r_string)) {
        QVMemoryDeallocate(buffer);
        return false;
    }
    return true;
}

// Native bytes converted to a new zero-terminated UTF-16 buffer.
bool UnitsOfNative(const char* chars, uint32_t count, uint32_t room, char16_t*& r_units) {
    // The room is counted in units with the terminator and is raised to count + 1 when it is
    // smaller. For 5 characters and a room of 0 the buffer gets 6 units, 12 bytes. The caller owns
    // the result.
    void* buffer;
    if (!QVMemoryAllocate(size_t(room < count + 1 ? count + 1 : room) * sizeof(char16_t), buffer))
        return false;
    auto units = static_cast<char16_t*>(buffer);
    QVNativeCharsToUnicode(chars, count, units);
    units[count] = 0;
    r_units = units;
    return true;
}

// Someone other than the caller may hold a pointer into the buffer of an immutable string that
// is retained elsewhere, interned or a literal; its storage must then stay as it is.
bool IsShared(QVStringRef string) {
    // A mutable string is never counted as shared here, however many references it has, since its
    // holders must already expect its buffer to change. This answer decides whether the view
    // functions may convert storage in place.
    const QVStringRecord* record = Record(string);
    if (QVStringRecordIsMutable(record)) return false;
    return record->header.references > 1 ||
           (record->header.flags & (kQVValueFlagInterned | kQVValueFlagLiteral)) != 0;
}

// The caller is the indirect string holding the one reference. Text inside the target's record is
// excluded because it would disappear with the record when the target is released.
bool CanStealBuffer(QVStringRef target) {
    // An interned string must keep its text until it has left the uniquing table.
    return Record(target)->header.references == 1 &&
           (Record(target)->header.flags & (kQVValueFlagInterned | kQVValueFlagLiteral)) == 0 &&
           !QVStringRecordHasInlineText(Record(target));
}

// ---- The kind's operations for the value core -------------------------------------------

void Destroy(QVValueRef value) {
    // An indirect string owns a reference to its target, while a direct one owns its characters.
    // Releasing one as if it were the other would leak or free the wrong thing, so the indirect
    // flag must always match what the record holds.
    QVStringRecord* record = QVValueRecord<QVStringRecord>(value);
    if (QVStringRecordIsIndirect(record)) {
        // The target keeps the buffer it took over; the capacity rule bounds its spare room,
        // and moving it could break pointers other holders have into it.
        QVValueRelease(record->target);
    } else {
        QVStringRecordFreeChars(record);
    }
}

// Uses the same exact comparison option as Hash below. The two must stay in step, or equal strings
// could land in different places in a hashed container.
bool Equal(QVValueRef left, QVValueRef right) {
    return QVStringIsEqualTo(static_cast<QVStringRef>(left), static_cast<QVStringRef>(right),
                             kQVStringCompareExact);
}

uint32_t Hash(QVValueRef value) {
    return QVStringHash(static_cast<QVStringRef>(value), kQVStringCompareExact);
}

bool Describe(QVValueRef value, QVStringRef& r_description) {
    return QVStringFormat(r_description, "\"%@\"", value);
}

// The length is stored because one constant is a single zero character, for which a search for the
// terminator would give 0.
struct ConstantEntry {
    QVStringRef* variable;
    const char* text;
    size_t length;
};

const ConstantEntry kConstants[] = {
    {&kQVTrueString, "true", 4}, {&kQVFalseString, "false", 5}, {&kQVMixedString, "mixed", 5},
    {&kQVCommaString, ",", 1},   {&kQVLineEndString, "\n", 1},  {&kQVTabString, "\t", 1},
    {&kQVNulString, "\0", 1},
};

// Reverses the code units [start, end) in place.
template <typename T>
void ReverseRun(T* units, uint32_t start, uint32_t end) {
    // Comparing with start + 1 also ends empty runs at once, without taking 1 from an end of 0.
    // For the run a b c, one swap gives c b a and the middle unit stays where it is.
    while (end > start + 1) {
        --end;
        T t = units[start];
        units[start] = units[end];
        units[end] = t;
        ++start;
    }
}

// The length in units of the code point at `index` (2 for a surrogate pair).
uint32_t CodepointLength(const char16_t* units, uint32_t length, uint32_t index) {
    // A high surrogate counts as a pair only when a low one follows within the length. A lone
    // surrogate, or a high one in last place, is a code point of one unit, so loops that step by
    // this value always move on and stay in bounds.
    if (units[index] >= 0xD800 && units[index] < 0xDC00 && index + 1 < length &&
        units[index + 1] >= 0xDC00 && units[index + 1] < 0xE000)
        return 2;
    return 1;
}

uint32_t CodepointAt(const char16_t* units, uint32_t length, uint32_t index) {
    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is
    // returned as it is.
    if (CodepointLength(units, length, index) == 2)
        return 0x10000 + ((uint32_t(units[index]) - 0xD800) << 10) +
               (uint32_t(units[index + 1]) - 0xDC00);
    return units[index];
}

// The end of the grapheme that starts at `index`.
uint32_t GraphemeEnd(const char16_t* units, uint32_t length, uint32_t index) {
    // Extends the cluster one code point at a time while there is no boundary between neighbours.
    // The result is always past the index, as at least one code point is taken, so a caller can
    // walk the text with it.
    uint32_t left = CodepointAt(units, length, index);
    uint32_t end = index + CodepointLength(units, length, index);
    while (end < length) {
        uint32_t right = CodepointAt(units, length, end);
        if (QVStringIsGraphemeBoundary(left, right)) break;
        left = right;
        end += CodepointLength(units, length, end);
    }
    return end;
}

// True when every unit is a grapheme of its own, so that an index in units is also an index in
// characters. The last unit is tested against 0, standing for the terminator.
bool UnitsAreTrivial(const char16_t* units, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        if (CodepointLength(units, length, i) == 2) return false;
        uint32_t next = i + 1 < length ? units[i + 1] : 0;
        if (!QVStringIsGraphemeBoundary(units[i], next)) return false;
    }
    return true;
}

// The view of a native string as UTF-16: in place when no one else can see the buffer, else
// in a new buffer for the caller.
const char16_t* UnicodeView(QVStringRef string, char16_t*& r_owned) {
    // The caller frees r_owned when it is not null. Otherwise the pointer belongs to the string or
    // to static storage and is good only until the string is edited, converted or released. A null
    // result means a failure.
    r_owned = nullptr;
    QVStringRecord* record = Record(string);
    // Resolving keeps the same record and only fills in its text, so the record pointer taken
    // above remains valid.
    if (QVStringRecordIsIndirect(record) && !QVStringResolveIndirect(string)) return nullptr;
    // Empty native text needs no conversion: the static terminator serves, and the string keeps
    // its storage.
    if (record->direct.length == 0)
        return QVStringRecordIsUnicode(record) ? QVStringRecordUnits(record) : kEmptyUnits;
    if (QVStringRecordIsUnicode(record)) return QVStringRecordUnits(record);
    // Converting in place means that the next call finds UTF-16 text ready. A shared string must
    // not do this, as another holder's pointer into the native buffer would be left dangling.
    if (!IsShared(string)) {
        if (!QVStringMakeUnicode(string)) return nullptr;
        return QVStringRecordUnits(record);
    }
    char16_t* units;
    if (!UnitsOfNative(QVStringRecordNative(record), record->direct.length, 0, units))
        return nullptr;
    r_owned = units;
    return units;
}

// The lossy native view: in place when no one else can see the buffer, else a new buffer.
const char* NativeView(QVStringRef string, uint32_t& r_length, char*& r_owned) {
    // Same ownership rules as UnicodeView. On the path that converts in place the string itself
    // becomes native, so characters without a native form are replaced in its own text and not
    // just in the view.
    r_owned = nullptr;
    QVStringRecord* record = Record(string);
    if (QVStringRecordIsIndirect(record) && !QVStringResolveIndirect(string)) return nullptr;
    if (!QVStringRecordIsUnicode(record)) {
        r_length = record->direct.length;
        return QVStringRecordNative(record);
    }
    if (!IsShared(string)) {
        // The length is read after the conversion because QVStringMakeNative can shorten the text:
        // a letter and its combining mark may become one byte.
        if (!QVStringMakeNative(string)) return nullptr;
        r_length = record->direct.length;
        return QVStringRecordNative(record);
    }
    char* chars;
    uint32_t length;
    if (!QVStringNativeFormOfUnits(QVStringRecordUnits(record), record->direct.length, chars,
                                   length))
        return nullptr;
    r_owned = chars;
    r_length = length;
    return chars;
}

}  // namespace

// The copy entries are QVStringCopy and QVStringCopyAndRelease, so copying a string through the
// value core gives an immutable string even when the source is mutable.
const QVValueKindOperations kQVStringKindOperations = {
    Destroy, QVValueKindCopy<QVStringRef, QVStringCopy, QVStringCopyAndRelease>, Equal, Hash,
    Describe};

// Reads a range without changing storage: an indirect string is read through its target and is not
// resolved. The range is clamped to the text. The result points into the string's own buffer, so
// it must be used before the string is edited or released, and it has no terminator at the end of
// the range.
QVStringText QVStringGetText(QVStringRef string, QVRange range) {
    const QVStringRecord* record = Direct(string);
    uint32_t start, end;
    QVRangeClamp(range, record->direct.length, start, end);
    if (QVStringRecordIsUnicode(record))
        return QVStringText{QVStringRecordUnits(record) + start, end - start, false};
    return QVStringText{QVStringRecordNative(record) + start, end - start, true};
}

extern "C" {

// ---- Internal storage operations ----------------------------------------------------------

bool QVStringComputeCapacity(uint64_t needed, bool unicode, size_t& r_bytes, uint32_t& r_capacity) {
    // Works out how much to allocate for text of the needed length plus its terminator. The
    // capacity is given back in units, and it is the byte count halved for UTF-16.
    if (needed > kQVStringMaximumLength) return QVErrorThrowOutOfMemory();
    // Rounds to the next multiple of 64 that is strictly greater than needed, so the terminator
    // always has room: 63 gives 64, and 64 gives 128.
    uint64_t units = (needed + 64) & ~uint64_t(63);
    uint64_t bytes = unicode ? units * 2 : units;
    uint64_t allocation;
    // Below 8 MiB the block is the first power of two above the rounded size, so repeated appends
    // reallocate rarely. For 100 native characters 128 bytes become 256; as UTF-16, 256 bytes
    // become 512 with a capacity of 256 units.
    if (bytes < 0x800000) {
        allocation = 1;
        while (allocation <= bytes)
            allocation <<= 1;
    } else {
        // Doubling would waste too much for large text, so it grows by an eighth and is rounded up
        // to a whole MiB. Exactly 0x800000 bytes give 0x900000.
        allocation = bytes + bytes / 8;
        allocation = (allocation + 0xFFFFF) & ~uint64_t(0xFFFFF);
    }
    r_bytes = size_t(allocation);
    r_capacity = uint32_t(unicode ? allocation / 2 : allocation);
    return true;
}

// Moves the text of a mutable string into a new immutable target that copies can then share,
// leaving the string with a reference to it. The string must be direct and own a separate buffer,
// because the buffer pointer itself is handed over. If the target cannot be made, the string has
// not been touched.
bool QVStringMakeIndirect(QVStringRef string) {
    QVStringRecord* record = Record(string);
    constexpr uint32_t kMoved =
        kQVStringFlagUnicode | kQVStringFlagFacts | kQVStringFlagFactsKnown | kQVStringFlagNumeric;
    QVStringRef target;
    // The capacity goes along with the buffer, so that QVStringResolveIndirect can give the spare
    // room back if the string is edited after the copies are gone.
    if (!Adopt(record->chars, record->direct.length, record->direct.capacity,
               record->header.flags &
                   (kQVStringFlagUnicode | kQVStringFlagFacts | kQVStringFlagFactsKnown),
               target))
        return false;
    // The text flags now describe the target, and any left here would be stale once the string is
    // resolved. The mutable flag stays, as the string can still be edited.
    record->header.flags = (record->header.flags & ~kMoved) | kQVStringFlagIndirect;
    record->chars = nullptr;
    record->target = target;
    return true;
}

// Makes a mutable string that shares the target's text until its first edit, so a mutable copy
// costs one record and no characters. The target must hold its own text and not be indirect
// itself, since QVStringResolveIndirect reads its characters directly.
bool QVStringCreateIndirectMutable(QVStringRef target, QVStringRef& r_string) {
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeString, sizeof(QVStringRecord), value)) return false;
    QVStringRecord* record = QVValueRecord<QVStringRecord>(value);
    record->header.flags |= kQVStringFlagIndirect | kQVStringFlagMutable;
    record->target = QVValueRetain(target);
    r_string = static_cast<QVStringRef>(value);
    return true;
}

// Gives an indirect string its own text. It must run before an edit or before a pointer into the
// buffer is handed out for the string. A direct string passes straight through, and a failure
// leaves the string indirect and still readable.
bool QVStringResolveIndirect(QVStringRef string) {
    QVStringRecord* record = Record(string);
    if (!QVStringRecordIsIndirect(record)) return true;
    QVStringRef target = record->target;
    QVStringRecord* source = Record(target);
    constexpr uint32_t kTaken = kQVStringFlagUnicode | kQVStringFlagFacts | kQVStringFlagFactsKnown;
    // The storage width and the facts describe the characters, so they travel with them. The
    // target's numeric flag is not taken: it belongs to that record and would go wrong with the
    // first edit.
    uint32_t taken = source->header.flags & kTaken;
    if (CanStealBuffer(target)) {
        // No one else sees the target: its buffer, spare room and all, comes back.
        uint32_t length = source->direct.length;
        uint32_t capacity = source->direct.capacity;
        void* chars = source->chars;
        // The target gives up its buffer before it is released, so that its destruction cannot
        // free characters that now belong to this string.
        source->chars = nullptr;
        source->direct.length = 0;
        record->header.flags = (record->header.flags & ~kQVStringFlagIndirect) | taken;
        record->direct.length = length;
        // Fixed-size text has a capacity of 0, which would be wrong for a string that is about to
        // be edited. Its buffer holds exactly the text and the terminator, so text of 5 characters
        // gets a capacity of 6.
        record->direct.capacity = capacity == 0 ? length + 1 : capacity;
        record->chars = chars;
        QVValueRelease(target);
        return true;
    }
    // Others share the target: its buffer stays theirs, and this string takes a copy with room
    // to grow, as it is about to be edited.
    bool unicode = QVStringRecordIsUnicode(source);
    uint32_t length = source->direct.length;
    size_t bytes;
    uint32_t capacity;
    if (!QVStringComputeCapacity(length, unicode, bytes, capacity)) return false;
    void* chars;
    if (!QVMemoryAllocate(bytes, chars)) return false;
    // The extra unit copies the terminator too.
    std::memcpy(chars, source->chars, (size_t(length) + 1) * (unicode ? 2 : 1));
    record->header.flags = (record->header.flags & ~kQVStringFlagIndirect) | taken;
    record->direct.length = length;
    record->direct.capacity = capacity;
    record->chars = chars;
    // Released only after the characters are copied. Until then this reference is what guarantees
    // that the source text stays alive.
    QVValueRelease(target);
    return true;
}

// Finds the facts of UTF-16 text on first demand and remembers the answer. All of them are set
// together or cleared together, from one pass that stops at the first unit breaking a condition.
// Native text returns at once because it has them by definition.
void QVStringCheckFacts(QVStringRef string) {
    QVStringRecord* record = Direct(string);
    uint32_t flags = record->header.flags;
    if ((flags & kQVStringFlagUnicode) == 0) return;
    if ((flags & (kQVStringFlagFactsKnown | kQVStringFlagNativeRepresentable)) != 0) return;
    const char16_t* units = QVStringRecordUnits(record);
    uint32_t length = record->direct.length;
    bool all_native = true;
    for (uint32_t i = 0; i < length && all_native; ++i) {
        // A pair, a unit that joins the next one into a cluster, or a unit without a native
        // form: the facts stay clear. The unit after the last is the terminator.
        char native;
        all_native = CodepointLength(units, length, i) == 1 &&
                     QVStringIsGraphemeBoundary(units[i], units[i + 1]) &&
                     QVNativeCharFromUnicode(units[i], native);
    }
    // The known flag is set for a negative answer as well; without it, text with no native form
    // would be scanned again on each question.
    record->header.flags &= ~kQVStringFlagFacts;
    if (all_native) record->header.flags |= kQVStringFlagFacts;
    record->header.flags |= kQVStringFlagFactsKnown;
}

// Turns the string's own storage into UTF-16. The length is unchanged, as each native byte becomes
// one unit. Pointers obtained earlier into the native buffer are invalid afterwards, so callers
// must know that no one else holds one.
bool QVStringMakeUnicode(QVStringRef string) {
    QVStringRecord* record = Record(string);
    if (QVStringRecordIsIndirect(record) && !QVStringResolveIndirect(string)) return false;
    if (QVStringRecordIsUnicode(record)) return true;
    uint32_t length = record->direct.length;
    char16_t* units;
    // The new buffer exists before the old one is freed, so running out of memory leaves the
    // string as it was.
    if (!UnitsOfNative(QVStringRecordNative(record), length, 0, units)) return false;
    QVStringRecordFreeChars(record);
    record->chars = units;
    record->direct.capacity = QVStringRecordIsMutable(record) ? length + 1 : 0;
    // The facts need no scan: text that came from native storage can go back to it.
    record->header.flags &= ~(kQVStringFlagNumeric | kQVStringFlagFactsKnown);
    record->header.flags |= kQVStringFlagUnicode | kQVStringFlagFacts;
    return true;
}

// Makes a zero-terminated native buffer, which the caller frees. When each unit has a native form
// the length stays the same; otherwise it can be shorter than the count, so use r_length. For e
// followed by U+0301, composing gives U+00E9, which is written as the single byte E9.
bool QVStringNativeFormOfUnits(const char16_t* units, uint32_t count, char*& r_chars,
                               uint32_t& r_length) {
    void* buffer;
    if (!QVMemoryAllocate(size_t(count) + 1, buffer)) return false;
    auto chars = static_cast<char*>(buffer);
    size_t written;
    // The usual case, done in one pass. When it fails, what it wrote is overwritten from the start
    // below.
    if (QVNativeCharsFromUnicode(units, count, chars, written, '?')) {
        chars[count] = 0;
        r_chars = chars;
        r_length = count;
        return true;
    }
    // Some character has no native form: compose first, so that a base letter and its mark
    // can become one native letter, then write one byte per grapheme.
    char16_t* composed;
    uint32_t composed_length;
    if (!QVUnicodeNormalizeNFC(units, count, composed, composed_length)) {
        QVMemoryDeallocate(buffer);
        return false;
    }
    uint32_t length = 0;
    // With no clusters to respect, units map one to one and the search for grapheme ends is
    // avoided.
    if (UnitsAreTrivial(composed, composed_length)) {
        for (uint32_t i = 0; i < composed_length; ++i)
            chars[length++] = QVNativeCharFromUnicodeLossy(composed[i]);
    } else {
        for (uint32_t i = 0; i < composed_length;) {
            uint32_t end = GraphemeEnd(composed, composed_length, i);
            char native;
            // A cluster that is still longer than one unit after composing has no native letter.
            // It becomes a single question mark, so a surrogate pair gives one mark and not two.
            if (end != i + 1 || !QVNativeCharFromUnicode(composed[i], native)) native = '?';
            chars[length++] = native;
            i = end;
        }
    }
    QVMemoryDeallocate(composed);
    chars[length] = 0;
    r_chars = chars;
    r_length = length;
    return true;
}

// Replaces the string's own text with its native form, which can lose characters and change the
// length. As in QVStringMakeUnicode, the old buffer is freed after the new one is ready, and
// earlier pointers into it stop being valid.
bool QVStringMakeNative(QVStringRef string) {
    QVStringRecord* record = Record(string);
    if (QVStringRecordIsIndirect(record) && !QVStringResolveIndirect(string)) return false;
    if (!QVStringRecordIsUnicode(record)) return true;
    char* chars;
    uint32_t length;
    if (!QVStringNativeFormOfUnits(QVStringRecordUnits(record), record->direct.length, chars,
                                   length))
        return false;
    QVStringRecordFreeChars(record);
    record->chars = chars;
    record->direct.length = length;
    // Mutable text needs its real room recorded, here just the text and its terminator, while
    // immutable text keeps the 0 that means fixed size.
    record->direct.capacity = QVStringRecordIsMutable(record) ? length + 1 : 0;
    // A cached number belonged to the old text, and native text has its facts without a scan.
    record->header.flags &=
        ~(kQVStringFlagUnicode | kQVStringFlagFactsKnown | kQVStringFlagNumeric);
    record->header.flags |= kQVStringFlagFacts;
    return true;
}

// Gives an immutable copy in the requested storage without converting the source. It allocates new
// text only when the storage differs.
bool QVStringCopyWithStorage(QVStringRef string, bool native, QVStringRef& r_copy) {
    const QVStringRecord* record = Direct(string);
    // The two sides differ exactly when the storage is already right: native wanted and not
    // UTF-16, or UTF-16 wanted and not native. An ordinary copy, which can share the text, is
    // enough then.
    if (record->direct.length == 0 || QVStringRecordIsUnicode(record) != native)
        return QVStringCopy(string, r_copy);
    uint32_t length = record->direct.length;
    if (native) {
        char* chars;
        uint32_t native_length;
        if (!QVStringNativeFormOfUnits(QVStringRecordUnits(record), length, chars, native_length))
            return false;
        // Keeps the rule that an empty immutable result is the shared empty string.
        if (native_length == 0) {
            QVMemoryDeallocate(chars);
            r_copy = EmptyString();
            return true;
        }
        if (!Adopt(chars, native_length, 0, StorageFlags(false), r_copy)) {
            QVMemoryDeallocate(chars);
            return false;
        }
        return true;
    }
    char16_t* units;
    if (!UnitsOfNative(QVStringRecordNative(record), length, 0, units)) return false;
    if (!Adopt(units, length, 0, kQVStringFlagUnicode | kQVStringFlagFacts, r_copy)) {
        QVMemoryDeallocate(units);
        return false;
    }
    return true;
}

bool QVStringIsGraphemeBoundary(uint32_t left, uint32_t right) {
    return QVUnicodeIsGraphemeClusterBoundary(left, right);
}

// ---- Start-up -----------------------------------------------------------------------------

bool QVStringInitialize(void) {
    // On a repeated start-up the existing empty string is kept and gains a reference, since
    // strings already handed out may be that very record.
    if (kQVEmptyString != nullptr) {
        QVValueRetain(kQVEmptyString);
    } else {
        // Built by hand because CreateNative answers a count of zero with kQVEmptyString itself,
        // which does not exist yet.
        void* buffer;
        if (!QVMemoryAllocate(1, buffer)) return false;
        static_cast<char*>(buffer)[0] = 0;
        if (!Adopt(buffer, 0, 0, StorageFlags(false), kQVEmptyString)) {
            QVMemoryDeallocate(buffer);
            return false;
        }
    }
    for (const ConstantEntry& entry : kConstants)
        if (!CreateNative(entry.text, entry.length, *entry.variable)) return false;
    return QVStringCompareInitialize();
}

void QVStringFinalize(void) {
    // Literals may be the last holders of records the constants' release would otherwise leave.
    QVValueReleaseLiterals();
    // Clearing each variable after its release means that a later use meets null and not a freed
    // record.
    for (const ConstantEntry& entry : kConstants) {
        QVValueRelease(*entry.variable);
        *entry.variable = nullptr;
    }
    QVValueRelease(kQVEmptyString);
    kQVEmptyString = nullptr;
}

// ---- Creation -----------------------------------------------------------------------------

bool QVStringCreateWithBytes(const void* bytes, size_t byte_count, QVStringEncoding encoding,
                             bool /*is_external_rep*/, QVStringRef& r_string) {
    // Decodes by encoding and ends in one of the creation functions below, so the result takes
    // native storage whenever the text allows it. The bytes are only read and stay with the
    // caller. An encoding that is not listed answers false.
    if (byte_count == 0) {
        r_string = EmptyString();
        return true;
    }
    auto data = static_cast<const uint8_t*>(bytes);
    switch (encoding) {
        // ASCII takes the native path without a check, so bytes of 0x80 and above are read as
        // native characters.
        case kQVStringEncodingASCII:
        case kQVStringEncodingNative:
            return QVStringCreateWithNativeChars(static_cast<const char*>(bytes), byte_count,
                                                 r_string);
        case kQVStringEncodingUTF8: {
            auto chars = static_cast<const char*>(bytes);
            // Plain ASCII is already native text: no round trip through UTF-16.
            if (IsAscii(data, byte_count)) return CreateNative(chars, byte_count, r_string);
            // The first pass only counts the units, the second one writes them. The buffer has no
            // terminator, because the count is passed along and the final string gets its own.
            size_t count = QVUTF8ToUTF16Units(chars, byte_count, nullptr, 0);
            if (count == 0) {
                r_string = EmptyString();
                return true;
            }
            if (!CheckLength(count)) return false;
            void* buffer;
            if (!QVMemoryAllocate(count * sizeof(char16_t), buffer)) return false;
            QVUTF8ToUTF16Units(chars, byte_count, static_cast<char16_t*>(buffer), count);
            bool ok = QVStringCreateWithChars(static_cast<char16_t*>(buffer), count, r_string);
            QVMemoryDeallocate(buffer);
            return ok;
        }
        case kQVStringEncodingUTF16LE:
        case kQVStringEncodingUTF16BE:
        case kQVStringEncodingUTF16: {
            // A trailing odd byte is ignored, so 5 bytes give 2 units and a single byte gives the
            // empty string.
            size_t count = byte_count / 2;
            if (count == 0) {
                r_string = EmptyString();
                return true;
            }
            if (!CheckLength(count)) return false;
            void* buffer;
            if (!QVMemoryAllocate(count * sizeof(char16_t), buffer)) return false;
            auto units = static_cast<char16_t*>(buffer);
            // The plain UTF-16 encoding is read as little-endian. Units are put together from
            // single bytes, so neither the alignment of the data nor the byte order of the machine
            // matters.
            bool swap = encoding == kQVStringEncodingUTF16BE;
            for (size_t i = 0; i < count; ++i) {
                uint8_t a = data[2 * i], b = data[2 * i + 1];
                units[i] = swap ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
            }
            bool ok = QVStringCreateWithChars(units, count, r_string);
            QVMemoryDeallocate(buffer);
            return ok;
        }
        case kQVStringEncodingUTF32LE:
        case kQVStringEncodingUTF32BE:
        case kQVStringEncodingUTF32: {
            // Only whole four-byte units count; up to three trailing bytes are ignored.
            size_t count = byte_count / 4;
            if (count == 0) {
                r_string = EmptyString();
                return true;
            }
            if (!CheckLength(count)) return false;
            void* buffer;
            // Room for two units per value, as each may need a surrogate pair.
            if (!QVMemoryAllocate(count * 2 * sizeof(char16_t), buffer)) return false;
            auto units = static_cast<char16_t*>(buffer);
            bool swap = encoding == kQVStringEncodingUTF32BE;
            size_t length = 0;
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* p = data + 4 * i;
                uint32_t v = swap ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) |
                                        (uint32_t(p[2]) << 8) | p[3]
                                  : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) |
                                        (uint32_t(p[1]) << 8) | p[0];
                if (v <= 0xFFFF) {
                    units[length++] = char16_t(v);
                } else {
                    // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 that surrogates
                    // leave out. For 0x1F600 the high unit is 0xD7C0 + 0x7D = 0xD83D and the low
                    // one is 0xDC00 + 0x200 = 0xDE00.
                    units[length++] = char16_t(0xD7C0 + (v >> 10));
                    units[length++] = char16_t(0xDC00 + (v & 0x3FF));
                }
            }
            bool ok = QVStringCreateWithChars(units, length, r_string);
            QVMemoryDeallocate(buffer);
            return ok;
        }
        default:
            return false;
    }
}

// Takes over the bytes on success only; after a failure the caller still owns them. This holds for
// the other AndRelease creators here too. Native text keeps the block itself and saves a copy,
// while other encodings are decoded and the block is then freed.
bool QVStringCreateWithBytesAndRelease(void* bytes, size_t byte_count, QVStringEncoding encoding,
                                       bool is_external_rep, QVStringRef& r_string) {
    if (byte_count == 0) {
        QVMemoryDeallocate(bytes);
        r_string = EmptyString();
        return true;
    }
    if (encoding == kQVStringEncodingASCII || encoding == kQVStringEncodingNative)
        return QVStringCreateWithNativeCharBufferAndRelease(static_cast<char*>(bytes), byte_count,
                                                            byte_count, r_string);
    if (!QVStringCreateWithBytes(bytes, byte_count, encoding, is_external_rep, r_string))
        return false;
    QVMemoryDeallocate(bytes);
    return true;
}

// Tries native storage first and writes as it checks, so text that fits needs one pass. The first
// unit without a native form drops the attempt, and the whole text is stored as UTF-16 instead.
bool QVStringCreateWithChars(const char16_t* units, size_t count, QVStringRef& r_string) {
    if (count == 0) {
        r_string = EmptyString();
        return true;
    }
    if (!CheckLength(count)) return false;
    void* buffer;
    if (!QVMemoryAllocate(count + 1, buffer)) return false;
    auto chars = static_cast<char*>(buffer);
    for (size_t i = 0; i < count; ++i) {
        if (!QVNativeCharFromUnicode(units[i], chars[i])) {
            QVMemoryDeallocate(buffer);
            // The facts are passed as unknown: although this unit has no native form, the flags
            // are left for QVStringCheckFacts to settle.
            return CreateUnicode(units, count, 0, r_string);
        }
    }
    chars[count] = 0;
    if (!Adopt(buffer, uint32_t(count), 0, StorageFlags(false), r_string)) {
        QVMemoryDeallocate(buffer);
        return false;
    }
    return true;
}

bool QVStringCreateWithCharsAndRelease(char16_t* units, size_t count, QVStringRef& r_string) {
    if (!QVStringCreateWithChars(units, count, r_string)) return false;
    QVMemoryDeallocate(units);
    return true;
}

// For callers that need UTF-16 storage even for plain text. QVStringCreateWithChars would store
// the same characters as native.
bool QVStringCreateUnicodeWithChars(const char16_t* units, size_t count, QVStringRef& r_string) {
    return CreateUnicode(units, count, 0, r_string);
}

bool QVStringCreateWithWString(const char16_t* wstring, QVStringRef& r_string) {
    // A null pointer leaves the count at 0 and gives the empty string, because the creator returns
    // before it looks at the units.
    size_t count = 0;
    if (wstring != nullptr)
        while (wstring[count] != 0)
            ++count;
    return QVStringCreateWithChars(wstring, count, r_string);
}

bool QVStringCreateWithWStringAndRelease(char16_t* wstring, QVStringRef& r_string) {
    if (!QVStringCreateWithWString(wstring, r_string)) return false;
    QVMemoryDeallocate(wstring);
    return true;
}

bool QVStringCreateWithNativeChars(const char* chars, size_t count, QVStringRef& r_string) {
    if (chars == nullptr) count = 0;
    return CreateNative(chars, count, r_string);
}

bool QVStringCreateWithNativeCharsAndRelease(char* chars, size_t count, QVStringRef& r_string) {
    return QVStringCreateWithNativeCharBufferAndRelease(chars, count, count, r_string);
}

// The block itself becomes the string's buffer, resized to the text and its terminator, so it must
// come from QVMemoryAllocate. The text may contain zero characters, since the count decides its
// length.
bool QVStringCreateWithNativeCharBufferAndRelease(char* chars, size_t count, size_t /*buffer_size*/,
                                                  QVStringRef& r_string) {
    if (count == 0) {
        QVMemoryDeallocate(chars);
        r_string = EmptyString();
        return true;
    }
    if (!CheckLength(count)) return false;
    // The record first, so that a failure leaves the caller's buffer where it was.
    QVStringRef string;
    if (!Adopt(nullptr, uint32_t(count), 0, StorageFlags(false), string)) return false;
    void* buffer;
    if (!QVMemoryReallocate(chars, count + 1, buffer)) {
        // The record has no characters yet, so it is made an empty string before it is released
        // and destroyed.
        Record(string)->direct.length = 0;
        QVValueRelease(string);
        return false;
    }
    static_cast<char*>(buffer)[count] = 0;
    Record(string)->chars = buffer;
    r_string = string;
    return true;
}

bool QVStringCreateWithCString(const char* cstring, QVStringRef& r_string) {
    return QVStringCreateWithNativeChars(cstring, cstring ? std::strlen(cstring) : 0, r_string);
}

bool QVStringCreateWithCStringAndRelease(char* cstring, QVStringRef& r_string) {
    if (!QVStringCreateWithCString(cstring, r_string)) return false;
    // Freed with delete[], unlike the other AndRelease creators, so the text must have been
    // allocated with new[].
    delete[] cstring;
    return true;
}

bool QVStringCreateWithPascalString(const unsigned char* pstring, size_t available,
                                    QVStringRef& r_string) {
    if (pstring == nullptr) {
        r_string = EmptyString();
        return true;
    }
    // Not even the length byte: refused, with nothing handed out.
    if (available == 0) return false;
    // The first byte is the length, so the text can have at most 255 characters. It must fit in
    // what follows that byte: with 5 bytes available a length of 4 is accepted, and with 4
    // available it is refused.
    size_t count = pstring[0];
    if (count > available - 1) return false;
    return QVStringCreateWithNativeChars(reinterpret_cast<const char*>(pstring + 1), count,
                                         r_string);
}

bool QVStringCreateWithBSTR(const char16_t* bstr, QVStringRef& r_string) {
    size_t count = 0;
    if (bstr != nullptr) {
        uint32_t bytes;
        // A BSTR keeps its length in bytes in the four bytes before the first unit, so a prefix of
        // 10 means 5 units and zeros within the text are kept. It is copied out with memcpy to
        // avoid an unaligned read. A null BSTR gives the empty string.
        std::memcpy(&bytes, reinterpret_cast<const char*>(bstr) - sizeof bytes, sizeof bytes);
        count = bytes / sizeof(char16_t);
    }
    return QVStringCreateWithChars(bstr, count, r_string);
}

namespace {

// The strings one after another, the separator (when there is one) between each two.
// The join is written once for both callers, as a template, which C linkage cannot hold.
extern "C++" {

// One piece of a join as its characters.
struct PieceText {
    // The characters are borrowed from the string or from the caller's piece and must stay in
    // place until the join is finished.
    const void* chars;
    uint32_t length;
    bool unicode;
    bool representable;
};

// For UTF-16 text this reads the flag as it stands and starts no scan. Facts that are not known
// count as not representable, which is merely cautious: the result can still be scanned later.
PieceText TextOfString(QVStringRef string) {
    const QVStringRecord* record = Direct(string);
    bool unicode = QVStringRecordIsUnicode(record);
    return {record->chars, record->direct.length, unicode,
            !unicode || (record->header.flags & kQVStringFlagNativeRepresentable) != 0};
}

// The pieces `text(i)` one after another, with the separator between them when there is one.
// A short result keeps its text inside its record.
template <typename Text>
bool Join(uint32_t count, Text text, bool has_separator, char16_t separator,
          QVStringRef& r_string) {
    // The sum is kept in 64 bits so that many long pieces cannot wrap it before the length check.
    // Two pieces of 2 characters with a separator give 1 + 4 = 5.
    uint64_t total = has_separator && count > 1 ? count - 1 : 0;
    bool unicode = false, representable = true;
    for (uint32_t i = 0; i < count; ++i) {
        // The pieces are asked for twice, once to measure and once to copy. The callback must give
        // the same answer both times, or the copy would not match the space reserved.
        PieceText piece = text(i);
        total += piece.length;
        if (piece.unicode) {
            unicode = true;
            representable = representable && piece.representable;
        }
    }
    if (total == 0) {
        r_string = EmptyString();
        return true;
    }
    if (!CheckLength(total)) return false;
    char separator_native = 0;
    bool separator_is_native =
        !has_separator || QVNativeCharFromUnicode(separator, separator_native);
    // One UTF-16 piece, or a separator without a native form, makes the whole result UTF-16.
    // Without a separator the second condition is always true.
    if (!unicode && separator_is_native) {
        void* buffer = nullptr;
        QVValueRef value = nullptr;
        char* chars;
        // Short text is written straight into a new record, which needs one allocation instead of
        // two. The value pointer being set later tells which of the two ways was taken.
        if (total <= kQVStringInlineNativeLength) {
            if (!QVValueAllocate(kQVValueTypeCodeString, sizeof(QVStringRecord), value))
                return false;
            chars = reinterpret_cast<char*>(QVValueRecord<QVStringRecord>(value)->inline_units);
        } else {
            if (!QVMemoryAllocate(total + 1, buffer)) return false;
            chars = static_cast<char*>(buffer);
        }
        size_t at = 0;
        for (uint32_t i = 0; i < count; ++i) {
            PieceText piece = text(i);
            if (has_separator && i > 0) chars[at++] = separator_native;
            std::memcpy(chars + at, piece.chars, piece.length);
            at += piece.length;
        }
        chars[total] = 0;
        if (value != nullptr) {
            QVStringRecord* record = QVValueRecord<QVStringRecord>(value);
            record->header.flags |= StorageFlags(false);
            record->direct.length = uint32_t(total);
            record->chars = record->inline_units;
            r_string = static_cast<QVStringRef>(value);
            return true;
        }
        if (!Adopt(buffer, uint32_t(total), 0, StorageFlags(false), r_string)) {
            QVMemoryDeallocate(buffer);
            return false;
        }
        return true;
    }
    void* buffer;
    if (!QVMemoryAllocate((total + 1) * sizeof(char16_t), buffer)) return false;
    auto units = static_cast<char16_t*>(buffer);
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        PieceText piece = text(i);
        if (has_separator && i > 0) units[at++] = separator;
        // Pieces may be stored differently, so native ones are widened while they are copied.
        if (piece.unicode)
            std::memcpy(units + at, piece.chars, piece.length * sizeof(char16_t));
        else
            QVNativeCharsToUnicode(static_cast<const char*>(piece.chars), piece.length, units + at);
        at += piece.length;
    }
    units[total] = 0;
    uint32_t flags = kQVStringFlagUnicode;
    // The facts are recorded only when each UTF-16 piece already had them and the separator is
    // native too. This spares the result a scan.
    if (representable && separator_is_native) flags |= kQVStringFlagFacts;
    if (!Adopt(buffer, uint32_t(total), 0, flags, r_string)) {
        QVMemoryDeallocate(buffer);
        return false;
    }
    return true;
}

}  // extern "C++"

bool Concatenate(const QVStringRef* strings, uint32_t count, bool has_separator, char16_t separator,
                 QVStringRef& r_string) {
    return Join(
        count, [strings](uint32_t i) { return TextOfString(strings[i]); }, has_separator, separator,
        r_string);
}

}  // namespace

bool QVStringCreateWithStrings(QVStringRef& r_string, QVStringRef left, QVStringRef right) {
    const QVStringRef strings[] = {left, right};
    return Concatenate(strings, 2, false, 0, r_string);
}

bool QVStringCreateWithStringList(const QVStringRef* strings, uint32_t count,
                                  QVStringRef& r_string) {
    return Concatenate(strings, count, false, 0, r_string);
}

bool QVStringCreateWithPieces(const QVStringPiece* pieces, uint32_t count, QVStringRef& r_string) {
    return Join(
        count,
        [pieces](uint32_t i) {
            const QVStringPiece& piece = pieces[i];
            // A piece is either a string or a run of characters. The run is taken as native bytes,
            // so it must already be in that form.
            return piece.string != nullptr ? TextOfString(piece.string)
                                           : PieceText{piece.chars, piece.length, false, true};
        },
        false, 0, r_string);
}

bool QVStringCreateWithStringsAndSeparator(QVStringRef& r_string, char16_t separator,
                                           QVStringRef left, QVStringRef right) {
    const QVStringRef strings[] = {left, right};
    return Concatenate(strings, 2, true, separator, r_string);
}

// The buffer has room for the capacity and more: asking for 0 still gives 128 bytes. It starts as
// native text, and kQVEmptyString is not used here because the result will be edited.
bool QVStringCreateMutable(uint32_t capacity, QVStringRef& r_string) {
    size_t bytes;
    uint32_t units;
    if (!QVStringComputeCapacity(capacity, false, bytes, units)) return false;
    void* buffer;
    if (!QVMemoryAllocate(bytes, buffer)) return false;
    static_cast<char*>(buffer)[0] = 0;
    if (!Adopt(buffer, 0, units, kQVStringFlagMutable | StorageFlags(false), r_string)) {
        QVMemoryDeallocate(buffer);
        return false;
    }
    return true;
}

// ---- Copies -------------------------------------------------------------------------------

bool QVStringCopy(QVStringRef string, QVStringRef& r_copy) {
    // Answers an immutable string without copying characters. An immutable source gains a
    // reference. A mutable one moves its text into a shared target, and the cost of separating the
    // two is put off until the next edit calls QVStringResolveIndirect.
    QVStringRecord* record = Record(string);
    if (!QVStringRecordIsMutable(record)) {
        r_copy = QVValueRetain(string);
        return true;
    }
    if (QVStringRecordIsIndirect(record)) {
        // The target still holds the current text, as an edit would have resolved the string
        // first. Several copies between two edits therefore share one target.
        r_copy = QVValueRetain(record->target);
        return true;
    }
    if (record->direct.length == 0) {
        r_copy = EmptyString();
        return true;
    }
    if (!QVStringMakeIndirect(string)) return false;
    r_copy = QVValueRetain(record->target);
    return true;
}

// Like QVStringCopy, but uses up the caller's reference when it succeeds. After a failure the
// caller still holds the string.
bool QVStringCopyAndRelease(QVStringRef string, QVStringRef& r_copy) {
    QVStringRecord* record = Record(string);
    if (!QVStringRecordIsMutable(record)) {
        r_copy = string;
        return true;
    }
    if (QVStringRecordIsIndirect(record)) {
        // The target is retained before the string is released, because the string may hold the
        // last reference to it.
        r_copy = QVValueRetain(record->target);
        QVValueRelease(string);
        return true;
    }
    if (record->direct.length == 0) {
        r_copy = EmptyString();
        QVValueRelease(string);
        return true;
    }
    if (record->header.references == 1) {
        // The only holder gives it up: the record itself becomes the immutable string.
        size_t unit = QVStringRecordIsUnicode(record) ? 2 : 1;
        void* trimmed;
        // Remembered so that only an error raised by the trimming below is cleared. One that was
        // already pending belongs to someone else and must survive.
        bool was_pending = QVErrorIsPending();
        if (QVMemoryReallocate(record->chars, (size_t(record->direct.length) + 1) * unit,
                               trimmed)) {
            record->chars = trimmed;
            // Marks the text as fixed in size, matching the trimmed buffer.
            record->direct.capacity = 0;
        } else if (!was_pending) {
            // Keeping the larger buffer is no failure.
            QVErrorReset();
        }
        record->header.flags &= ~kQVStringFlagMutable;
        r_copy = string;
        return true;
    }
    if (!QVStringMakeIndirect(string)) return false;
    r_copy = QVValueRetain(record->target);
    QVValueRelease(string);
    return true;
}

// The new string shares text with the source until one of them is edited. A mutable source is
// first split into itself and a target, so both end up pointing at the same immutable string.
bool QVStringMutableCopy(QVStringRef string, QVStringRef& r_copy) {
    QVStringRecord* record = Record(string);
    if (!QVStringRecordIsMutable(record)) return QVStringCreateIndirectMutable(string, r_copy);
    if (QVStringRecordIsIndirect(record))
        return QVStringCreateIndirectMutable(record->target, r_copy);
    if (record->direct.length == 0) return QVStringCreateMutable(0, r_copy);
    if (!QVStringMakeIndirect(string)) return false;
    return QVStringCreateIndirectMutable(record->target, r_copy);
}

bool QVStringMutableCopyAndRelease(QVStringRef string, QVStringRef& r_copy) {
    QVStringRecord* record = Record(string);
    // With one reference the caller is the only holder, so the record can simply change kind
    // instead of being copied.
    if (record->header.references == 1) {
        if (QVStringRecordIsMutable(record)) {
            r_copy = string;
            return true;
        }
        // An interned string must stay immutable while the uniquing table holds it.
        if ((record->header.flags & (kQVValueFlagInterned | kQVValueFlagLiteral)) == 0) {
            // Text inside the record cannot grow there: it moves to a buffer of its own.
            if (QVStringRecordHasInlineText(record)) {
                size_t unit = QVStringRecordIsUnicode(record) ? 2 : 1;
                void* chars;
                if (!QVMemoryAllocateCopy(record->chars, (size_t(record->direct.length) + 1) * unit,
                                          chars))
                    return false;
                record->chars = chars;
            }
            record->header.flags |= kQVStringFlagMutable;
            // A mutable string carries no cached number, as an edit would make it wrong.
            record->header.flags &= ~kQVStringFlagNumeric;
            // The buffer is treated as exactly full, with room for the text and its terminator, so
            // the first edit that makes it longer has to get a larger one.
            record->direct.capacity = record->direct.length + 1;
            r_copy = string;
            return true;
        }
    }
    if (!QVStringMutableCopy(string, r_copy)) return false;
    QVValueRelease(string);
    return true;
}

bool QVStringCopySubstring(QVStringRef string, QVRange range, QVStringRef& r_copy) {
    const QVStringRecord* record = Direct(string);
    // A range from the start that runs past the end is the whole string, so it can share the text
    // instead of copying it.
    if (range.offset == 0 && range.length > record->direct.length)
        return QVStringCopy(string, r_copy);
    QVStringText text = QVStringGetText(string, range);
    if (text.native) return CreateNative(static_cast<const char*>(text.chars), text.length, r_copy);
    // Part of a UTF-16 string may well fit native storage even when the whole does not, so the
    // creator that tries native first is used.
    return QVStringCreateWithChars(static_cast<const char16_t*>(text.chars), text.length, r_copy);
}

bool QVStringCopySubstringAndRelease(QVStringRef string, QVRange range, QVStringRef& r_copy) {
    if (!QVStringCopySubstring(string, range, r_copy)) return false;
    QVValueRelease(string);
    return true;
}

bool QVStringMutableCopySubstring(QVStringRef string, QVRange range, QVStringRef& r_copy) {
    // Builds its own buffer at once, with room to grow, instead of sharing: an indirect string can
    // share only a whole text, not a range. A native range of 10 characters gets 128 bytes.
    QVStringText text = QVStringGetText(string, range);
    size_t bytes;
    uint32_t capacity;
    if (!QVStringComputeCapacity(uint64_t(text.length) + 1, !text.native, bytes, capacity))
        return false;
    void* buffer;
    if (!QVMemoryAllocate(bytes, buffer)) return false;
    size_t unit = text.native ? 1 : 2;
    std::memcpy(buffer, text.chars, text.length * unit);
    // The terminator is as wide as a unit, two bytes for UTF-16.
    std::memset(static_cast<char*>(buffer) + text.length * unit, 0, unit);
    uint32_t flags = kQVStringFlagMutable | StorageFlags(!text.native);
    // Any part of representable text is representable too, so the facts carry over. Otherwise they
    // stay unknown, since the range may leave out the units that spoiled them.
    if (!text.native && (Direct(string)->header.flags & kQVStringFlagNativeRepresentable) != 0)
        flags |= kQVStringFlagFacts;
    if (!Adopt(buffer, text.length, capacity, flags, r_copy)) {
        QVMemoryDeallocate(buffer);
        return false;
    }
    return true;
}

bool QVStringMutableCopySubstringAndRelease(QVStringRef string, QVRange range,
                                            QVStringRef& r_copy) {
    if (!QVStringMutableCopySubstring(string, range, r_copy)) return false;
    QVValueRelease(string);
    return true;
}

bool QVStringCopyReversed(QVStringRef string, QVStringRef& r_copy) {
    if (QVStringGetLength(string) < 2) return QVStringCopy(string, r_copy);
    QVStringRef reversed;
    if (!QVStringMutableCopy(string, reversed)) return false;
    // The mutable copy may still share its characters with the source, so it must own them before
    // they are reversed in place.
    if (!QVStringResolveIndirect(reversed)) {
        QVValueRelease(reversed);
        return false;
    }
    QVStringRecord* record = Record(reversed);
    uint32_t length = record->direct.length;
    if (!QVStringRecordIsUnicode(record)) {
        ReverseRun(static_cast<char*>(record->chars), 0, length);
    } else {
        auto units = static_cast<char16_t*>(record->chars);
        if (!QVStringIsTrivial(reversed)) {
            // Each grapheme keeps its inner order once the whole run is reversed.
            for (uint32_t i = 0; i < length;) {
                uint32_t end = GraphemeEnd(units, length, i);
                ReverseRun(units, i, end);
                i = end;
            }
        }
        ReverseRun(units, 0, length);
    }
    // The order has changed, so a negative answer found for the old text is open again and can be
    // worked out for the new one.
    record->header.flags &= ~(kQVStringFlagNumeric | kQVStringFlagFactsKnown);
    r_copy = reversed;
    return true;
}

bool QVStringNativeCopy(QVStringRef string, QVStringRef& r_copy) {
    return QVStringCopyWithStorage(string, true, r_copy);
}

bool QVStringUnicodeCopy(QVStringRef string, QVStringRef& r_copy) {
    return QVStringCopyWithStorage(string, false, r_copy);
}

// ---- Storage queries and accessors --------------------------------------------------------

bool QVStringIsMutable(QVStringRef string) {
    return QVStringRecordIsMutable(Record(string));
}

bool QVStringIsEmpty(QVStringRef string) {
    // Accepts null, unlike the queries around it, which need a string.
    return string == nullptr || Direct(string)->direct.length == 0;
}

// Counts storage units, not characters: a surrogate pair counts as 2.
uint32_t QVStringGetLength(QVStringRef string) {
    return Direct(string)->direct.length;
}

bool QVStringIsNative(QVStringRef string) {
    return !QVStringRecordIsUnicode(Direct(string));
}

bool QVStringCanBeNative(QVStringRef string) {
    const QVStringRecord* record = Direct(string);
    return !QVStringRecordIsUnicode(record) ||
           (record->header.flags & kQVStringFlagNativeRepresentable) != 0;
}

// The scan must come before the flag is read, since a clear flag on UTF-16 text may only mean that
// no one has looked yet.
bool QVStringIsBasic(QVStringRef string) {
    QVStringCheckFacts(string);
    const QVStringRecord* record = Direct(string);
    return !QVStringRecordIsUnicode(record) || (record->header.flags & kQVStringFlagBasic) != 0;
}

bool QVStringIsTrivial(QVStringRef string) {
    // Native text is always trivial, with no facts to find first.
    if (!QVStringRecordIsUnicode(Direct(string))) return true;
    QVStringCheckFacts(string);
    return (Direct(string)->header.flags & kQVStringFlagTrivial) != 0;
}

bool QVStringCantBeEqualToNative(QVStringRef string, QVStringCompareOption option) {
    const QVStringRecord* record = Direct(string);
    if (!QVStringRecordIsUnicode(record)) return false;
    // Only exact comparison can rule native text out: under caseless comparison a character
    // without a native form may fold to the fold of one (U+039C and µ, U+212A and k).
    if (option != kQVStringCompareExact) return false;
    if ((record->header.flags & kQVStringFlagFactsKnown) == 0) QVStringCheckFacts(string);
    return (record->header.flags & kQVStringFlagNativeRepresentable) == 0;
}

// Accepts one spelling per number: an optional minus sign, then digits without leading zeros. So
// 0, -0 and 120 pass, while 007, +5, a lone minus and empty text do not. The size is not checked,
// so a true answer does not mean that the number fits an integer type.
bool QVStringIsInteger(QVStringRef string) {
    const QVStringRecord* record = Direct(string);
    uint32_t length = record->direct.length;
    uint32_t i = 0;
    if (i < length && QVStringRecordUnitAt(record, i) == u'-') ++i;
    if (i == length) return false;
    char16_t first = QVStringRecordUnitAt(record, i);
    if (first == u'0') return i + 1 == length;
    for (; i < length; ++i) {
        char16_t unit = QVStringRecordUnitAt(record, i);
        if (unit < u'0' || unit > u'9') return false;
    }
    return true;
}

// The index is not checked against the length here, so the caller must keep it in range. This goes
// for the two functions below as well.
char16_t QVStringGetCharAtIndex(QVStringRef string, uint32_t index) {
    return QVStringRecordUnitAt(Direct(string), index);
}

char QVStringGetNativeCharAtIndex(QVStringRef string, uint32_t index) {
    const QVStringRecord* record = Direct(string);
    if (!QVStringRecordIsUnicode(record)) return QVStringRecordNative(record)[index];
    return QVNativeCharFromUnicodeLossy(QVStringRecordUnits(record)[index]);
}

// The index counts units. At the first half of a surrogate pair it gives the whole code point, and
// at the second half just that unit.
uint32_t QVStringGetCodepointAtIndex(QVStringRef string, uint32_t index) {
    const QVStringRecord* record = Direct(string);
    if (!QVStringRecordIsUnicode(record))
        return QVNativeCharToUnicode(QVStringRecordNative(record)[index]);
    return CodepointAt(QVStringRecordUnits(record), record->direct.length, index);
}

// Copies the clamped range and returns how many units were written, with no terminator. The buffer
// must have room for the range.
uint32_t QVStringGetChars(QVStringRef string, QVRange range, char16_t* r_units) {
    QVStringText text = QVStringGetText(string, range);
    if (text.native)
        QVNativeCharsToUnicode(static_cast<const char*>(text.chars), text.length, r_units);
    else
        std::memcpy(r_units, text.chars, text.length * sizeof(char16_t));
    return text.length;
}

// Writes one byte per unit and does not compose, so the count equals the clamped range.
// QVStringNativeFormOfUnits can give fewer bytes for the same text.
uint32_t QVStringGetNativeChars(QVStringRef string, QVRange range, char* r_chars) {
    QVStringText text = QVStringGetText(string, range);
    if (text.native) {
        std::memcpy(r_chars, text.chars, text.length);
    } else {
        size_t written;
        // Unmappable units become '?'.
        (void)QVNativeCharsFromUnicode(static_cast<const char16_t*>(text.chars), text.length,
                                       r_chars, written, '?');
    }
    return text.length;
}

// Answers null for UTF-16 text instead of converting it, so null can mean either that or a failed
// resolve. An indirect string gets text of its own first, which keeps the pointer independent of
// the target's other holders.
const char* QVStringGetNativeCharPtr(QVStringRef string) {
    QVStringRecord* record = Record(string);
    if (QVStringRecordIsIndirect(record) && !QVStringResolveIndirect(string)) return nullptr;
    if (QVStringRecordIsUnicode(record)) return nullptr;
    return QVStringRecordNative(record);
}

const char16_t* QVStringGetCharPtr(QVStringRef string, char16_t*& r_owned) {
    return UnicodeView(string, r_owned);
}

const char* QVStringGetNativeCharPtrAndLength(QVStringRef string, uint32_t& r_length,
                                              char*& r_owned) {
    return NativeView(string, r_length, r_owned);
}

// For a C caller: null in gives null out, and empty text gives the static terminator. The text may
// contain zero characters, at which C functions would stop early.
const char* QVStringGetCString(QVStringRef string, char*& r_owned) {
    r_owned = nullptr;
    if (string == nullptr) return nullptr;
    uint32_t length;
    const char* chars = NativeView(string, length, r_owned);
    if (chars != nullptr && length == 0) return kEmptyChars;
    return chars;
}

// Called for its effect on the string. A shared string keeps its storage, and the native text is
// then found in r_owned, which the caller must free.
bool QVStringNativize(QVStringRef string, char*& r_owned) {
    uint32_t length;
    return NativeView(string, length, r_owned) != nullptr;
}

// Caches the number that the text stands for, so it need not be parsed again. Mutable strings are
// refused because an edit would leave the number behind. The value is taken on trust and is not
// compared with the text.
bool QVStringSetNumericValue(QVStringRef string, double value) {
    QVStringRecord* record = Record(string);
    if (QVStringRecordIsMutable(record)) return false;
    record->numeric = value;
    record->header.flags |= kQVStringFlagNumeric;
    return true;
}

// False means only that no number has been cached, not that the text is not a number.
bool QVStringGetNumericValue(QVStringRef string, double& r_value) {
    const QVStringRecord* record = Record(string);
    if ((record->header.flags & kQVStringFlagNumeric) == 0) return false;
    r_value = record->numeric;
    return true;
}

}  // extern "C"
