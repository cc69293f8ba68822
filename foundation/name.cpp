// The name table: chained buckets, a power of two of them, holding every live name. Within a
// chain the members of a caseless group follow their key, so a lookup steps over whole groups.
//
// A name's 32-bit caseless hash is spread over its record: bits 0-27 in the flags word, bits
// 28-29 in the low bits of the next pointer and bits 30-31 in the low bits of the key pointer.
#include <cstring>

#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/name.h"
#include "foundation/value_private.h"

extern "C" {
QVNameRef kQVEmptyName = nullptr;
QVNameRef kQVTrueName = nullptr;
QVNameRef kQVFalseName = nullptr;
}

namespace {

struct NameRecord {
    QVValueHeader header;
    uintptr_t next;  // NameRecord*, hash bits 28-29 below it
    uintptr_t key;   // NameRecord*, hash bits 30-31 below it
    QVStringRef text;
};
static_assert(alignof(NameRecord) >= 4, "the pointer bits hold hash bits");

constexpr uintptr_t kLowBits = 3;
constexpr uint32_t kFlagHashMask = 0x0FFFFFFF;
constexpr uint32_t kMinimumCapacity = 1024;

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
    return reinterpret_cast<NameRecord*>(record->key & ~kLowBits);
}
void SetNext(NameRecord* record, NameRecord* next) {
    record->next = reinterpret_cast<uintptr_t>(next) | (record->next & kLowBits);
}

uint32_t HashOf(const NameRecord* record) {
    return uint32_t((record->key & kLowBits) << 30) | uint32_t((record->next & kLowBits) << 28) |
           (record->header.flags & kFlagHashMask);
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
    QVErrorRef pending = QVErrorPeek();
    if (pending != nullptr) QVValueRetain(pending);
    void* block = s_table.buckets;
    uint32_t count = half * 2;
    if (QVMemoryResizeArray(half, sizeof(NameRecord*), block, count)) {
        s_table.buckets = static_cast<NameRecord**>(block);
    } else if (pending != nullptr) {
        QVErrorThrow(pending);
    } else {
        QVErrorReset();
    }
    QVValueRelease(pending);
}

// A new record for the text, linked into the table: after `group` when it joins that group,
// else as a new group at the head of its bucket.
bool Insert(QVStringRef string, uint32_t hash, NameRecord* group, QVNameRef& r_name) {
    QVStringRef text;
    if (!QVStringCopy(string, text)) return false;
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeName, sizeof(NameRecord), value)) {
        QVValueRelease(text);
        return false;
    }
    NameRecord* record = QVValueRecord<NameRecord>(value);
    record->text = text;
    if (group != nullptr) {
        record->next = reinterpret_cast<uintptr_t>(NextOf(group));
        SetNext(group, record);
        record->key = reinterpret_cast<uintptr_t>(group);
        QVValueRetain(Ref(group));
    } else {
        // A failed doubling is no failure of the creation: the table still works as it is.
        if (s_table.groups == s_table.capacity) (void)Grow();
        s_table.groups += 1;
        NameRecord** bucket = BucketOf(hash);
        record->next = reinterpret_cast<uintptr_t>(*bucket);
        *bucket = record;
        record->key = reinterpret_cast<uintptr_t>(record);
    }
    StoreHash(record, hash);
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

void Destroy(QVValueRef value) {
    NameRecord* record = QVValueRecord<NameRecord>(value);
    Unlink(record);
    if (KeyOf(record) == record) {
        s_table.groups -= 1;
        if (!s_finalizing && s_table.capacity > kMinimumCapacity &&
            (uint64_t(s_table.groups) * 16) / s_table.capacity < 5)
            Shrink();
    } else {
        QVValueRelease(Ref(KeyOf(record)));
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

uint32_t QVNameGetHash(QVNameRef name) {
    return HashOf(Record(name));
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
}

bool QVNameCreate(QVStringRef string, QVNameRef& r_name) {
    if (QVStringGetLength(string) == 0 && kQVEmptyName != nullptr) {
        r_name = QVValueRetain(kQVEmptyName);
        return true;
    }
    uint32_t hash = QVStringHash(string, kQVStringCompareCaselessNormalized);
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
    return Insert(string, hash, group, r_name);
}

bool QVNameCreateWithChars(const char16_t* chars, size_t count, QVNameRef& r_name) {
    QVStringRef string;
    if (!QVStringCreateWithChars(chars, count, string)) return false;
    bool created = QVNameCreate(string, r_name);
    QVValueRelease(string);
    return created;
}

bool QVNameCreateWithNativeChars(const char* chars, size_t count, QVNameRef& r_name) {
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
    char buffer[12];
    const char* digits = FormatIndex(index, buffer + sizeof buffer);
    size_t count = size_t(buffer + sizeof buffer - digits);
    uint32_t hash = QVHashNativeChars(digits, count);
    if (NameRecord* found = FindIndex(digits, count, hash); found != nullptr) {
        r_name = QVValueRetain(Ref(found));
        return true;
    }
    QVStringRef string;
    if (!QVStringCreateWithNativeChars(digits, count, string)) return false;
    bool created = Insert(string, hash, nullptr, r_name);
    QVValueRelease(string);
    return created;
}

QVNameRef QVNameLookupCaseless(QVStringRef string) {
    if (QVStringGetLength(string) == 0 && kQVEmptyName != nullptr) return kQVEmptyName;
    return Ref(FindGroup(string, QVStringHash(string, kQVStringCompareCaselessNormalized)));
}

QVNameRef QVNameLookupIndex(int32_t index) {
    char buffer[12];
    const char* digits = FormatIndex(index, buffer + sizeof buffer);
    size_t count = size_t(buffer + sizeof buffer - digits);
    return Ref(FindIndex(digits, count, QVHashNativeChars(digits, count)));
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
