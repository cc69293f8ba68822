// Object handles: what outlives an object (timed messages, events, contexts, handles held by
// scripts and externals) refers to it through. A handle is a reference-counted record whose
// object pointer the object clears when it dies, so a holder can tell that its object is gone.
// Handles belong to the script core so that every layer can hold them; the object model makes
// each object's one handle (QVObject::GetHandle) and clears it, and the core reaches that
// through the object table of engine/script/layer_calls.h.
#pragma once

#include <cstdint>

class QVObject;

class QVObjectHandle {
public:
    // A new handle of the object holding one reference; null when memory runs out.
    static QVObjectHandle* Create(QVObject* object);

    void Retain() { references_ += 1; }
    // The record is freed with its last reference.
    void Release();
    // The object, or none once it was deleted.
    QVObject* Get() const { return object_; }
    bool IsValid() const { return object_ != nullptr; }
    uint32_t GetRetainCount() const { return references_; }

    // Points the variable at the object's own handle (retained) unless it already holds it,
    // releasing the old handle; none clears the variable, and so does an object whose handle
    // cannot be made.
    static void AssignFromObject(QVObjectHandle*& x_handle, QVObject* object);

private:
    friend class QVObject;

    explicit QVObjectHandle(QVObject* object) : object_(object) {}
    ~QVObjectHandle() = default;
    // The object's death.
    void Clear() { object_ = nullptr; }

    uint32_t references_ = 1;
    QVObject* object_;
};
