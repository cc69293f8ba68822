// Object handles.
#include "engine/script/object_handle.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "engine/script/layer_calls.h"
#include "foundation/value.h"

// Makes, recycles and repoints the counted records through which a holder learns that its object
// is gone. Create takes storage from the pool when a record is kept there and Free offers it back,
// so both work without a pool too. AssignFromObject does the counting when a handle variable
// changes its object; the extern "C" functions and QVObjectPartRef go through it.
QVObjectHandlePool* gQVObjectHandlePool = nullptr;

// Kept records are bare storage whose destructors ran in Free, so only their memory goes back
// here.
QVObjectHandlePool::~QVObjectHandlePool() {
    while (kept != 0)
        ::operator delete(records[--kept]);
    std::free(records);
    records = nullptr;
    capacity = 0;
}

bool QVObjectHandlePool::Grow() {
    if (capacity >= kMostKept) return false;
    // Starting from 1024, ten doublings reach the cap of 1048576 exactly, and the next call is
    // refused.
    size_t larger = capacity == 0 ? 1024 : capacity * 2;
    if (larger > kMostKept) larger = kMostKept;
    // The C allocator's own, uncounted: the failure hook meets the same allocations as without
    // the pool.
    void* grown = std::realloc(records, larger * sizeof(void*));
    // After a failed realloc the old array is still valid, so the list stays as it was.
    if (grown == nullptr) return false;
    records = static_cast<void**>(grown);
    capacity = larger;
    return true;
}

QVObjectHandle* QVObjectHandle::Create(QVObject* object) {
    // One count for the failure hook either way: a kept record as a carved block, a new one
    // through the program's nothrow new.
    QVObjectHandlePool* pool = gQVObjectHandlePool;
    if (pool != nullptr && pool->kept != 0) {
        // Counted before Take, so that a refused allocation leaves the record in the pool.
        if (!QVMemoryCountCarvedBlock()) return nullptr;
        return new (pool->Take()) QVObjectHandle(object);
    }
    return new (std::nothrow) QVObjectHandle(object);
}

void QVObjectHandle::Free() {
    QVObjectHandlePool* pool = gQVObjectHandlePool;
    // The destructor comes first because Keep stores the record as raw memory.
    this->~QVObjectHandle();
    if (pool != nullptr && pool->Keep(this)) return;
    ::operator delete(this);
}

void QVObjectHandle::AssignFromObject(QVObjectHandle*& x_handle, QVObject* object) {
    QVObjectHandle* handle = object != nullptr ? QVHost().GetHandle(object) : nullptr;
    if (handle == x_handle) return;
    if (handle != nullptr) handle->Retain();
    if (x_handle != nullptr) x_handle->Release();
    x_handle = handle;
}

void QVObjectHandle::Invalidate() {
    if (object_ == nullptr) return;
    // Cleared before Release, which may free this record. A second call returns above and so
    // cannot drop the object's reference twice.
    object_ = nullptr;
    Release();
}

extern "C" {

void QVObjectHandleAssignObject(QVObjectHandle*& x_handle, QVObject* object) {
    QVObjectHandle::AssignFromObject(x_handle, object);
}

void QVObjectHandleAssign(QVObjectHandle*& x_handle, QVObject* object) {
    QVObjectHandle::AssignFromObject(x_handle, object);
}

}  // extern "C"

QVObjectPartRef::QVObjectPartRef(QVObject* object, uint32_t part_id) {
    Assign(object, part_id);
}

void QVObjectPartRef::Assign(QVObject* object, uint32_t part_id) {
    // With no handle the part id is still stored, but Get then answers 0 for it.
    QVObjectHandle::AssignFromObject(handle_, object);
    part_id_ = part_id;
}

bool QVObjectPartRef::Get(QVObject*& r_object, uint32_t& r_part_id) const {
    r_object = GetObject();
    r_part_id = r_object != nullptr ? part_id_ : 0;
    return r_object != nullptr;
}

void QVObjectPartRef::Clear() {
    if (handle_ != nullptr) handle_->Release();
    handle_ = nullptr;
    part_id_ = 0;
}

// The references move with the pointers, so no count changes.
void QVObjectPartRef::Swap(QVObjectPartRef& x_other) {
    std::swap(handle_, x_other.handle_);
    std::swap(part_id_, x_other.part_id_);
}
