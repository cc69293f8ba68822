// A COM reference owned by a variable, for the DirectShow camera and player.
#pragma once

#include <unknwn.h>

// One COM reference, released when replaced or destroyed.
template <typename T>
class QVComRef {
public:
    QVComRef() = default;
    QVComRef(const QVComRef&) = delete;
    QVComRef& operator=(const QVComRef&) = delete;
    QVComRef(QVComRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    QVComRef& operator=(QVComRef&& other) noexcept {
        if (this != &other) {
            Reset(other.object_);
            other.object_ = nullptr;
        }
        return *this;
    }
    ~QVComRef() { Reset(); }

    void Reset(T* object = nullptr) {
        if (object_ != nullptr) object_->Release();
        object_ = object;
    }
    // Adds a reference of its own.
    void Assign(T* object) {
        if (object != nullptr) object->AddRef();
        Reset(object);
    }
    T** Out() {
        Reset();
        return &object_;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};
