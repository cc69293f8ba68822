// The name table: chained buckets, a power of two of them, holding every live name. Within a
// chain the members of a caseless group follow their key, so a lookup steps over whole groups.
//
// A name's 32-bit caseless hash is spread over its record: bits 0-27 in the flags word, bits
// 28-29 in the low bits of the next pointer and bits 30-31 in the low bits of the key pointer.
// Bit 2 of a group key's key pointer is set while the group has other members, so a caseless
// comparison with a name alone in its group needs no look at the other name.
//
// The names of the integers 0 ... n - 1 (the keys of script arrays) are kept apart in a table
// indexed by the integer, so they are found and made without walking a chain and destroyed
// without unlinking. Digits have no other case, so each such name is a group of its own; it is
// in no chain and counts as no group of the chained table. Its next field holds its integer
// above bit 2, which marks it.
#include <cstring>

#include "foundation/assert.h"
#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/name.h"
#include "foundation/name_private.h"
#include "foundation/string_private.h"
#include "foundation/value_private.h"

extern "C" {
QVNameRef kQVEmptyName = nullptr;
QVNameRef kQVTrueName = nullptr;
QVNameRef kQVFalseName = nullptr;
}

namespace {

using NameRecord = QVNameRecord;
static_assert(alignof(NameRecord) >= 8, "the pointer bits hold hash bits and flags");

constexpr uintptr_t kLowBits = kQVNameLowBits;
constexpr uintptr_t kHasMembers = kQVNameHasMembers;
constexpr uintptr_t kInIndexTable = 4;  // in the next field
constexpr uintptr_t kKeyBits = kLowBits | kHasMembers;
constexpr uint32_t kFlagHashMask = kQVNameFlagHashMask;
constexpr uint32_t kMinimumCapacity = 1024;
constexpr uint32_t kIndexTableMinimum = 1024;

NameRecord* Record(QVNameRef name) {
    return QVValueRecord<NameRecord>(name);
}
QVNameRef Ref(NameRecord* record) {
    return reinterpret_cast<QVNameRef>(record);
}

NameRecord* NextOf(const NameRecord* record) {
    return reinterpret_cast<NameRecord*>(record->next & ~kLowBits);
}
NameRecord* KeyOf(const NameRecord* record) {
    return reinterpret_cast<NameRecord*>(record->key & ~kKeyBits);
}
void SetHasMembers(NameRecord* key, bool has_members) {
    key->key = (key->key & ~kHasMembers) | (has_members ? kHasMembers : 0);
}
void SetNext(NameRecord* record, NameRecord* next) {
    record->next = reinterpret_cast<uintptr_t>(next) | (record->next & kLowBits);
}

uint32_t HashOf(const NameRecord* record) {
    return QVNameRecordHash(record);
}

// Sets the record's hash bits; the pointers keep their values.
void StoreHash(NameRecord* record, uint32_t hash) {
    record->header.flags = (record->header.flags & ~kFlagHashMask) | (hash & kFlagHashMask);
    record->next = (record->next & ~kLowBits) | ((hash >> 28) & kLowBits);
    record->key = (record->key & ~kLowBits) | ((hash >> 30) & kLowBits);
}

struct NameTable {
    NameRecord** buckets;
    uint32_t capacity;
    uint32_t groups;
};

NameTable s_table = {nullptr, 0, 0};

// names[i] is the name of the decimal text of i, or null, for every i below the capacity.
struct IndexTable {
    NameRecord** names;
    uint32_t capacity;  // a power of two, or 0 before the first index name
    uint32_t count;
    // Names in the chains whose text is the decimal text of an index: only while there are
    // some must a wider table look for the names of its new indices there.
    uint32_t chained;
};

IndexTable s_index = {nullptr, 0, 0, 0};
// Set while the names shut down: shrinking then would only move records about to go.
bool s_finalizing = false;

NameRecord** BucketOf(uint32_t hash) {
    return &s_table.buckets[hash & (s_table.capacity - 1)];
}

// Moves the chains of buckets [begin, end) to a table of `capacity` buckets: each chain is cut
// into runs of consecutive names with the same new bucket, and a run that has to move is pushed,
// in its order, onto the head of its new bucket. A group shares one hash, so it moves whole.
void Redistribute(uint32_t begin, uint32_t end, uint32_t capacity) {
    for (uint32_t bucket = begin; bucket < end; ++bucket) {
        NameRecord* previous = nullptr;
        NameRecord* first = s_table.buckets[bucket];
        while (first != nullptr) {
            uint32_t target = HashOf(first) & (capacity - 1);
            NameRecord* last = first;
            while (NextOf(last) != nullptr && (HashOf(NextOf(last)) & (capacity - 1)) == target)
                last = NextOf(last);
            NameRecord* after = NextOf(last);
            if (target != bucket) {
                if (previous == nullptr)
                    s_table.buckets[bucket] = after;
                else
                    SetNext(previous, after);
                SetNext(last, s_table.buckets[target]);
                s_table.buckets[target] = first;
            } else {
                previous = last;
            }
            first = after;
        }
    }
}

// Doubles the bucket array; on failure the table stays as it was.
bool Grow(void) {
    uint32_t capacity = s_table.capacity;
    void* block = s_table.buckets;
    uint32_t count = capacity;
    if (!QVMemoryResizeArray(capacity * 2, sizeof(NameRecord*), block, count)) return false;
    s_table.buckets = static_cast<NameRecord**>(block);
    s_table.capacity = capacity * 2;
    Redistribute(0, capacity, capacity * 2);
    return true;
}

// Halves the bucket array. If the smaller block cannot be had, the larger one stays in use at
// the smaller capacity, which keeps every chain reachable; the error that was pending before
// is left pending.
void Shrink(void) {
    uint32_t half = s_table.capacity / 2;
    Redistribute(half, s_table.capacity, half);
    s_table.capacity = half;
    QVErrorWithoutNewError([half] {
        void* block = s_table.buckets;
        uint32_t count = half * 2;
        if (!QVMemoryResizeArray(half, sizeof(NameRecord*), block, count)) return false;
        s_table.buckets = static_cast<NameRecord**>(block);
        return true;
    });
}

// Pushes a record that starts a group onto the head of its bucket.
void LinkGroup(NameRecord* record, uint32_t hash) {
    // A failed doubling is no failure of the creation: the table still works as it is.
    if (s_table.groups == s_table.capacity) (void)Grow();
    s_table.groups += 1;
    NameRecord** bucket = BucketOf(hash);
    record->next = reinterpret_cast<uintptr_t>(*bucket);
    StoreHash(record, hash);
    *bucket = record;
}

bool InIndexTable(const NameRecord* record) {
    return (record->next & kInIndexTable) != 0;
}

void PlaceInIndexTable(NameRecord* record, uint32_t index) {
    record->next = (uintptr_t(index) << 3) | kInIndexTable | (record->next & kLowBits);
    s_index.names[index] = record;
    s_index.count += 1;
}

// A new record that takes over the immutable text (released if the record cannot be had),
// with the hash, its key itself, in no chain yet.
bool AdoptRecord(QVStringRef text, uint32_t hash, NameRecord*& r_record) {
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeName, sizeof(NameRecord), value)) {
        QVValueRelease(text);
        return false;
    }
    NameRecord* record = QVValueRecord<NameRecord>(value);
    record->text = text;
    record->key = reinterpret_cast<uintptr_t>(record);
    StoreHash(record, hash);
    r_record = record;
    return true;
}

// A new record for the text with the hash, its key itself, in no chain yet.
bool MakeRecord(QVStringRef string, uint32_t hash, NameRecord*& r_record) {
    QVStringRef text;
    return QVStringCopy(string, text) && AdoptRecord(text, hash, r_record);
}

bool IsIndexText(QVStringRef string);

// A new record for the text, linked into the table: after `group` when it joins that group,
// else as a new group at the head of its bucket. `index_text` says whether a new group's text
// is the decimal text of an index, which the caller knows without reading the string again.
// This takes over `text`, an immutable string made for the name (released if the name
// cannot be had), which spares a copy's retain and the caller's release.
bool InsertAdopted(QVStringRef text, uint32_t hash, NameRecord* group, bool index_text,
                   QVNameRef& r_name) {
    QV_ASSERT(!QVStringIsMutable(text));
    NameRecord* record;
    if (!AdoptRecord(text, hash, record)) return false;
    if (group != nullptr) {
        record->next = reinterpret_cast<uintptr_t>(NextOf(group));
        SetNext(group, record);
        record->key = reinterpret_cast<uintptr_t>(group);
        SetHasMembers(group, true);
        QVValueRetain(Ref(group));
        StoreHash(record, hash);
    } else {
        LinkGroup(record, hash);
        if (index_text) s_index.chained += 1;
    }
    r_name = Ref(record);
    return true;
}

bool Insert(QVStringRef string, uint32_t hash, NameRecord* group, bool index_text,
            QVNameRef& r_name) {
    QVStringRef text;
    return QVStringCopy(string, text) && InsertAdopted(text, hash, group, index_text, r_name);
}

// A new name for the text of an index below the index table's capacity.
bool InsertIndex(QVStringRef string, uint32_t hash, uint32_t index, QVNameRef& r_name) {
    NameRecord* record;
    if (!MakeRecord(string, hash, record)) return false;
    PlaceInIndexTable(record, index);
    r_name = Ref(record);
    return true;
}

// The key of the caseless group of the text, or null.
NameRecord* FindGroup(QVStringRef string, uint32_t hash) {
    NameRecord* record = *BucketOf(hash);
    while (record != nullptr) {
        // `record` is a group key here; members follow it.
        if (HashOf(record) == hash &&
            QVStringIsEqualTo(record->text, string, kQVStringCompareCaselessNormalized))
            return record;
        NameRecord* key = record;
        do {
            record = NextOf(record);
        } while (record != nullptr && KeyOf(record) == key);
    }
    return nullptr;
}

// FindGroup for a text of native characters; `r_exact` is the key when its text is the very
// same, as it mostly is, which spares the caseless comparison.
NameRecord* FindGroupOfNative(const char* chars, size_t count, uint32_t hash,
                              NameRecord*& r_exact) {
    r_exact = nullptr;
    NameRecord* record = *BucketOf(hash);
    while (record != nullptr) {
        if (HashOf(record) == hash) {
            if (QVStringIsEqualToNativeChars(record->text, chars, count, kQVStringCompareExact)) {
                r_exact = record;
                return record;
            }
            if (QVStringIsEqualToNativeChars(record->text, chars, count,
                                             kQVStringCompareCaselessNormalized))
                return record;
        }
        NameRecord* key = record;
        do {
            record = NextOf(record);
        } while (record != nullptr && KeyOf(record) == key);
    }
    return nullptr;
}

bool IsAscii(const char* chars, size_t count) {
    unsigned char any = 0;
    for (size_t i = 0; i < count; ++i)
        any |= static_cast<unsigned char>(chars[i]);
    return any < 0x80;
}

// Formats the decimal text of an integer into `buffer` (at least 11 characters) two digits
// at a time from the end; returns the text's start.
const char* FormatIndex(int32_t index, char* buffer_end) {
    static constexpr char kPairs[201] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    uint32_t magnitude = index < 0 ? 0u - uint32_t(index) : uint32_t(index);
    char* p = buffer_end;
    while (magnitude >= 100) {
        uint32_t pair = (magnitude % 100) * 2;
        magnitude /= 100;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    }
    if (magnitude >= 10) {
        *--p = kPairs[magnitude * 2 + 1];
        *--p = kPairs[magnitude * 2];
    } else {
        *--p = char('0' + magnitude);
    }
    if (index < 0) *--p = '-';
    return p;
}

// The decimal text of an integer in a buffer of its own, with the hash its name has.
struct IndexText {
    explicit IndexText(int32_t index)
        : digits(FormatIndex(index, buffer + sizeof buffer)),
          count(size_t(buffer + sizeof buffer - digits)),
          hash(QVHashNativeChars(digits, count)) {}
    IndexText(const IndexText&) = delete;
    IndexText& operator=(const IndexText&) = delete;

    char buffer[12];
    const char* digits;
    size_t count;
    uint32_t hash;
};

NameRecord* FindIndex(const char* digits, size_t count, uint32_t hash) {
    for (NameRecord* record = *BucketOf(hash); record != nullptr; record = NextOf(record)) {
        if (HashOf(record) == hash && KeyOf(record) == record &&
            QVStringIsEqualToNativeChars(record->text, digits, count, kQVStringCompareExact))
            return record;
    }
    return nullptr;
}

void Unlink(NameRecord* record) {
    NameRecord** bucket = BucketOf(HashOf(record));
    if (*bucket == record) {
        *bucket = NextOf(record);
        return;
    }
    for (NameRecord* previous = *bucket; previous != nullptr; previous = NextOf(previous)) {
        if (NextOf(previous) == record) {
            SetNext(previous, NextOf(record));
            return;
        }
    }
}

// The integer whose decimal text (no sign, no leading zero) the text is, up to 2^31 - 1.
template <typename Char>
bool ParseIndex(const Char* chars, uint32_t length, uint32_t& r_index) {
    if (length == 0 || length > 10 || (chars[0] == '0' && length > 1)) return false;
    uint64_t value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (chars[i] < '0' || chars[i] > '9') return false;
        value = value * 10 + uint32_t(chars[i] - '0');
    }
    if (value > uint64_t(INT32_MAX)) return false;
    r_index = uint32_t(value);
    return true;
}

// Whether the string is the decimal text of an index, and which.
bool IsIndexText(QVStringRef string, uint32_t& r_index) {
    QVStringText text = QVStringGetText(string, QVRange{0, kQVStringMaximumLength});
    return text.native ? ParseIndex(static_cast<const char*>(text.chars), text.length, r_index)
                       : ParseIndex(static_cast<const char16_t*>(text.chars), text.length, r_index);
}

bool IsIndexText(QVStringRef string) {
    uint32_t index;
    return IsIndexText(string, index);
}

// Whether the string is the text of an index that belongs to the index table.
bool IsTableIndex(QVStringRef string, uint32_t& r_index) {
    if (s_index.capacity == 0) return false;
    QVStringText text = QVStringGetText(string, QVRange{0, kQVStringMaximumLength});
    bool parsed = text.native
                      ? ParseIndex(static_cast<const char*>(text.chars), text.length, r_index)
                      : ParseIndex(static_cast<const char16_t*>(text.chars), text.length, r_index);
    return parsed && r_index < s_index.capacity;
}

// Widens the index table to `capacity` and moves the names of the new indices out of their
// chains. On failure nothing changes.
bool GrowIndexTable(uint32_t capacity) {
    void* block = s_index.names;
    uint32_t count = s_index.capacity;
    if (!QVMemoryResizeArray(capacity, sizeof(NameRecord*), block, count)) return false;
    uint32_t begin = s_index.capacity;
    s_index.names = static_cast<NameRecord**>(block);
    s_index.capacity = capacity;
    if (s_index.chained == 0) return true;
    if (uint64_t(s_table.capacity) + s_table.groups < capacity - begin) {
        // Fewer chained names than new indices: the chains are walked once for them.
        for (uint32_t bucket = 0; bucket < s_table.capacity; ++bucket) {
            NameRecord* previous = nullptr;
            NameRecord* record = s_table.buckets[bucket];
            while (record != nullptr) {
                NameRecord* next = NextOf(record);
                uint32_t index;
                if (KeyOf(record) == record && IsIndexText(record->text, index) && index >= begin &&
                    index < capacity) {
                    if (previous == nullptr)
                        s_table.buckets[bucket] = next;
                    else
                        SetNext(previous, next);
                    s_table.groups -= 1;
                    s_index.chained -= 1;
                    PlaceInIndexTable(record, index);
                } else {
                    previous = record;
                }
                record = next;
            }
        }
        return true;
    }
    for (uint32_t index = begin; index < capacity && s_index.chained != 0; ++index) {
        IndexText text{int32_t(index)};
        NameRecord* record = FindIndex(text.digits, text.count, text.hash);
        if (record == nullptr) continue;
        Unlink(record);
        s_table.groups -= 1;
        s_index.chained -= 1;
        PlaceInIndexTable(record, index);
    }
    return true;
}

// Makes room in the index table for a new name of the index when its names are dense enough:
// an index within twice the table's reach (or the first tables'), in a table at least a
// quarter full.
void MaybeGrowIndexTable(int32_t index) {
    uint32_t reach = s_index.capacity > kIndexTableMinimum ? s_index.capacity : kIndexTableMinimum;
    if (index < 0 || uint32_t(index) < s_index.capacity || uint32_t(index) >= 2 * reach) return;
    if (s_index.capacity != 0 && s_index.count < s_index.capacity / 4) return;
    uint32_t capacity = s_index.capacity == 0 ? kIndexTableMinimum : s_index.capacity;
    while (capacity <= uint32_t(index))
        capacity *= 2;
    QVErrorWithoutNewError([capacity] { return GrowIndexTable(capacity); });
}

// Halves the index table while it is less than a sixteenth full, moving the names of the upper
// half into chains. Run when an index name is made, so that dropping the elements of a large
// array never moves names about.
void MaybeShrinkIndexTable(void) {
    while (s_index.capacity > kIndexTableMinimum && s_index.count < s_index.capacity / 16) {
        uint32_t half = s_index.capacity / 2;
        for (uint32_t index = half; index < s_index.capacity; ++index) {
            NameRecord* record = s_index.names[index];
            if (record == nullptr) continue;
            s_index.names[index] = nullptr;
            s_index.count -= 1;
            record->next &= kLowBits;
            LinkGroup(record, HashOf(record));
            s_index.chained += 1;
        }
        s_index.capacity = half;
        QVErrorWithoutNewError([half] {
            void* block = s_index.names;
            uint32_t count = half * 2;
            if (!QVMemoryResizeArray(half, sizeof(NameRecord*), block, count)) return false;
            s_index.names = static_cast<NameRecord**>(block);
            return true;
        });
    }
}

void Destroy(QVValueRef value) {
    NameRecord* record = QVValueRecord<NameRecord>(value);
    if (InIndexTable(record)) {
        s_index.names[record->next >> 3] = nullptr;
        s_index.count -= 1;
        QVValueRelease(record->text);
        return;
    }
    Unlink(record);
    if (KeyOf(record) == record) {
        s_table.groups -= 1;
        // With no decimal text in the chains there is nothing to read the text for.
        if (s_index.chained != 0 && IsIndexText(record->text)) s_index.chained -= 1;
        if (!s_finalizing && s_table.capacity > kMinimumCapacity &&
            (uint64_t(s_table.groups) * 16) / s_table.capacity < 5)
            Shrink();
    } else {
        NameRecord* key = KeyOf(record);
        // Members follow their key, so the one after it tells whether any is left.
        NameRecord* after = NextOf(key);
        SetHasMembers(key, after != nullptr && KeyOf(after) == key);
        QVValueRelease(Ref(key));
    }
    QVValueRelease(record->text);
}

uint32_t Hash(QVValueRef value) {
    return HashOf(QVValueRecord<NameRecord>(value));
}

bool Describe(QVValueRef value, QVStringRef& r_description) {
    return QVStringCopy(QVValueRecord<NameRecord>(value)->text, r_description);
}

}  // namespace

const QVValueKindOperations kQVNameKindOperations = {Destroy, nullptr, nullptr, Hash, Describe};

uint32_t QVNameIndexHash(int32_t index) {
    if (index >= 0 && uint32_t(index) < s_index.capacity && s_index.names[index] != nullptr)
        return QVNameRecordHash(s_index.names[index]);
    return IndexText(index).hash;
}

uint32_t QVNameGetHash(QVNameRef name) {
    return HashOf(Record(name));
}

bool QVNameIsAloneInGroup(QVNameRef name) {
    NameRecord* record = Record(name);
    return (record->key & ~kLowBits) == reinterpret_cast<uintptr_t>(record);
}

uint32_t QVNameTableCapacity(void) {
    return s_table.capacity;
}

uint32_t QVNameTableGroupCount(void) {
    return s_table.groups;
}

extern "C" {

bool QVNameInitialize(void) {
    void* block;
    if (!QVMemoryNewArrayNoCount(kMinimumCapacity, sizeof(NameRecord*), block)) return false;
    s_table = NameTable{static_cast<NameRecord**>(block), kMinimumCapacity, 0};
    s_index = IndexTable{nullptr, 0, 0, 0};
    s_finalizing = false;
    if (!QVNameCreate(kQVEmptyString, kQVEmptyName) || !QVNameCreate(kQVTrueString, kQVTrueName) ||
        !QVNameCreate(kQVFalseString, kQVFalseName))
        return false;
    // Growth and shrinking count only the groups made after the constants.
    s_table.groups = 0;
    return true;
}

void QVNameFinalize(void) {
    s_finalizing = true;
    QVValueReleaseLiteralNames();
    QVValueRelease(kQVFalseName);
    QVValueRelease(kQVTrueName);
    QVValueRelease(kQVEmptyName);
    kQVEmptyName = kQVTrueName = kQVFalseName = nullptr;
    QVMemoryDeleteArray(s_table.buckets);
    s_table = NameTable{nullptr, 0, 0};
    QVMemoryDeleteArray(s_index.names);
    s_index = IndexTable{nullptr, 0, 0, 0};
}

bool QVNameCreate(QVStringRef string, QVNameRef& r_name) {
    if (QVStringGetLength(string) == 0 && kQVEmptyName != nullptr) {
        r_name = QVValueRetain(kQVEmptyName);
        return true;
    }
    uint32_t hash = QVStringHash(string, kQVStringCompareCaselessNormalized);
    if (uint32_t index; IsTableIndex(string, index)) {
        if (NameRecord* found = s_index.names[index]; found != nullptr) {
            r_name = QVValueRetain(Ref(found));
            return true;
        }
        return InsertIndex(string, hash, index, r_name);
    }
    NameRecord* group = FindGroup(string, hash);
    if (group != nullptr) {
        for (NameRecord* member = group; member != nullptr && KeyOf(member) == group;
             member = NextOf(member)) {
            if (QVStringIsEqualTo(member->text, string, kQVStringCompareExact)) {
                r_name = QVValueRetain(Ref(member));
                return true;
            }
        }
    }
    return Insert(string, hash, group, group == nullptr && IsIndexText(string), r_name);
}

bool QVNameCreateWithChars(const char16_t* chars, size_t count, QVNameRef& r_name) {
    QVStringRef string;
    if (!QVStringCreateWithChars(chars, count, string)) return false;
    bool created = QVNameCreate(string, r_name);
    QVValueRelease(string);
    return created;
}

namespace {

// Plain ASCII outside the index table is looked up in place: a name found again costs no
// string, and one made new is hashed once. False in r_done when the text is not such.
bool CreateAscii(const char* chars, size_t count, const uint32_t* known_hash, QVNameRef& r_name,
                 bool& r_done) {
    r_done = false;
    if (count != 0 && count <= kQVStringMaximumLength && kQVEmptyName != nullptr &&
        IsAscii(chars, count)) {
        uint32_t index;
        if (s_index.capacity == 0 || !ParseIndex(chars, uint32_t(count), index) ||
            index >= s_index.capacity) {
            r_done = true;
            uint32_t hash =
                known_hash != nullptr
                    ? *known_hash
                    : QVNativeCharsHash(chars, count, kQVStringCompareCaselessNormalized);
            QV_ASSERT(hash == QVNativeCharsHash(chars, count, kQVStringCompareCaselessNormalized));
            NameRecord* exact;
            NameRecord* group = FindGroupOfNative(chars, count, hash, exact);
            if (exact != nullptr) {
                r_name = QVValueRetain(Ref(exact));
                return true;
            }
            for (NameRecord* member = group; member != nullptr && KeyOf(member) == group;
                 member = NextOf(member)) {
                if (QVStringIsEqualToNativeChars(member->text, chars, count,
                                                 kQVStringCompareExact)) {
                    r_name = QVValueRetain(Ref(member));
                    return true;
                }
            }
            QVStringRef string;
            if (!QVStringCreateWithNativeChars(chars, count, string)) return false;
            return InsertAdopted(string, hash, group,
                                 group == nullptr && ParseIndex(chars, uint32_t(count), index),
                                 r_name);
        }
    }
    return false;
}

}  // namespace

bool QVNameCreateWithAsciiCharsAndHash(const char* chars, size_t count, uint32_t hash,
                                       QVNameRef& r_name) {
    bool done;
    bool created = CreateAscii(chars, count, &hash, r_name, done);
    return done ? created : QVNameCreateWithNativeChars(chars, count, r_name);
}

bool QVNameCreateWithNativeChars(const char* chars, size_t count, QVNameRef& r_name) {
    bool done;
    bool made = CreateAscii(chars, count, nullptr, r_name, done);
    if (done) return made;
    QVStringRef string;
    if (!QVStringCreateWithNativeChars(chars, count, string)) return false;
    bool created = QVNameCreate(string, r_name);
    QVValueRelease(string);
    return created;
}

bool QVNameCreateAndRelease(QVStringRef string, QVNameRef& r_name) {
    if (!QVNameCreate(string, r_name)) return false;
    QVValueRelease(string);
    return true;
}

bool QVNameCreateWithIndex(int32_t index, QVNameRef& r_name) {
    bool tabled = index >= 0 && uint32_t(index) < s_index.capacity;
    if (tabled && s_index.names[index] != nullptr) {
        r_name = QVValueRetain(Ref(s_index.names[index]));
        return true;
    }
    IndexText text(index);
    if (NameRecord* found = tabled ? nullptr : FindIndex(text.digits, text.count, text.hash);
        found != nullptr) {
        r_name = QVValueRetain(Ref(found));
        return true;
    }
    MaybeShrinkIndexTable();
    MaybeGrowIndexTable(index);
    QVStringRef string;
    if (!QVStringCreateWithNativeChars(text.digits, text.count, string)) return false;
    if (index >= 0 && uint32_t(index) < s_index.capacity) {
        // The new text goes to the record as it is: no copy to make and let go of.
        NameRecord* record;
        if (!AdoptRecord(string, text.hash, record)) return false;
        PlaceInIndexTable(record, uint32_t(index));
        r_name = Ref(record);
        return true;
    }
    // The decimal text of any index from zero up parses back as an index.
    return InsertAdopted(string, text.hash, nullptr, index >= 0, r_name);
}

QVNameRef QVNameLookupCaseless(QVStringRef string) {
    if (QVStringGetLength(string) == 0 && kQVEmptyName != nullptr) return kQVEmptyName;
    if (uint32_t index; IsTableIndex(string, index)) return Ref(s_index.names[index]);
    return Ref(FindGroup(string, QVStringHash(string, kQVStringCompareCaselessNormalized)));
}

QVNameRef QVNameLookupIndex(int32_t index) {
    if (index >= 0 && uint32_t(index) < s_index.capacity) return Ref(s_index.names[index]);
    IndexText text(index);
    return Ref(FindIndex(text.digits, text.count, text.hash));
}

QVStringRef QVNameGetString(QVNameRef name) {
    return Record(name)->text;
}

QVNameRef QVNameGetCaselessSearchKey(QVNameRef name) {
    return Ref(KeyOf(Record(name)));
}

bool QVNameIsEmpty(QVNameRef name) {
    return name == kQVEmptyName;
}

bool QVNameIsEqualTo(QVNameRef left, QVNameRef right, QVStringCompareOption option) {
    if (left == right) return true;
    switch (option) {
        case kQVStringCompareExact:
            return false;
        case kQVStringCompareCaselessNormalized:
            return KeyOf(Record(left)) == KeyOf(Record(right));
        default:
            return QVStringIsEqualTo(Record(left)->text, Record(right)->text, option);
    }
}

bool QVNameIsEqualToCaseless(QVNameRef left, QVNameRef right) {
    return left == right || KeyOf(Record(left)) == KeyOf(Record(right));
}

}  // extern "C"
