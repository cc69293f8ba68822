// Arrays over an open-addressing table of {key, value} slots sized from the value core's
// capacity table. A key's first slot is its name's caseless hash modulo the capacity, so
// case-sensitive and caseless searches probe the same sequence, and scripts see the keys in
// slot order. Removed slots count toward the capacity's limit until a rehash drops them, so a
// search always ends at an empty slot.
//
// A mutable array may be indirect: it then shares the table of an immutable array (its target)
// until its first change, when it takes the table over or copies it.
#include "foundation/array.h"

#include <array>

#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/name.h"
#include "foundation/name_private.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value_private.h"

extern "C" {
QVArrayRef kQVEmptyArray = nullptr;
}

namespace {

constexpr uint32_t kIndexMask = 0x3F;
constexpr uint32_t kFlagMutable = 0x40;
constexpr uint32_t kFlagIndirect = 0x80;

struct Slot {
    QVNameRef key;
    QVValueRef value;
};

QVValueRef const kRemoved = reinterpret_cast<QVValueRef>(~uintptr_t(0));

struct ArrayRecord {
    QVValueHeader header;
    void* storage;  // Slot* of a direct array; the ArrayRecord* target of an indirect one
    uint32_t count;
    uint32_t removed;  // removed slots in the table of a direct array
};

ArrayRecord* Record(QVArrayRef array) {
    return QVValueRecord<ArrayRecord>(array);
}
QVArrayRef Ref(ArrayRecord* record) {
    return reinterpret_cast<QVArrayRef>(record);
}

bool IsMutable(const ArrayRecord* record) {
    return (record->header.flags & kFlagMutable) != 0;
}
bool IsIndirect(const ArrayRecord* record) {
    return (record->header.flags & kFlagIndirect) != 0;
}
bool IsInterned(const ArrayRecord* record) {
    return (record->header.flags & kQVValueFlagInterned) != 0;
}
uint32_t IndexOf(const ArrayRecord* record) {
    return record->header.flags & kIndexMask;
}
void SetIndex(ArrayRecord* record, uint32_t index) {
    record->header.flags = (record->header.flags & ~kIndexMask) | index;
}
Slot* TableOf(const ArrayRecord* record) {
    return static_cast<Slot*>(record->storage);
}
ArrayRecord* TargetOf(const ArrayRecord* record) {
    return static_cast<ArrayRecord*>(record->storage);
}
// The record that holds the table: the target of an indirect array, else the array itself.
const ArrayRecord* Direct(QVArrayRef array) {
    const ArrayRecord* record = Record(array);
    return IsIndirect(record) ? TargetOf(record) : record;
}

uint32_t Capacity(uint32_t index) {
    return kQVValueCapacityTable[index][0];
}
uint32_t Limit(uint32_t index) {
    return kQVValueCapacityTable[index][1];
}

bool IsLive(const Slot& slot) {
    return slot.value != nullptr && slot.value != kRemoved;
}
// The same in one test: empty and removed slots hold no key.
bool HasKey(const Slot& slot) {
    return slot.key != nullptr;
}

bool IsArray(QVValueRef value) {
    return QVValueTypeCodeOf(value) == kQVValueTypeCodeArray;
}

constexpr int64_t kNoSlot = -1;
// How many slots ahead walks over a whole table ask for the memory they will touch.
constexpr uint32_t kLookAhead = 8;

struct Search {
    bool found;
    int64_t slot;  // the key's slot, or where it would go; kNoSlot when there is none
};

// Multipliers that give n mod capacity without a division (exact for 32-bit n and divisors).
constexpr auto kModuloMultipliers = [] {
    std::array<uint64_t, kQVValueLastCapacityIndex + 1> multipliers{};
    for (uint32_t i = 1; i <= kQVValueLastCapacityIndex; ++i)
        multipliers[i] = ~uint64_t(0) / kQVValueCapacityTable[i][0] + 1;
    return multipliers;
}();

uint32_t FirstSlot(uint32_t hash, uint32_t index) {
    uint64_t low = kModuloMultipliers[index] * hash;
    return uint32_t((static_cast<unsigned __int128>(low) * Capacity(index)) >> 64);
}

Search Find(const ArrayRecord* record, QVNameRef key, bool case_sensitive) {
    uint32_t index = IndexOf(record);
    uint32_t capacity = Capacity(index);
    Slot* table = TableOf(record);
    if (capacity == 0 || table == nullptr) return Search{false, kNoSlot};
    // Caselessly a stored key matches when it shares the key's group key; a key alone in its
    // group matches only itself, which spares looking at the stored names.
    const QVNameRecord* name = QVNameGetRecord(key);
    QVNameRef group =
        case_sensitive || QVNameRecordIsAlone(name) ? nullptr : QVNameRecordGroupKey(name);
    uint32_t i = FirstSlot(QVNameRecordHash(name), index);
    int64_t removed = kNoSlot;
    for (uint32_t probes = 0; probes < capacity; ++probes) {
        const Slot& slot = table[i];
        if (slot.value == nullptr) return Search{false, i};
        if (slot.value == kRemoved) {
            if (removed == kNoSlot) removed = i;
        } else if (slot.key == key ||
                   (group != nullptr && QVNameRecordGroupKey(QVNameGetRecord(slot.key)) == group)) {
            return Search{true, i};
        }
        if (++i == capacity) i = 0;
    }
    return Search{false, removed};
}

// A new table, for one more element (n = 1) or for the count (n = -1): the smallest the limits
// allow, and when growing, at least the capacity the value core's rebuild rule keeps. The live
// slots move into it as case-sensitive searches place them; removed slots are dropped.
bool Rehash(ArrayRecord* record, int32_t n) {
    uint32_t index = n > 0 ? QVValueGrownCapacityIndex(IndexOf(record), record->count)
                           : QVValueCapacityIndexFor(record->count);
    uint32_t capacity = Capacity(index);
    Slot* table = nullptr;
    if (capacity != 0) {
        void* block;
        if (!QVMemoryNewArrayNoCount(capacity, sizeof(Slot), block)) return false;
        table = static_cast<Slot*>(block);
    }
    Slot* old_table = TableOf(record);
    uint32_t old_capacity = old_table != nullptr ? Capacity(IndexOf(record)) : 0;
    record->storage = table;
    record->removed = 0;
    SetIndex(record, index);
    // Each move reads its key's hash and writes a slot far from the last: asking for both a
    // few moves ahead lets those cache misses overlap. Each live slot's first new slot is
    // worked out once, a few slots ahead, and kept in a ring until its move.
    auto first_slot = [&](const Slot& slot) {
        return FirstSlot(QVNameRecordHash(QVNameGetRecord(slot.key)), index);
    };
    uint32_t ahead[kLookAhead] = {};
    for (uint32_t i = 0; i < kLookAhead && i < old_capacity; ++i)
        if (HasKey(old_table[i])) ahead[i] = first_slot(old_table[i]);
    for (uint32_t i = 0; i < old_capacity; ++i) {
        uint32_t far = i + 2 * kLookAhead, near = i + kLookAhead;
        // Asking for a null key's memory is harmless.
        if (far < old_capacity) __builtin_prefetch(old_table[far].key);
        uint32_t slot = ahead[i % kLookAhead];
        if (near < old_capacity && HasKey(old_table[near])) {
            uint32_t first = first_slot(old_table[near]);
            ahead[i % kLookAhead] = first;
            __builtin_prefetch(&table[first], 1);
        }
        if (!HasKey(old_table[i])) continue;
        // The keys are distinct and the new table holds no removed slot: the first empty slot
        // of the key's sequence is its place.
        while (table[slot].value != nullptr)
            if (++slot == capacity) slot = 0;
        table[slot] = old_table[i];
    }
    QVMemoryDeleteArray(old_table);
    return true;
}

// Whether a new element can go into the slot a search gave without passing the limit: a
// removed slot is taken back, an empty one adds to the live and removed slots.
bool HasRoomAt(const ArrayRecord* record, int64_t slot) {
    if (TableOf(record)[slot].value == kRemoved) return true;
    return uint64_t(record->count) + record->removed < Limit(IndexOf(record));
}

// Puts a new element into the slot a search gave.
void Take(ArrayRecord* record, int64_t slot, Slot element) {
    Slot& target = TableOf(record)[slot];
    if (target.value == kRemoved) record->removed -= 1;
    target = element;
    record->count += 1;
}

// Gives an indirect mutable array a table of its own: its target's, when nothing else holds
// the target, otherwise a copy.
bool Materialise(ArrayRecord* record) {
    ArrayRecord* target = TargetOf(record);
    uint32_t index = IndexOf(target);
    Slot* table = nullptr;
    uint32_t count = target->count;
    uint32_t removed = target->removed;
    if (QVValueGetRetainCount(Ref(target)) == 1 && !IsInterned(target)) {
        table = TableOf(target);
        target->storage = nullptr;
        target->count = 0;
        target->removed = 0;
        SetIndex(target, 0);
    } else if (TableOf(target) != nullptr) {
        uint32_t capacity = Capacity(index);
        void* block;
        if (!QVMemoryNewArrayNoCount(capacity, sizeof(Slot), block)) return false;
        table = static_cast<Slot*>(block);
        for (uint32_t i = 0; i < capacity; ++i) {
            table[i] = TableOf(target)[i];
            if (IsLive(table[i])) {
                QVValueRetain(table[i].key);
                QVValueRetain(table[i].value);
            }
        }
    } else {
        index = 0;
        removed = 0;
    }
    record->storage = table;
    record->count = count;
    record->removed = removed;
    record->header.flags &= ~kFlagIndirect;
    SetIndex(record, index);
    QVValueRelease(Ref(target));
    return true;
}

bool CreateRecord(uint32_t flags, ArrayRecord*& r_record) {
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeArray, sizeof(ArrayRecord), value)) return false;
    r_record = QVValueRecord<ArrayRecord>(value);
    r_record->header.flags |= flags;
    return true;
}

// A new mutable array indirect to an immutable one (retained).
bool CreateIndirect(ArrayRecord* target, QVArrayRef& r_array) {
    ArrayRecord* record;
    if (!CreateRecord(kFlagMutable | kFlagIndirect, record)) return false;
    record->storage = QVValueRetain(Ref(target));
    r_array = Ref(record);
    return true;
}

// Replaces every value of a direct mutable array by its immutable copy, so that nested
// mutable arrays become immutable too.
bool Freeze(ArrayRecord* record) {
    Slot* table = TableOf(record);
    uint32_t capacity = table != nullptr ? Capacity(IndexOf(record)) : 0;
    for (uint32_t i = 0; i < capacity; ++i) {
        if (!IsLive(table[i])) continue;
        QVValueRef copy;
        if (!QVValueImmutableCopy(table[i].value, true, copy)) return false;
        table[i].value = copy;
    }
    return true;
}

// Moves the table of a frozen direct mutable array into a new immutable record, or gives it
// up for kQVEmptyArray when it holds nothing; the array becomes indirect to the result.
bool Detach(ArrayRecord* record, ArrayRecord*& r_target) {
    ArrayRecord* target;
    if (record->count == 0 && kQVEmptyArray != nullptr) {
        target = Record(QVValueRetain(kQVEmptyArray));
    } else {
        if (!CreateRecord(0, target)) return false;
        target->storage = record->storage;
        target->count = record->count;
        target->removed = record->removed;
        SetIndex(target, IndexOf(record));
        record->storage = nullptr;
    }
    QVMemoryDeleteArray(record->storage);
    record->storage = target;
    record->count = 0;
    record->removed = 0;
    SetIndex(record, 0);
    record->header.flags |= kFlagIndirect;
    r_target = target;
    return true;
}

// Makes the array held in a slot mutable: in place when the slot holds its only reference,
// else by putting a mutable copy into the slot.
bool MakeSlotArrayMutable(Slot& slot, ArrayRecord*& r_array) {
    ArrayRecord* nested = Record(static_cast<QVArrayRef>(slot.value));
    if (IsMutable(nested)) {
        r_array = nested;
        return true;
    }
    if (QVValueGetRetainCount(slot.value) == 1 && !IsInterned(nested)) {
        nested->header.flags |= kFlagMutable;
        r_array = nested;
        return true;
    }
    QVArrayRef copy;
    if (!QVArrayMutableCopy(Ref(nested), copy)) return false;
    QVValueRelease(slot.value);
    slot.value = copy;
    r_array = Record(copy);
    return true;
}

// Stores along a path whose keys and value are all present (StoreOnPath checks them).
bool StoreOnCheckedPath(ArrayRecord* record, bool case_sensitive, const QVNameRef* keys,
                        uint32_t count, QVValueRef value) {
    if (IsIndirect(record) && !Materialise(record)) return false;
    Search search = Find(record, keys[0], case_sensitive);
    if (!search.found) {
        if (search.slot == kNoSlot || !HasRoomAt(record, search.slot)) {
            if (!Rehash(record, 1)) return false;
            search = Find(record, keys[0], case_sensitive);
        }
        if (count == 1) {
            Take(record, search.slot, Slot{QVValueRetain(keys[0]), QVValueRetain(value)});
            return true;
        }
    } else {
        Slot& slot = TableOf(record)[search.slot];
        if (count == 1) {
            QVValueRef old = slot.value;
            slot.value = QVValueRetain(value);
            QVValueRelease(old);
            return true;
        }
        if (IsArray(slot.value)) {
            ArrayRecord* nested;
            if (!MakeSlotArrayMutable(slot, nested)) return false;
            return StoreOnCheckedPath(nested, case_sensitive, keys + 1, count - 1, value);
        }
    }
    // The rest of the path goes into a new array that takes the slot.
    ArrayRecord* nested;
    if (!CreateRecord(kFlagMutable, nested)) return false;
    if (!StoreOnCheckedPath(nested, case_sensitive, keys + 1, count - 1, value)) {
        QVValueRelease(Ref(nested));
        return false;
    }
    Slot& slot = TableOf(record)[search.slot];
    if (search.found) {
        QVValueRef old = slot.value;
        slot.value = Ref(nested);
        QVValueRelease(old);
    } else {
        Take(record, search.slot, Slot{QVValueRetain(keys[0]), Ref(nested)});
    }
    return true;
}

bool StoreOnPath(ArrayRecord* record, bool case_sensitive, const QVNameRef* keys, uint32_t count,
                 QVValueRef value) {
    // A key or value whose making ran out of memory arrives null: store nothing.
    if (value == nullptr) return false;
    for (uint32_t i = 0; i < count; i++)
        if (keys[i] == nullptr) return false;
    return StoreOnCheckedPath(record, case_sensitive, keys, count, value);
}

bool FetchOnPath(QVArrayRef array, bool case_sensitive, const QVNameRef* keys, uint32_t count,
                 QVValueRef& r_value) {
    if (count == 0) return false;
    for (uint32_t i = 0;; ++i) {
        const ArrayRecord* record = Direct(array);
        Search search = Find(record, keys[i], case_sensitive);
        if (!search.found) return false;
        QVValueRef value = TableOf(record)[search.slot].value;
        if (i + 1 == count) {
            r_value = value;
            return true;
        }
        if (!IsArray(value)) return false;
        array = static_cast<QVArrayRef>(value);
    }
}

bool RemoveOnPath(ArrayRecord* record, bool case_sensitive, const QVNameRef* keys, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (IsIndirect(record) && !Materialise(record)) return false;
        Search search = Find(record, keys[i], case_sensitive);
        if (!search.found) return true;
        Slot& slot = TableOf(record)[search.slot];
        if (i + 1 < count) {
            if (!IsArray(slot.value)) return true;
            if (!MakeSlotArrayMutable(slot, record)) return false;
            continue;
        }
        QVValueRelease(slot.key);
        QVValueRelease(slot.value);
        slot = Slot{nullptr, kRemoved};
        record->count -= 1;
        record->removed += 1;
        uint32_t index = IndexOf(record);
        // Shrinking is only housekeeping: if it fails, the removal stands as it is.
        if (index > 2 && record->count < Limit(index - 2))
            QVErrorWithoutNewError([record] { return Rehash(record, -1); });
    }
    return true;
}

// ---- Value core ---------------------------------------------------------------------------

// QVValueRelease without the call, for the walk over a whole table.
inline void ReleaseElementPart(QVValueRef value) {
    QVValueHeader* header = QVValueGetHeader(value);
    if (header->references == 1)
        QVValueDestroy(value);
    else
        header->references -= 1;
}

void Destroy(QVValueRef value) {
    ArrayRecord* record = QVValueRecord<ArrayRecord>(value);
    if (IsIndirect(record)) {
        QVValueRelease(Ref(TargetOf(record)));
        return;
    }
    Slot* table = TableOf(record);
    if (table == nullptr) return;
    uint32_t capacity = Capacity(IndexOf(record));
    // The keys and values lie anywhere in memory: they are asked for ahead of their release,
    // and a key's text once the key has arrived.
    for (uint32_t i = 0; i < capacity; ++i) {
        if (i + 2 * kLookAhead < capacity && HasKey(table[i + 2 * kLookAhead])) {
            __builtin_prefetch(table[i + 2 * kLookAhead].key, 1);
            __builtin_prefetch(table[i + 2 * kLookAhead].value, 1);
        }
        if (i + kLookAhead < capacity && HasKey(table[i + kLookAhead]))
            __builtin_prefetch(QVNameGetRecord(table[i + kLookAhead].key)->text, 1);
        if (!HasKey(table[i])) continue;
        ReleaseElementPart(table[i].key);
        ReleaseElementPart(table[i].value);
    }
    QVMemoryDeleteArray(table);
}

// Equal when both hold the same keys (the same names) with equal values.
bool Equal(QVValueRef left, QVValueRef right) {
    const ArrayRecord* a = Direct(static_cast<QVArrayRef>(left));
    const ArrayRecord* b = Direct(static_cast<QVArrayRef>(right));
    if (a->count != b->count) return false;
    Slot* table = TableOf(a);
    uint32_t capacity = table != nullptr ? Capacity(IndexOf(a)) : 0;
    for (uint32_t i = 0; i < capacity; ++i) {
        if (!IsLive(table[i])) continue;
        Search search = Find(b, table[i].key, true);
        if (!search.found || !QVValueIsEqualTo(table[i].value, TableOf(b)[search.slot].value))
            return false;
    }
    return true;
}

uint32_t Hash(QVValueRef value) {
    return Direct(static_cast<QVArrayRef>(value))->count;
}

// {key: value, ...} in slot order, each value by its description.
bool Describe(QVValueRef value, QVStringRef& r_description) {
    const ArrayRecord* record = Direct(static_cast<QVArrayRef>(value));
    QVStringRef text;
    if (!QVStringCreateMutable(0, text)) return false;
    bool ok = QVStringAppendNativeChar(text, '{');
    Slot* table = TableOf(record);
    uint32_t capacity = table != nullptr ? Capacity(IndexOf(record)) : 0;
    bool first = true;
    for (uint32_t i = 0; ok && i < capacity; ++i) {
        if (!IsLive(table[i])) continue;
        QVStringRef description;
        if (!QVValueCopyDescription(table[i].value, description)) {
            ok = false;
            break;
        }
        ok = (first || QVStringAppendNativeChars(text, ", ", 2)) &&
             QVStringAppend(text, QVNameGetString(table[i].key)) &&
             QVStringAppendNativeChars(text, ": ", 2) && QVStringAppend(text, description);
        QVValueRelease(description);
        first = false;
    }
    if (ok && QVStringAppendNativeChar(text, '}') && QVStringCopyAndRelease(text, r_description))
        return true;
    QVValueRelease(text);
    return false;
}

}  // namespace

const QVValueKindOperations kQVArrayKindOperations = {
    Destroy, QVValueKindCopy<QVArrayRef, QVArrayCopy, QVArrayCopyAndRelease>, Equal, Hash,
    Describe};

uint32_t QVArrayGetCapacityIndex(QVArrayRef array) {
    return IndexOf(Direct(array));
}

extern "C" {

bool QVArrayInitialize(void) {
    if (kQVEmptyArray != nullptr) {
        QVValueRetain(kQVEmptyArray);
        return true;
    }
    ArrayRecord* record;
    if (!CreateRecord(0, record)) return false;
    kQVEmptyArray = Ref(record);
    return true;
}

void QVArrayFinalize(void) {
    QVValueRelease(kQVEmptyArray);
    kQVEmptyArray = nullptr;
}

bool QVArrayCreate(bool case_sensitive, const QVNameRef* keys, const QVValueRef* values,
                   uint32_t count, QVArrayRef& r_array) {
    if (count == 0) {
        r_array = QVValueRetain(kQVEmptyArray);
        return true;
    }
    QVArrayRef array;
    if (!QVArrayCreateMutable(array)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!StoreOnPath(Record(array), case_sensitive, &keys[i], 1, values[i])) {
            QVValueRelease(array);
            return false;
        }
    }
    if (!QVArrayCopyAndRelease(array, r_array)) {
        QVValueRelease(array);
        return false;
    }
    return true;
}

bool QVArrayCreateMutable(QVArrayRef& r_array) {
    ArrayRecord* record;
    if (!CreateRecord(kFlagMutable, record)) return false;
    r_array = Ref(record);
    return true;
}

bool QVArrayCopy(QVArrayRef array, QVArrayRef& r_copy) {
    ArrayRecord* record = Record(array);
    if (!IsMutable(record)) {
        r_copy = QVValueRetain(array);
        return true;
    }
    if (IsIndirect(record)) {
        r_copy = QVValueRetain(Ref(TargetOf(record)));
        return true;
    }
    ArrayRecord* target;
    if (!Freeze(record) || !Detach(record, target)) return false;
    r_copy = QVValueRetain(Ref(target));
    return true;
}

bool QVArrayCopyAndRelease(QVArrayRef array, QVArrayRef& r_copy) {
    ArrayRecord* record = Record(array);
    if (!IsMutable(record)) {
        r_copy = array;
        return true;
    }
    if (IsIndirect(record)) {
        r_copy = QVValueRetain(Ref(TargetOf(record)));
        QVValueRelease(array);
        return true;
    }
    if (!Freeze(record)) return false;
    if (QVValueGetRetainCount(array) == 1 && (record->count != 0 || kQVEmptyArray == nullptr)) {
        record->header.flags &= ~kFlagMutable;
        r_copy = array;
        return true;
    }
    ArrayRecord* target;
    if (!Detach(record, target)) return false;
    r_copy = QVValueRetain(Ref(target));
    QVValueRelease(array);
    return true;
}

bool QVArrayMutableCopy(QVArrayRef array, QVArrayRef& r_copy) {
    ArrayRecord* record = Record(array);
    if (!IsMutable(record)) return CreateIndirect(record, r_copy);
    ArrayRecord* target;
    if (IsIndirect(record))
        target = TargetOf(record);
    else if (!Freeze(record) || !Detach(record, target))
        return false;
    return CreateIndirect(target, r_copy);
}

bool QVArrayMutableCopyAndRelease(QVArrayRef array, QVArrayRef& r_copy) {
    ArrayRecord* record = Record(array);
    // An interned array stays as it is: the uniquing table relies on it never changing.
    if (QVValueGetRetainCount(array) == 1 && !IsInterned(record)) {
        record->header.flags |= kFlagMutable;
        r_copy = array;
        return true;
    }
    if (!QVArrayMutableCopy(array, r_copy)) return false;
    QVValueRelease(array);
    return true;
}

bool QVArrayIsMutable(QVArrayRef array) {
    return IsMutable(Record(array));
}

uint32_t QVArrayGetCount(QVArrayRef array) {
    return Direct(array)->count;
}

bool QVArrayIsEmpty(QVArrayRef array) {
    return Direct(array)->count == 0;
}

bool QVArrayFetchValue(QVArrayRef array, bool case_sensitive, QVNameRef key, QVValueRef& r_value) {
    return FetchOnPath(array, case_sensitive, &key, 1, r_value);
}

bool QVArrayStoreValue(QVArrayRef array, bool case_sensitive, QVNameRef key, QVValueRef value) {
    return StoreOnPath(Record(array), case_sensitive, &key, 1, value);
}

bool QVArrayRemoveValue(QVArrayRef array, bool case_sensitive, QVNameRef key) {
    return RemoveOnPath(Record(array), case_sensitive, &key, 1);
}

bool QVArrayFetchValueAtIndex(QVArrayRef array, int32_t index, QVValueRef& r_value) {
    QVNameRef key = QVNameLookupIndex(index);
    return key != nullptr && FetchOnPath(array, true, &key, 1, r_value);
}

bool QVArrayStoreValueAtIndex(QVArrayRef array, int32_t index, QVValueRef value) {
    QVNameRef key;
    if (!QVNameCreateWithIndex(index, key)) return false;
    bool stored = StoreOnPath(Record(array), true, &key, 1, value);
    QVValueRelease(key);
    return stored;
}

bool QVArrayRemoveValueAtIndex(QVArrayRef array, int32_t index) {
    QVNameRef key = QVNameLookupIndex(index);
    return key == nullptr || RemoveOnPath(Record(array), true, &key, 1);
}

bool QVArrayFetchValueOnPath(QVArrayRef array, bool case_sensitive, const QVNameRef* keys,
                             uint32_t key_count, QVValueRef& r_value) {
    return FetchOnPath(array, case_sensitive, keys, key_count, r_value);
}

bool QVArrayStoreValueOnPath(QVArrayRef array, bool case_sensitive, const QVNameRef* keys,
                             uint32_t key_count, QVValueRef value) {
    if (key_count == 0) return QVErrorThrowGeneric(QVSTR("no key to store the value under"));
    return StoreOnPath(Record(array), case_sensitive, keys, key_count, value);
}

bool QVArrayRemoveValueOnPath(QVArrayRef array, bool case_sensitive, const QVNameRef* keys,
                              uint32_t key_count) {
    return RemoveOnPath(Record(array), case_sensitive, keys, key_count);
}

bool QVArrayFetchValueOnPathSpan(QVArrayRef array, bool case_sensitive, QVSpan keys,
                                 QVValueRef& r_value) {
    return QVArrayFetchValueOnPath(array, case_sensitive,
                                   static_cast<const QVNameRef*>(keys.pointer),
                                   uint32_t(keys.length), r_value);
}

bool QVArrayStoreValueOnPathSpan(QVArrayRef array, bool case_sensitive, QVSpan keys,
                                 QVValueRef value) {
    return QVArrayStoreValueOnPath(array, case_sensitive,
                                   static_cast<const QVNameRef*>(keys.pointer),
                                   uint32_t(keys.length), value);
}

bool QVArrayRemoveValueOnPathSpan(QVArrayRef array, bool case_sensitive, QVSpan keys) {
    return QVArrayRemoveValueOnPath(
        array, case_sensitive, static_cast<const QVNameRef*>(keys.pointer), uint32_t(keys.length));
}

bool QVArrayConvertToProperList(QVArrayRef array, QVProperListRef& r_list) {
    QVProperListRef list;
    if (!QVProperListCreateMutable(list)) return false;
    uint32_t count = QVArrayGetCount(array);
    for (uint32_t i = 1; i <= count && i <= uint32_t(INT32_MAX); ++i) {
        QVValueRef value;
        if (!QVArrayFetchValueAtIndex(array, int32_t(i), value)) {
            QVValueRelease(list);
            r_list = nullptr;
            return true;
        }
        if (!QVProperListPushElementOntoBack(list, value)) {
            QVValueRelease(list);
            return false;
        }
    }
    if (QVProperListCopyAndRelease(list, r_list)) return true;
    QVValueRelease(list);
    return false;
}

bool QVArrayApply(QVArrayRef array, QVArrayApplyCallback callback, void* context) {
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (QVArrayIterate(array, position, key, value))
        if (!callback(context, array, key, value)) return false;
    return true;
}

bool QVArrayIterate(QVArrayRef array, uintptr_t& x_position, QVNameRef& r_key,
                    QVValueRef& r_value) {
    const ArrayRecord* record = Direct(array);
    Slot* table = TableOf(record);
    uint32_t capacity = table != nullptr ? Capacity(IndexOf(record)) : 0;
    for (uintptr_t i = x_position; i < capacity; ++i) {
        if (!IsLive(table[i])) continue;
        r_key = table[i].key;
        r_value = table[i].value;
        x_position = i + 1;
        return true;
    }
    return false;
}

}  // extern "C"
