// Object handles.
#include "engine/script/object_handle.h"

#include <new>

#include "engine/script/layer_calls.h"

QVObjectHandle* QVObjectHandle::Create(QVObject* object) {
    return new (std::nothrow) QVObjectHandle(object);
}

void QVObjectHandle::Release() {
    if (--references_ == 0) delete this;
}

void QVObjectHandle::AssignFromObject(QVObjectHandle*& x_handle, QVObject* object) {
    QVObjectHandle* handle = object != nullptr ? gQVObjectCalls.get_handle(object) : nullptr;
    if (handle == x_handle) return;
    if (handle != nullptr) handle->Retain();
    if (x_handle != nullptr) x_handle->Release();
    x_handle = handle;
}
