// Object handles: what outlives an object (timed messages, events, contexts, handles held by
// scripts and externals) refers to it through. A handle is a reference-counted record whose
// object pointer the object clears when it dies, so a holder can tell that its object is gone.
// Handles belong to the script core so that every layer can hold them; the object model makes
// each object's one handle (QVObject::GetHandle) and clears it, and the core reaches that
// through the object table of engine/script/layer_calls.h.
#pragma once

#include <cstddef>
#include <cstdint>

class QVObject;

// Freed handle records kept for the next handle made: a stack read after another was closed
// takes a handle for each of its objects, and the C allocator spends more on each of these small
// blocks than the record itself costs. Enough are kept for a stack of a million objects (as
// many as its id cache is made for): past the cap each record goes through the allocator's slow
// path, which costs more than the cache misses of reusing records from all over the old stack.
// Freed with the pool. The engine's object pool owns the one in use; none under the address
// sanitizer.
struct QVObjectHandlePool {
    static constexpr size_t kMostKept = size_t(1) << 20;

    QVObjectHandlePool() = default;
    QVObjectHandlePool(const QVObjectHandlePool&) = delete;
    QVObjectHandlePool& operator=(const QVObjectHandlePool&) = delete;
    ~QVObjectHandlePool();

    // A kept record, null when there is none. The records are listed in an array rather than
    // linked through themselves, so that taking one does not wait on reading a cold record.
    void* Take() { return kept != 0 ? records[--kept] : nullptr; }
    // Keeps the record when there is room; false, the record left to the caller, otherwise.
    bool Keep(void* record) {
        if (kept == capacity && !Grow()) return false;
        records[kept++] = record;
        return true;
    }

    void** records = nullptr;
    size_t kept = 0;
    size_t capacity = 0;

private:
    // More room for the list, up to the cap; false at the cap or when memory runs out.
    bool Grow();
};

// The pool handles are made from and freed to; none (the C allocator alone) until one is set.
extern QVObjectHandlePool* gQVObjectHandlePool;

class QVObjectHandle {
public:
    // A new handle of the object holding one reference; null when memory runs out.
    static QVObjectHandle* Create(QVObject* object);

    void Retain() { references_ += 1; }
    // The record is freed with its last reference. Inline: every handler call drops one.
    void Release() {
        if (--references_ == 0) Free();
    }
    // The object, or none once it was deleted.
    QVObject* Get() const { return object_; }
    [[nodiscard]] bool IsValid() const { return object_ != nullptr; }
    uint32_t GetRetainCount() const { return references_; }

    // Points the variable at the object's own handle (retained) unless it already holds it,
    // releasing the old handle; none clears the variable, and so does an object whose handle
    // cannot be made.
    static void AssignFromObject(QVObjectHandle*& x_handle, QVObject* object);

    // The object's death: when the handle still points at its object, the pointer becomes none
    // and the object's own reference goes (the record with it when that was the last).
    void Invalidate();

private:
    [[gnu::noinline]] void Free();
    explicit QVObjectHandle(QVObject* object) : object_(object) {}
    ~QVObjectHandle() = default;

    uint32_t references_ = 1;
    QVObject* object_;
};

extern "C" {

// QVObjectHandle::AssignFromObject under the names the rest of the engine calls it by.
void QVObjectHandleAssignObject(QVObjectHandle*& x_handle, QVObject* object);
void QVObjectHandleAssign(QVObjectHandle*& x_handle, QVObject* object);

}  // extern "C"

// A handle held for a scope (none stays none): an object a handler may delete is checked
// through it after each send.
class QVHeldObjectHandle {
public:
    explicit QVHeldObjectHandle(QVObjectHandle* handle) : handle_(handle) {
        if (handle_ != nullptr) handle_->Retain();
    }
    // Takes over a handle already retained for the holder.
    static QVHeldObjectHandle Adopt(QVObjectHandle* handle) {
        QVHeldObjectHandle held(nullptr);
        held.handle_ = handle;
        return held;
    }
    QVHeldObjectHandle(QVHeldObjectHandle&& other) : handle_(other.handle_) {
        other.handle_ = nullptr;
    }
    QVHeldObjectHandle(const QVHeldObjectHandle&) = delete;
    QVHeldObjectHandle& operator=(const QVHeldObjectHandle&) = delete;
    ~QVHeldObjectHandle() {
        if (handle_ != nullptr) handle_->Release();
    }
    QVObject* Get() const { return handle_ != nullptr ? handle_->Get() : nullptr; }
    [[nodiscard]] bool IsLive() const { return Get() != nullptr; }

private:
    QVObjectHandle* handle_;
};

// An object together with the part of it that is meant: the id of the card whose per-card data
// is meant, 0 for the current one. Holds a reference to the object's handle.
class QVObjectPartRef {
public:
    QVObjectPartRef() = default;
    QVObjectPartRef(QVObject* object, uint32_t part_id);
    ~QVObjectPartRef() { Clear(); }
    QVObjectPartRef(const QVObjectPartRef&) = delete;
    QVObjectPartRef& operator=(const QVObjectPartRef&) = delete;

    void Assign(QVObject* object, uint32_t part_id);
    // The object and part id while the object exists; false, with none and 0, once it is gone.
    [[nodiscard]] bool Get(QVObject*& r_object, uint32_t& r_part_id) const;
    QVObject* GetObject() const { return handle_ != nullptr ? handle_->Get() : nullptr; }
    QVObjectHandle* GetHandle() const { return handle_; }
    uint32_t GetPartId() const { return part_id_; }
    void Clear();
    void Swap(QVObjectPartRef& x_other);

private:
    QVObjectHandle* handle_ = nullptr;
    uint32_t part_id_ = 0;
};
