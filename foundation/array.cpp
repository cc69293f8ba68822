// Arrays over an open-addressing table of slots sized from the value core's capacity table. A
// key's first slot is its name's caseless hash modulo the capacity, so case-sensitive and
// caseless searches probe the same sequence, and scripts see the keys in slot order. Removed
// slots count toward the capacity's limit until a rehash drops them, so a search always ends
// at an empty slot.
//
// A slot holds the key's hash and the number of its entry: the keys and values themselves lie
// behind the slots (a large table's in a block of their own), as entries in the order they
// were stored, so that walks
// in that order (stores of ascending keys, reads, teardown) touch memory in order, and a
// rebuild moves small slots and never reads the keys. A removal leaves a hole among the entries,
// closed up when the entries run out of room or the table is rebuilt.
//
// A mutable array may be indirect: it then shares the table of an immutable array (its target)
// until its first change, when it takes the table over or copies it.
#include "foundation/array.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/name.h"
#include "foundation/name_private.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/value_private.h"

extern "C" {
QVArrayRef kQVEmptyArray = nullptr;
}

namespace {

constexpr uint32_t kIndexMask = 0x3F;
constexpr uint32_t kFlagMutable = 0x40;
constexpr uint32_t kFlagIndirect = 0x80;

// entry: 0 for an empty slot, kRemovedSlot for a removed one, else the entry's index + 1.
struct Slot {
    uint32_t entry;
    uint32_t hash;
};
constexpr uint32_t kRemovedSlot = ~uint32_t(0);
// Entry numbers stay below the removed mark.
constexpr uint32_t kMostEntries = kRemovedSlot - 1;

// A hole left by a removal holds no key.
struct Entry {
    QVNameRef key;
    QVValueRef value;
};

struct ArrayRecord {
    QVValueHeader header;
    void* storage;  // Slot* of a direct array; the ArrayRecord* target of an indirect one
    Entry* entries;
    uint32_t count;
    uint32_t removed;  // removed slots in the table of a direct array
    uint32_t used;     // entries taken, holes included
    uint32_t room;     // entries allocated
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
// The entries a table at the index is given: as many as its limit lets live slots in, so that
// stores between rebuilds never grow them.
uint32_t RoomFor(uint32_t index) {
    return Limit(index) < kMostEntries ? Limit(index) : kMostEntries;
}

// In one test: empty and removed slots both fail it.
bool IsLive(Slot slot) {
    return uint32_t(slot.entry + 1) > 1;
}
Entry& EntryOf(const ArrayRecord* record, Slot slot) {
    return record->entries[slot.entry - 1];
}

bool IsArray(QVValueRef value) {
    return QVValueTypeCodeOf(value) == kQVValueTypeCodeArray;
}

constexpr int64_t kNoSlot = -1;
// How many slots ahead walks over a whole table ask for the memory they will touch.
constexpr uint32_t kLookAhead = 8;
// A rebuild reads the old slots in order, so it can ask further ahead for the new slots it
// writes at random.
constexpr uint32_t kRehashAhead = 32;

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
    const Slot* table = TableOf(record);
    if (capacity == 0 || table == nullptr) return Search{false, kNoSlot};
    const QVNameRecord* name = QVNameGetRecord(key);
    uint32_t hash = QVNameRecordHash(name);
    // Caselessly a stored key matches when it shares the key's group key; a key alone in its
    // group matches only itself, which spares looking at the stored names. Either way the
    // stored key has the same caseless hash, so other hashes need no look at the entry.
    QVNameRef group =
        case_sensitive || QVNameRecordIsAlone(name) ? nullptr : QVNameRecordGroupKey(name);
    uint32_t i = FirstSlot(hash, index);
    int64_t removed = kNoSlot;
    for (uint32_t probes = 0; probes < capacity; ++probes) {
        Slot slot = table[i];
        if (slot.entry == 0) return Search{false, i};
        if (slot.entry == kRemovedSlot) {
            if (removed == kNoSlot) removed = i;
        } else if (slot.hash == hash) {
            QVNameRef stored = EntryOf(record, slot).key;
            if (stored == key ||
                (group != nullptr && QVNameRecordGroupKey(QVNameGetRecord(stored)) == group))
                return Search{true, i};
        }
        if (++i == capacity) i = 0;
    }
    return Search{false, removed};
}

// Closes up the holes among the entries, keeping their order; each moved entry's slot is
// found along its key's probe sequence and renumbered. The slots stay where they are.
void CloseHoles(ArrayRecord* record) {
    Slot* table = TableOf(record);
    Entry* entries = record->entries;
    uint32_t index = IndexOf(record);
    uint32_t capacity = Capacity(index);
    uint32_t kept = 0;
    for (uint32_t j = 0; j < record->used; ++j) {
        if (entries[j].key == nullptr) continue;
        if (j != kept) {
            uint32_t i = FirstSlot(QVNameRecordHash(QVNameGetRecord(entries[j].key)), index);
            while (table[i].entry != j + 1)
                if (++i == capacity) i = 0;
            table[i].entry = kept + 1;
            entries[kept] = entries[j];
        }
        kept += 1;
    }
    record->used = kept;
}

// Slot tables from this size on are written a page at a time before they are first read.
constexpr size_t kLargeTable = size_t(2) << 20;
constexpr size_t kPageBytes = 4096;

// A large table keeps its entries in a block of their own, so that growing without holes
// resizes it where it is: the system then moves its pages (nothing is copied or cleared
// again), and the old and new entries never take memory at once. A smaller table keeps them
// behind its slots, in one block, which spares it a second allocation at each rebuild.
constexpr size_t kOwnEntriesBlock = size_t(256) << 10;
bool HasOwnEntries(uint32_t index) {
    return size_t(RoomFor(index)) * sizeof(Entry) >= kOwnEntriesBlock;
}

// A table's slots, all empty, with `extra` bytes behind them. A large block comes fresh from
// the system, zeroed and untouched. It takes no huge-page advice: on a virtual machine whose
// host backs memory at its first touch, a huge page's fault costs more than its translations
// save (1,000,000 elements: 0.1 to 0.3 s more in the kernel).
bool AllocateSlots(uint32_t index, size_t extra, Slot*& r_table) {
    if (size_t(Capacity(index)) > SIZE_MAX / sizeof(Slot)) return QVErrorThrowOutOfMemory();
    size_t slots = size_t(Capacity(index)) * sizeof(Slot);
    if (slots > SIZE_MAX - extra) return QVErrorThrowOutOfMemory();
    void* block;
    if (!QVMemoryNew(slots + extra, block)) return false;
    if (slots + extra >= kLargeTable) {
        // The slots are read at random before they are written: a page first met by a read
        // would be the shared zero page, faulted and cleared again at the first write. A write
        // to each page first gives it its own at once. Entries fill in order by writes.
        auto* bytes = static_cast<volatile char*>(block);
        for (size_t offset = 0; offset < slots; offset += kPageBytes)
            bytes[offset] = 0;
    }
    r_table = static_cast<Slot*>(block);
    return true;
}

// The block of entries of a table with its own, resized to the room (made when null). Room
// past the entries in use is never read, so it is left as it comes. On failure the block is
// unchanged.
bool ResizeEntries(Entry* entries, uint32_t room, Entry*& r_entries) {
    if (size_t(room) > SIZE_MAX / sizeof(Entry)) return QVErrorThrowOutOfMemory();
    size_t bytes = size_t(room) * sizeof(Entry);
    void* block;
    if (!QVMemoryReallocate(entries, bytes, block)) return false;
    r_entries = static_cast<Entry*>(block);
    return true;
}

// The slots and entries of a table, empty, with the entries' room its capacity gives.
bool AllocateTable(uint32_t index, Slot*& r_table, Entry*& r_entries) {
    Slot* table;
    if (!HasOwnEntries(index)) {
        if (!AllocateSlots(index, size_t(RoomFor(index)) * sizeof(Entry), table)) return false;
        r_table = table;
        r_entries = reinterpret_cast<Entry*>(table + Capacity(index));
        return true;
    }
    if (!AllocateSlots(index, 0, table)) return false;
    if (!ResizeEntries(nullptr, RoomFor(index), r_entries)) {
        QVMemoryDeleteArray(table);
        return false;
    }
    r_table = table;
    return true;
}

// Gives back a direct array's slots and entries.
void DeleteTable(ArrayRecord* record) {
    QVMemoryDeleteArray(record->storage);
    if (record->storage != nullptr && HasOwnEntries(IndexOf(record)))
        QVMemoryDeleteArray(record->entries);
}

// Makes room for one more entry by closing up holes. The room is the limit of live and removed
// slots, so only a store that takes a removed slot back can find it full, and then holes are
// left.
bool EnsureEntryRoom(ArrayRecord* record) {
    if (record->used < record->room) return true;
    if (record->used > record->count) CloseHoles(record);
    return record->used < record->room || QVErrorThrowOutOfMemory();
}

// A new table, for one more element (n = 1) or for the count (n = -1): the smallest the limits
// allow, and when growing, at least the capacity the value core's rebuild rule keeps. The live
// slots move into it as case-sensitive searches place them; removed slots are dropped, and the
// entries move over in order without their holes.
bool Rehash(ArrayRecord* record, int32_t n) {
    uint32_t index = n > 0 ? QVValueGrownCapacityIndex(IndexOf(record), record->count)
                           : QVValueCapacityIndexFor(record->count);
    uint32_t capacity = Capacity(index);
    uint32_t room = capacity != 0 ? RoomFor(index) : 0;
    Slot* old_table = TableOf(record);
    uint32_t old_capacity = old_table != nullptr ? Capacity(IndexOf(record)) : 0;
    Entry* old_entries = record->entries;
    bool old_own = old_table != nullptr && HasOwnEntries(IndexOf(record));
    // With holes, each old entry keeps its new number in its value, for its slot to pick up.
    bool renumber = record->used > record->count;
    // Without holes, entries in a block of their own keep it, resized where it is.
    bool in_place = !renumber && old_own && capacity != 0 && HasOwnEntries(index);
    Slot* table = nullptr;
    Entry* entries = nullptr;
    if (in_place) {
        if (!AllocateSlots(index, 0, table)) return false;
        if (!ResizeEntries(old_entries, room, entries)) {
            QVMemoryDeleteArray(table);
            return false;
        }
        old_entries = nullptr;
    } else if (capacity != 0 && !AllocateTable(index, table, entries)) {
        return false;
    }
    uint32_t kept = record->used;
    if (!renumber) {
        if (!in_place && kept != 0)
            std::memcpy(static_cast<void*>(entries), old_entries, kept * sizeof(Entry));
    } else {
        kept = 0;
        for (uint32_t j = 0; j < record->used; ++j) {
            if (old_entries[j].key == nullptr) continue;
            entries[kept] = old_entries[j];
            kept += 1;
            old_entries[j].value = reinterpret_cast<QVValueRef>(uintptr_t(kept));
        }
    }
    // Each move writes a slot far from the last: asking for it a few moves ahead lets those
    // cache misses overlap. Each live slot's first new slot is worked out once, a few slots
    // ahead, and kept in a ring until its move.
    uint32_t ahead[kRehashAhead] = {};
    for (uint32_t i = 0; i < kRehashAhead && i < old_capacity; ++i)
        ahead[i] = FirstSlot(old_table[i].hash, index);
    for (uint32_t i = 0; i < old_capacity; ++i) {
        uint32_t near = i + kRehashAhead;
        uint32_t slot = ahead[i % kRehashAhead];
        if (near < old_capacity && IsLive(old_table[near])) {
            uint32_t first = FirstSlot(old_table[near].hash, index);
            ahead[i % kRehashAhead] = first;
            __builtin_prefetch(&table[first], 1);
        }
        if (!IsLive(old_table[i])) continue;
        // The keys are distinct and the new table holds no removed slot: the first empty slot
        // of the key's sequence is its place.
        while (table[slot].entry != 0)
            if (++slot == capacity) slot = 0;
        Slot moved = old_table[i];
        if (renumber)
            moved.entry = uint32_t(reinterpret_cast<uintptr_t>(old_entries[moved.entry - 1].value));
        table[slot] = moved;
    }
    QVMemoryDeleteArray(old_table);
    if (old_own) QVMemoryDeleteArray(old_entries);
    record->storage = table;
    record->entries = entries;
    record->removed = 0;
    record->used = kept;
    record->room = room;
    SetIndex(record, index);
    return true;
}

// Whether a new element can go into the slot a search gave without passing the limit: a
// removed slot is taken back, an empty one adds to the live and removed slots.
bool HasRoomAt(const ArrayRecord* record, int64_t slot) {
    if (TableOf(record)[slot].entry == kRemovedSlot) return true;
    return uint64_t(record->count) + record->removed < Limit(IndexOf(record));
}

// Puts a new element into the slot a search gave, behind the last entry (EnsureEntryRoom made
// room for it).
inline __attribute__((always_inline)) void Take(ArrayRecord* record, const Search& search,
                                                QVNameRef key, QVValueRef value) {
    Slot& target = TableOf(record)[search.slot];
    if (target.entry == kRemovedSlot) record->removed -= 1;
    record->entries[record->used] = Entry{key, value};
    record->used += 1;
    target = Slot{record->used, QVNameRecordHash(QVNameGetRecord(key))};
    record->count += 1;
}

// A copy of a direct array's table and entries, each live element retained.
bool CopyTable(const ArrayRecord* source, Slot*& r_table, Entry*& r_entries) {
    uint32_t index = IndexOf(source);
    if (!AllocateTable(index, r_table, r_entries)) return false;
    std::memcpy(static_cast<void*>(r_table), TableOf(source),
                size_t(Capacity(index)) * sizeof(Slot));
    for (uint32_t j = 0; j < source->used; ++j) {
        Entry entry = source->entries[j];
        r_entries[j] = entry;
        if (entry.key == nullptr) continue;
        QVValueRetain(entry.key);
        QVValueRetain(entry.value);
    }
    return true;
}

// Forgets a direct array's table and entries (their block is the caller's): it holds nothing.
void ForgetTable(ArrayRecord* record) {
    record->storage = nullptr;
    record->entries = nullptr;
    record->count = 0;
    record->removed = 0;
    record->used = 0;
    record->room = 0;
    SetIndex(record, 0);
}

// Moves a direct array's table and entries to another record, leaving the first empty.
void MoveTable(ArrayRecord* from, ArrayRecord* to) {
    to->storage = from->storage;
    to->entries = from->entries;
    to->count = from->count;
    to->removed = from->removed;
    to->used = from->used;
    to->room = from->room;
    SetIndex(to, IndexOf(from));
    ForgetTable(from);
}

// Gives an indirect mutable array a table of its own: its target's, when nothing else holds
// the target, otherwise a copy.
bool Materialise(ArrayRecord* record) {
    ArrayRecord* target = TargetOf(record);
    record->header.flags &= ~kFlagIndirect;
    record->storage = nullptr;
    if (QVValueGetRetainCount(Ref(target)) == 1 && !IsInterned(target)) {
        MoveTable(target, record);
    } else if (TableOf(target) != nullptr) {
        Slot* table;
        Entry* entries;
        if (!CopyTable(target, table, entries)) {
            record->header.flags |= kFlagIndirect;
            record->storage = target;
            return false;
        }
        record->storage = table;
        record->entries = entries;
        record->count = target->count;
        record->removed = target->removed;
        record->used = target->used;
        record->room = target->room;
        SetIndex(record, IndexOf(target));
    } else {
        SetIndex(record, 0);
    }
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
    Entry* entries = record->entries;
    for (uint32_t j = 0; j < record->used; ++j) {
        if (entries[j].key == nullptr) continue;
        QVValueRef copy;
        if (!QVValueImmutableCopy(entries[j].value, true, copy)) return false;
        entries[j].value = copy;
    }
    return true;
}

// Moves the table of a frozen direct mutable array into a new immutable record, or gives it
// up for kQVEmptyArray when it holds nothing; the array becomes indirect to the result.
bool Detach(ArrayRecord* record, ArrayRecord*& r_target) {
    ArrayRecord* target;
    if (record->count == 0 && kQVEmptyArray != nullptr) {
        target = Record(QVValueRetain(kQVEmptyArray));
        DeleteTable(record);
        ForgetTable(record);
    } else {
        if (!CreateRecord(0, target)) return false;
        MoveTable(record, target);
    }
    record->storage = target;
    record->header.flags |= kFlagIndirect;
    r_target = target;
    return true;
}

// Makes the array held in an entry mutable: in place when the entry holds its only reference,
// else by putting a mutable copy into the entry.
bool MakeEntryArrayMutable(Entry& entry, ArrayRecord*& r_array) {
    ArrayRecord* nested = Record(static_cast<QVArrayRef>(entry.value));
    if (IsMutable(nested)) {
        r_array = nested;
        return true;
    }
    if (QVValueGetRetainCount(entry.value) == 1 && !IsInterned(nested)) {
        nested->header.flags |= kFlagMutable;
        r_array = nested;
        return true;
    }
    QVArrayRef copy;
    if (!QVArrayMutableCopy(Ref(nested), copy)) return false;
    QVValueRelease(entry.value);
    entry.value = copy;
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
        if (!EnsureEntryRoom(record)) return false;
        if (count == 1) {
            Take(record, search, QVValueRetain(keys[0]), QVValueRetain(value));
            return true;
        }
    } else {
        Entry& entry = EntryOf(record, TableOf(record)[search.slot]);
        if (count == 1) {
            QVValueRef old = entry.value;
            entry.value = QVValueRetain(value);
            QVValueRelease(old);
            return true;
        }
        if (IsArray(entry.value)) {
            ArrayRecord* nested;
            if (!MakeEntryArrayMutable(entry, nested)) return false;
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
    if (search.found) {
        Entry& entry = EntryOf(record, TableOf(record)[search.slot]);
        QVValueRef old = entry.value;
        entry.value = Ref(nested);
        QVValueRelease(old);
    } else {
        Take(record, search, QVValueRetain(keys[0]), Ref(nested));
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
        // A key name that could not be made (no memory) finds nothing.
        if (keys[i] == nullptr) return false;
        const ArrayRecord* record = Direct(array);
        Search search = Find(record, keys[i], case_sensitive);
        if (!search.found) return false;
        QVValueRef value = EntryOf(record, TableOf(record)[search.slot]).value;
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
        if (keys[i] == nullptr) return false;
        if (IsIndirect(record) && !Materialise(record)) return false;
        Search search = Find(record, keys[i], case_sensitive);
        if (!search.found) return true;
        Slot& slot = TableOf(record)[search.slot];
        Entry& entry = EntryOf(record, slot);
        if (i + 1 < count) {
            if (!IsArray(entry.value)) return true;
            if (!MakeEntryArrayMutable(entry, record)) return false;
            continue;
        }
        QVValueRelease(entry.key);
        QVValueRelease(entry.value);
        entry = Entry{nullptr, nullptr};
        // The last entry leaves no hole.
        if (slot.entry == record->used) record->used -= 1;
        slot.entry = kRemovedSlot;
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
    Entry* entries = record->entries;
    uint32_t used = record->used;
    // The keys and values are asked for ahead of their release, and a key's text once the key
    // has arrived.
    for (uint32_t j = 0; j < used; ++j) {
        if (j + 2 * kLookAhead < used && entries[j + 2 * kLookAhead].key != nullptr) {
            __builtin_prefetch(entries[j + 2 * kLookAhead].key, 1);
            __builtin_prefetch(entries[j + 2 * kLookAhead].value, 1);
        }
        if (j + kLookAhead < used && entries[j + kLookAhead].key != nullptr)
            __builtin_prefetch(QVNameGetRecord(entries[j + kLookAhead].key)->text, 1);
        if (entries[j].key == nullptr) continue;
        ReleaseElementPart(entries[j].key);
        ReleaseElementPart(entries[j].value);
    }
    DeleteTable(record);
}

// Equal when both hold the same keys (the same names) with equal values.
bool Equal(QVValueRef left, QVValueRef right) {
    const ArrayRecord* a = Direct(static_cast<QVArrayRef>(left));
    const ArrayRecord* b = Direct(static_cast<QVArrayRef>(right));
    if (a->count != b->count) return false;
    for (uint32_t j = 0; j < a->used; ++j) {
        const Entry& entry = a->entries[j];
        if (entry.key == nullptr) continue;
        Search search = Find(b, entry.key, true);
        if (!search.found ||
            !QVValueIsEqualTo(entry.value, EntryOf(b, TableOf(b)[search.slot]).value))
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
        const Entry& entry = EntryOf(record, table[i]);
        QVStringRef description;
        if (!QVValueCopyDescription(entry.value, description)) {
            ok = false;
            break;
        }
        ok = (first || QVStringAppendNativeChars(text, ", ", 2)) &&
             QVStringAppend(text, QVNameGetString(entry.key)) &&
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

void QVArrayPrefetchIndex(QVArrayRef array, int32_t index) {
    const ArrayRecord* record = Direct(array);
    const Slot* table = TableOf(record);
    if (table == nullptr) return;
    __builtin_prefetch(&table[FirstSlot(QVNameIndexHash(index), IndexOf(record))]);
}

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

bool QVArrayCreateMutableWithCapacity(uint32_t count, QVArrayRef& r_array) {
    ArrayRecord* record;
    if (!CreateRecord(kFlagMutable, record)) return false;
    // A table with room for the count, so that storing that many never rebuilds it.
    uint32_t index = QVValueCapacityIndexFor(count);
    if (Capacity(index) != 0) {
        Slot* table;
        Entry* entries;
        if (!AllocateTable(index, table, entries)) {
            QVValueRelease(Ref(record));
            return false;
        }
        record->storage = table;
        record->entries = entries;
        record->room = RoomFor(index);
        SetIndex(record, index);
    }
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
        const Entry& entry = EntryOf(record, table[i]);
        r_key = entry.key;
        r_value = entry.value;
        x_position = i + 1;
        return true;
    }
    return false;
}

}  // extern "C"
