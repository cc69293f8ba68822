// The object-id cache of a stack: an open-addressed table from object id to the object's handle,
// filled by the id lookups with what their search found and emptied by deletions and id changes.
// Dead objects' entries are dropped when a probe meets them.
#pragma once

#include <cstdint>

class QVObject;
class QVObjectHandle;

// The home slot of an id is this hash modulo the capacity.
constexpr uint32_t QVObjectIdHash(uint32_t id) {
    uint32_t h = id ^ (id >> 20) ^ (id >> 12);
    return h ^ (h >> 7) ^ (h >> 4);
}

class QVObjectIdCache {
public:
    static constexpr uint32_t kTableSize = 40;
    // Slots per capacity index (primes, index 0 no slots), and the entries each may hold when a
    // rehash picks it.
    static const uint32_t kCapacities[kTableSize];
    static const uint32_t kSizeLimits[kTableSize];

    QVObjectIdCache() = default;
    QVObjectIdCache(const QVObjectIdCache&) = delete;
    QVObjectIdCache& operator=(const QVObjectIdCache&) = delete;
    ~QVObjectIdCache() { Clear(); }

    // Enters the handle's object unless it is already in; the handle is consumed. Nothing is
    // entered when the table cannot grow.
    void Add(QVObjectHandle* handle);
    // The same, but an entry the id already has keeps its object: one probe where a lookup
    // then an entering would make two.
    void AddIfAbsent(QVObjectHandle* handle);
    // Enters an object read from a file, in the order read: a card takes the entry of a control
    // of the same id, as when all cards are entered before the controls; otherwise an entry the
    // id already has keeps its object.
    void AddRead(QVObjectHandle* handle, bool is_card);
    // Takes the object out when it is in.
    void Remove(QVObject* object);
    // The live object of the id, none when the cache does not know it.
    QVObject* Find(uint32_t id);
    // The same, handing out a retained handle.
    QVObjectHandle* Lookup(uint32_t id);
    // Every entry goes and the slots are freed.
    void Clear();
    // Grows the table to hold that many entries more; false, with the table as it was, when no
    // capacity is large enough or memory runs out.
    [[nodiscard]] bool Rehash(uint32_t extra);

    uint32_t GetCapacity() const { return kCapacities[capacity_index_]; }
    uint32_t GetCount() const { return count_; }

private:
    // The slot holding the id, or for an insertion the first free slot met; none otherwise.
    QVObjectHandle** FindSlot(uint32_t id, bool lookup_only);
    QVObjectHandle** FindEmpty(uint32_t hash);
    // Whether an entry of the same id gives way to the one entered.
    enum class GiveWay { kNever, kAlways, kIfControl };
    // Enters the handle's object; an entry of the same id gives way as said.
    void Insert(QVObjectHandle* handle, GiveWay give_way);

    uint32_t capacity_index_ = 0;
    uint32_t count_ = 0;
    // Slots that are not empty: entries and tombstones.
    uint32_t used_ = 0;
    QVObjectHandle** slots_ = nullptr;
};
