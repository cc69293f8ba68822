#include "engine/objects/id_cache.h"

#include <cstdint>
#include <new>

#include "engine/objects/object.h"
#include "engine/script/object_handle.h"

namespace {

// A slot whose entry went: probes go on past it.
QVObjectHandle* const kTombstone = reinterpret_cast<QVObjectHandle*>(~uintptr_t(0));

bool HoldsHandle(QVObjectHandle* slot) {
    return slot != nullptr && slot != kTombstone;
}

}  // namespace

const uint32_t QVObjectIdCache::kCapacities[kTableSize] = {
    0,        3,        7,        13,       23,        41,        71,        127,
    191,      251,      383,      631,      1087,      1723,      2803,      4523,
    7351,     11959,    19447,    31231,    50683,     81919,     132607,    214519,
    346607,   561109,   907759,   1468927,  2376191,   3845119,   6221311,   10066421,
    16287743, 26354171, 42641881, 68996069, 111638519, 180634607, 292272623, 472907251};

const uint32_t QVObjectIdCache::kSizeLimits[kTableSize] = {
    0,        3,        6,        11,       19,       32,        52,        85,
    118,      155,      237,      390,      672,      1065,      1732,      2795,
    4543,     7391,     12019,    19302,    31324,    50629,     81956,     132580,
    214215,   346784,   561026,   907847,   1468567,  2376414,   3844982,   6221390,
    10066379, 16287773, 26354132, 42641916, 68996399, 111638327, 180634415, 292272755};

QVObjectHandle** QVObjectIdCache::FindSlot(uint32_t id, bool lookup_only) {
    uint32_t capacity = GetCapacity();
    if (capacity == 0) return nullptr;
    QVObjectHandle** free_slot = nullptr;
    uint32_t index = QVObjectIdHash(id) % capacity;
    for (uint32_t probes = 0; probes < capacity; ++probes) {
        QVObjectHandle*& slot = slots_[index];
        if (!HoldsHandle(slot)) {
            if (free_slot == nullptr) free_slot = &slot;
            if (slot == nullptr) break;
        } else if (QVObject* object = slot->Get(); object == nullptr) {
            slot->Release();
            slot = kTombstone;
            count_ -= 1;
        } else if (object->GetId() == id) {
            return &slot;
        }
        index = index + 1 == capacity ? 0 : index + 1;
    }
    return lookup_only ? nullptr : free_slot;
}

QVObjectHandle** QVObjectIdCache::FindEmpty(uint32_t hash) {
    uint32_t capacity = GetCapacity();
    for (uint32_t index = hash % capacity, probes = 0; probes < capacity; ++probes) {
        if (slots_[index] == nullptr) return &slots_[index];
        index = index + 1 == capacity ? 0 : index + 1;
    }
    return nullptr;
}

void QVObjectIdCache::Add(QVObjectHandle* handle) {
    Insert(handle, GiveWay::kAlways);
}

void QVObjectIdCache::AddIfAbsent(QVObjectHandle* handle) {
    Insert(handle, GiveWay::kNever);
}

void QVObjectIdCache::AddRead(QVObjectHandle* handle, bool is_card) {
    Insert(handle, is_card ? GiveWay::kIfControl : GiveWay::kNever);
}

void QVObjectIdCache::Insert(QVObjectHandle* handle, GiveWay give_way) {
    QVObject* object = handle->Get();
    if (object == nullptr || object->IsInIdCache()) {
        handle->Release();
        return;
    }
    QVObjectHandle** slot = FindSlot(object->GetId(), false);
    if (give_way != GiveWay::kAlways && slot != nullptr && HoldsHandle(*slot)) {
        QVObject* held = (*slot)->Get();
        // Groups are the lowest kind of control.
        if (give_way == GiveWay::kNever || held == nullptr ||
            held->GetType() < kQVObjectKindGroup) {
            handle->Release();
            return;
        }
    }
    // A table filled past its size limit (tombstones too) makes every miss probe long runs, a
    // full one the whole table: it grows, or is rebuilt, before that.
    bool empty = slot == nullptr || *slot == nullptr;
    if (empty && used_ >= kSizeLimits[capacity_index_] && Rehash(1))
        slot = FindEmpty(QVObjectIdHash(object->GetId()));
    if (slot != nullptr) {
        if (HoldsHandle(*slot)) {
            // Another object of the same id gives up its entry.
            if (QVObject* other = (*slot)->Get()) other->SetInIdCache(false);
            (*slot)->Release();
            count_ -= 1;
        } else if (*slot == nullptr) {
            used_ += 1;
        }
        object->SetInIdCache(true);
        handle->Retain();
        *slot = handle;
        count_ += 1;
    }
    handle->Release();
}

void QVObjectIdCache::Remove(QVObject* object) {
    if (!object->IsInIdCache()) return;
    QVObjectHandle** slot = FindSlot(object->GetId(), true);
    if (slot == nullptr) return;
    // Another object of the same id is not this one's entry.
    if ((*slot)->Get() != object) return;
    object->SetInIdCache(false);
    (*slot)->Release();
    *slot = kTombstone;
    count_ -= 1;
}

QVObject* QVObjectIdCache::Find(uint32_t id) {
    QVObjectHandle** slot = FindSlot(id, true);
    return slot != nullptr ? (*slot)->Get() : nullptr;
}

QVObjectHandle* QVObjectIdCache::Lookup(uint32_t id) {
    QVObjectHandle** slot = FindSlot(id, true);
    if (slot == nullptr) return nullptr;
    (*slot)->Retain();
    return *slot;
}

void QVObjectIdCache::Clear() {
    for (uint32_t index = 0; index < GetCapacity(); ++index) {
        QVObjectHandle* slot = slots_[index];
        if (!HoldsHandle(slot)) continue;
        if (QVObject* object = slot->Get()) object->SetInIdCache(false);
        slot->Release();
    }
    delete[] slots_;
    slots_ = nullptr;
    capacity_index_ = 0;
    count_ = 0;
    used_ = 0;
}

bool QVObjectIdCache::Rehash(uint32_t extra) {
    uint32_t wanted = count_ + extra;
    uint32_t index = 1;
    while (index < kTableSize && kSizeLimits[index] < wanted)
        index += 1;
    if (index == kTableSize || wanted < count_) return false;
    auto fresh = new (std::nothrow) QVObjectHandle*[kCapacities[index]]();
    if (fresh == nullptr) return false;
    QVObjectHandle** old = slots_;
    uint32_t old_capacity = GetCapacity();
    slots_ = fresh;
    capacity_index_ = index;
    for (uint32_t at = 0; at < old_capacity; ++at) {
        QVObjectHandle* slot = old[at];
        if (!HoldsHandle(slot)) continue;
        if (QVObject* object = slot->Get()) {
            *FindEmpty(QVObjectIdHash(object->GetId())) = slot;
        } else {
            slot->Release();
            count_ -= 1;
        }
    }
    delete[] old;
    used_ = count_;
    return true;
}
