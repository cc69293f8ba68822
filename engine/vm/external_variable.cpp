// The variables handed to externals of the new form.
#include "engine/vm/external_variable.h"

#include <new>

#include "engine/script/container.h"
#include "engine/script/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

QVExternalVariable* s_result = nullptr;
// Borrowed: publishing or swapping it leaves the reference count alone.
QVExternalReferenceVariable* s_it = nullptr;

}  // namespace

QVExternalVariable::~QVExternalVariable() {
    if (buffer_ != nullptr) QVMemoryDeallocate(buffer_);
}

void QVExternalVariable::Release() {
    // The count starts at one for the creator, so one Retain takes two Releases to reach zero.
    if (--references_ == 0) delete this;
}

void QVExternalVariable::Abandon() {
    // Must come before Release, which may delete this object. A reference variable still held
    // elsewhere then reads as empty and ignores stores, while a value variable keeps its value
    // because its CutOff does nothing.
    CutOff();
    Release();
}

void QVExternalVariable::ReplaceBuffer(char* buffer) {
    if (buffer_ != nullptr) QVMemoryDeallocate(buffer_);
    buffer_ = buffer;
}

QVExternalVariable* QVExternalVariable::GetResultVariable() {
    // Without an engine result nothing is cached, so a later call tries again.
    if (s_result != nullptr || gQVResultVariable == nullptr) return s_result;
    auto container = new (std::nothrow) QVContainer;
    if (container == nullptr) return nullptr;
    container->SetVariable(gQVResultVariable);
    s_result = new (std::nothrow) QVExternalReferenceVariable(container, true);
    // The variable would have owned the container; as it was never made, the container has to be
    // freed here.
    if (s_result == nullptr) delete container;
    return s_result;
}

QVExternalVariable* QVExternalVariable::GetItVariable() {
    return s_it;
}

// Calls nest by handing the answer back: with A published, swapping in B answers A, and swapping A
// in again when the inner call ends restores it.
QVExternalReferenceVariable* QVExternalVariable::SwapItVariable(QVExternalReferenceVariable* it) {
    QVExternalReferenceVariable* outer = s_it;
    s_it = it;
    return outer;
}

void QVExternalVariable::DestroyResultVariable() {
    delete s_result;
    s_result = nullptr;
}

QVExternalValueVariable::QVExternalValueVariable(QVValueRef value)
    : value_(QVValueRetain(value != nullptr ? value : kQVEmptyString)) {}

QVExternalValueVariable::~QVExternalValueVariable() {
    QVValueRelease(value_);
}

bool QVExternalValueVariable::SetValue(QVValueRef value) {
    QVValueRef old = value_;
    // The new value is retained before the old one is released, so storing the value already held
    // cannot destroy it midway.
    value_ = QVValueRetain(value != nullptr ? value : kQVEmptyString);
    QVValueRelease(old);
    return true;
}

QVExternalReferenceVariable::~QVExternalReferenceVariable() {
    if (owned_) delete container_;
}

void QVExternalReferenceVariable::CutOff() {
    if (owned_) delete container_;
    // Keeps the destructor from deleting an owned container a second time, and marks the variable
    // as cut off for GetValue and SetValue.
    container_ = nullptr;
}

QVValueRef QVExternalReferenceVariable::GetValue() {
    if (container_ == nullptr || container_->GetVariable() == nullptr) return kQVEmptyString;
    QVValueRef value = container_->GetValueRef();
    return value != nullptr ? value : kQVEmptyString;
}

bool QVExternalReferenceVariable::SetValue(QVValueRef value) {
    // Cut off from the script, it keeps nothing.
    if (container_ == nullptr || container_->GetVariable() == nullptr) return true;
    return container_->SetValue(value != nullptr ? value : kQVEmptyString);
}

QVExternalElementVariable::QVExternalElementVariable(QVExternalVariable* parent, QVNameRef key,
                                                     bool case_sensitive)
    : parent_(parent),
      key_(static_cast<QVNameRef>(QVValueRetain(key))),
      case_sensitive_(case_sensitive) {
    // Keeps the parent alive as long as this element; the parent must not be null.
    parent_->Retain();
}

QVExternalElementVariable::~QVExternalElementVariable() {
    QVValueRelease(key_);
    parent_->Release();
}

QVValueRef QVExternalElementVariable::GetValue() {
    QVValueRef array = parent_->GetValue();
    QVValueRef element = nullptr;
    // The type is checked before the cast; a parent that holds no array, or lacks the key, reads
    // as empty.
    if (array == nullptr || QVValueGetTypeCode(array) != kQVValueTypeCodeArray ||
        !QVArrayFetchValue(static_cast<QVArrayRef>(array), case_sensitive_, key_, element))
        return kQVEmptyString;
    return element;
}

// Changes a copy and stores it back through the parent, which is left untouched if an earlier step
// fails. A parent that is itself an element does the same in turn, so a store two levels deep
// rebuilds the inner array, then the outer one.
bool QVExternalElementVariable::SetValue(QVValueRef value) {
    QVValueRef array = parent_->GetValue();
    QVAutoRef<QVArrayRef> copy;
    // A parent value that is not an array is replaced by a new array holding just this key.
    bool made = array != nullptr && QVValueGetTypeCode(array) == kQVValueTypeCodeArray
                    ? QVArrayMutableCopy(static_cast<QVArrayRef>(array), copy.Out())
                    : QVArrayCreateMutable(copy.Out());
    return made &&
           QVArrayStoreValue(copy, case_sensitive_, key_,
                             value != nullptr ? value : kQVEmptyString) &&
           parent_->SetValue(copy);
}
