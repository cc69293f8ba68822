// Object handles and the object's side of them.
#include "engine/objects/object_handle.h"

#include <new>

#include "engine/objects/object.h"

// Gives an object one reference-counted handle, made on first request, that may outlive it: the
// destructor clears the handle before dropping the object's own reference.
QVObjectHandle* QVObjectHandle::Create(QVObject* object) {
    return new (std::nothrow) QVObjectHandle(object);
}

void QVObjectHandle::Release() {
    if (--references_ == 0) delete this;
}

void QVObjectHandle::AssignFromObject(QVObjectHandle*& x_handle, QVObject* object) {
    // A null object, or a handle that could not be allocated, leaves x_handle null.
    QVObjectHandle* handle = object != nullptr ? object->GetHandle() : nullptr;
    if (handle == x_handle) return;
    if (handle != nullptr) handle->Retain();
    if (x_handle != nullptr) x_handle->Release();
    x_handle = handle;
}

QVObject::~QVObject() {
    if (handle_ == nullptr) return;
    handle_->Clear();
    handle_->Release();
}

QVObjectHandle* QVObject::GetHandle() {
    if (handle_ == nullptr) handle_ = QVObjectHandle::Create(this);
    return handle_;
}
