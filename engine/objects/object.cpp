// The object's side of its handle.
#include "engine/objects/object.h"

#include "engine/script/object_handle.h"

QVObject::~QVObject() {
    if (handle_ == nullptr) return;
    handle_->Clear();
    handle_->Release();
}

QVObjectHandle* QVObject::GetHandle() {
    if (handle_ == nullptr) handle_ = QVObjectHandle::Create(this);
    return handle_;
}
