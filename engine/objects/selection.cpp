// The selection of objects; the undo list is empty for now.
#include "engine/objects/selection.h"

#include <new>

#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "foundation/name.h"

QVSelectionList gQVSelection;

namespace {

bool SameStack(QVObject* left, QVObject* right) {
    QVObjectHandle* a = left->GetStackHandle();
    QVObjectHandle* b = right->GetStackHandle();
    bool same = (a != nullptr ? a->Get() : nullptr) == (b != nullptr ? b->Get() : nullptr);
    if (a != nullptr) a->Release();
    if (b != nullptr) b->Release();
    return same;
}

// Not sent when memory runs out for the message's name.
void NotifyChanged(QVObject* object) {
    if (QVNameRef name = gQVNameSelectedObjectChanged) object->SendMessage(name, nullptr);
}

}  // namespace

bool QVSelectionList::Grow() {
    if (count_ < capacity_) return true;
    uint32_t capacity = capacity_ != 0 ? capacity_ * 2 : 8;
    auto handles = new (std::nothrow) QVObjectHandle*[capacity];
    if (handles == nullptr) return false;
    for (uint32_t i = 0; i < count_; ++i)
        handles[i] = handles_[i];
    delete[] handles_;
    handles_ = handles;
    capacity_ = capacity;
    return true;
}

QVObject* QVSelectionList::Get(uint32_t index) const {
    return index < count_ ? handles_[index]->Get() : nullptr;
}

void QVSelectionList::RemoveDead() {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count_; ++i) {
        if (handles_[i]->Get() != nullptr)
            handles_[kept++] = handles_[i];
        else
            handles_[i]->Release();
    }
    count_ = kept;
}

void QVSelectionList::Add(QVObject* object, bool notify) {
    RemoveDead();
    if (count_ != 0) {
        QVObject* first = Get(0);
        if (first->GetType() < kQVObjectKindGroup || !SameStack(first, object)) Clear(false);
    }
    // STAND-IN(objects): a field holding the text selection gives it up once fields exist.
    QVObjectHandle* handle = object->GetHandle();
    if (handle == nullptr || !Grow()) return;
    handle->Retain();
    handles_[count_++] = handle;
    object->Select();
    if (notify) NotifyChanged(object);
}

bool QVSelectionList::Remove(QVObject* object, bool notify) {
    RemoveDead();
    for (uint32_t i = 0; i < count_; ++i) {
        if (handles_[i]->Get() != object) continue;
        QVObjectHandle* handle = handles_[i];
        for (uint32_t j = i + 1; j < count_; ++j)
            handles_[j - 1] = handles_[j];
        count_ -= 1;
        if (notify) NotifyChanged(object);
        if (handle->Get() != nullptr) handle->Get()->Deselect();
        handle->Release();
        return true;
    }
    return false;
}

void QVSelectionList::Clear(bool notify) {
    while (count_ != 0) {
        QVObjectHandle* handle = handles_[--count_];
        if (QVObject* object = handle->Get()) {
            if (notify) NotifyChanged(object);
            if (handle->Get() != nullptr) handle->Get()->Deselect();
        }
        handle->Release();
    }
    delete[] handles_;
    handles_ = nullptr;
    capacity_ = 0;
}

// STAND-IN(objects): nothing is recorded for undo until the undo list is built.
extern "C" {

bool QVUndoListUndoAll(void) {
    return false;
}

void QVUndoListClear(void) {}

}  // extern "C"
