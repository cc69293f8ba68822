#include "graphics/cache_table.h"

#include <cstring>
#include <ctime>

#include "foundation/value.h"

struct QVGCacheTable {
    uint32_t slot_count;
    uint32_t entry_count;
    uint32_t max_entries;
    uint32_t max_bytes;
    uint64_t bytes_used;
    uint64_t random_state;  // the table's own generator: rand() is left to its other users
    QVGCacheTableSlot* slots;
};

namespace {

constexpr uint64_t kHeaderBytes = 32;
constexpr uint64_t kSlotBytes = 24;

uint32_t NextRandom(QVGCacheTable& table) {
    // splitmix64
    uint64_t z = (table.random_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

bool SameKey(const QVGCacheTableSlot& slot, uint32_t hash, const void* key, uint32_t length) {
    return slot.key != nullptr && slot.hash == hash && slot.key_length == length &&
           std::memcmp(slot.key, key, length) == 0;
}

// The slot holding the key, else the first free slot of its probe chain; none when the table is
// full and the key is not in it.
QVGCacheTableSlot* Find(QVGCacheTable& table, uint32_t hash, const void* key, uint32_t length) {
    uint32_t n = table.slot_count;
    if (n == 0) return nullptr;
    uint32_t index = hash % n;
    for (uint32_t probes = 0; probes < n; ++probes) {
        QVGCacheTableSlot& slot = table.slots[index];
        if (slot.key == nullptr || SameKey(slot, hash, key, length)) return &slot;
        index = index + 1 == n ? 0 : index + 1;
    }
    return nullptr;
}

// Empties a slot and moves the entries after it on their probe chains back, so that every entry
// stays reachable from its home slot without crossing a free slot.
void Remove(QVGCacheTable& table, uint32_t hole) {
    QVGCacheTableSlot* slots = table.slots;
    uint32_t n = table.slot_count;
    table.bytes_used -= slots[hole].key_length;
    --table.entry_count;
    QVMemoryDeallocate(slots[hole].key);
    slots[hole] = QVGCacheTableSlot{};
    uint32_t next = hole;
    for (uint32_t steps = 1; steps < n; ++steps) {
        next = next + 1 == n ? 0 : next + 1;
        if (slots[next].key == nullptr) return;
        uint32_t home = slots[next].hash % n;
        // The entry stays when its home lies cyclically in (hole, next].
        bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (stays) continue;
        slots[hole] = slots[next];
        slots[next] = QVGCacheTableSlot{};
        hole = next;
    }
}

// Evicts the first entry at or after the cursor (wrapping); the cursor stays on its slot, which
// the shift of Remove may have filled again.
void EvictFrom(QVGCacheTable& table, uint32_t& cursor) {
    uint32_t n = table.slot_count;
    for (uint32_t probes = 0; probes < n; ++probes) {
        if (table.slots[cursor].key != nullptr) {
            Remove(table, cursor);
            return;
        }
        cursor = cursor + 1 == n ? 0 : cursor + 1;
    }
}

void SetValue(QVGCacheTableSlot& slot, const void* value, uint32_t value_length) {
    std::memset(slot.value, 0, sizeof slot.value);
    if (value != nullptr)
        std::memcpy(slot.value, value, value_length < sizeof slot.value ? value_length : 8);
}

}  // namespace

uint32_t QVGCacheTableHash(const void* key, uint32_t key_length) {
    uint32_t hash = 2166136261u;
    const uint8_t* bytes = static_cast<const uint8_t*>(key);
    for (uint32_t i = 0; i < key_length; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    return hash;
}

uint32_t QVGCacheTableGetEntryCount(QVGCacheTableRef table) {
    return table == nullptr ? 0 : table->entry_count;
}

uint64_t QVGCacheTableGetBytesUsed(QVGCacheTableRef table) {
    return table == nullptr ? 0 : table->bytes_used;
}

extern "C" {

bool QVGCacheTableCreate(uint32_t slot_count, uint32_t max_entries, uint32_t max_bytes,
                         QVGCacheTableRef& r_table) {
    uint64_t own_bytes = kHeaderBytes + kSlotBytes * slot_count;
    if (own_bytes >= max_bytes) return false;
    void* record = nullptr;
    void* slots = nullptr;
    if (!QVMemoryNew(sizeof(QVGCacheTable), record)) return false;
    if (!QVMemoryNew(sizeof(QVGCacheTableSlot) * uint64_t{slot_count}, slots)) {
        QVMemoryDelete(record);
        return false;
    }
    QVGCacheTable* table = static_cast<QVGCacheTable*>(record);
    table->slot_count = slot_count;
    table->max_entries = max_entries;
    table->max_bytes = max_bytes;
    table->bytes_used = own_bytes;
    table->random_state =
        static_cast<uint64_t>(std::time(nullptr)) ^ reinterpret_cast<uintptr_t>(table);
    table->slots = static_cast<QVGCacheTableSlot*>(slots);
    r_table = table;
    return true;
}

void QVGCacheTableDestroy(QVGCacheTableRef table) {
    if (table == nullptr) return;
    // The walk ends with the last entry: a large table that kept little is freed at once.
    uint32_t left = table->entry_count;
    for (uint32_t i = 0; i < table->slot_count && left > 0; ++i)
        if (table->slots[i].key != nullptr) {
            QVMemoryDeallocate(table->slots[i].key);
            --left;
        }
    QVMemoryDelete(table->slots);
    QVMemoryDelete(table);
}

void QVGCacheTableInsert(QVGCacheTableRef table, void* key, uint32_t key_length, const void* value,
                         uint32_t value_length) {
    // A table that may hold nothing keeps nothing.
    if (table == nullptr || table->slot_count == 0 || table->max_entries == 0 || key == nullptr) {
        QVMemoryDeallocate(key);
        return;
    }
    uint32_t n = table->slot_count;
    if (table->bytes_used >= table->max_bytes) {
        uint32_t cursor = NextRandom(*table) % n;
        while (table->bytes_used >= table->max_bytes && table->entry_count > 0)
            EvictFrom(*table, cursor);
    }
    if (table->entry_count >= table->max_entries) {
        uint32_t cursor = NextRandom(*table) % n;
        EvictFrom(*table, cursor);
    }

    uint32_t hash = QVGCacheTableHash(key, key_length);
    QVGCacheTableSlot* slot = Find(*table, hash, key, key_length);
    if (slot == nullptr) {
        // Full and the key absent: its home slot changes hands; no chain passes a free slot.
        slot = &table->slots[hash % n];
        table->bytes_used -= slot->key_length;
        QVMemoryDeallocate(slot->key);
    } else if (slot->key != nullptr) {
        QVMemoryDeallocate(key);
        SetValue(*slot, value, value_length);
        return;
    } else {
        ++table->entry_count;
    }
    slot->hash = hash;
    slot->key = key;
    slot->key_length = key_length;
    table->bytes_used += key_length;
    SetValue(*slot, value, value_length);
}

void* QVGCacheTableLookup(QVGCacheTableRef table, const void* key, uint32_t key_length) {
    if (table == nullptr || key == nullptr) return nullptr;
    QVGCacheTableSlot* slot = Find(*table, QVGCacheTableHash(key, key_length), key, key_length);
    if (slot == nullptr || slot->key == nullptr) return nullptr;
    static const uint8_t kZero[8] = {};
    if (std::memcmp(slot->value, kZero, sizeof kZero) == 0) return nullptr;
    return slot->value;
}

}  // extern "C"
