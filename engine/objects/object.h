// The base of every script object. Here it carries the object's own handle; the object model
// grows it.
#pragma once

class QVObjectHandle;

class QVObject {
public:
    QVObject() = default;
    // Clears the pointer of the object's handle, so every holder sees the object gone.
    virtual ~QVObject();
    QVObject(const QVObject&) = delete;
    QVObject& operator=(const QVObject&) = delete;

    // The object's own handle, made on first request; no new reference. Null only when memory
    // runs out.
    QVObjectHandle* GetHandle();

private:
    QVObjectHandle* handle_ = nullptr;
};
