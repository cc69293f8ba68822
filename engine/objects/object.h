// The base of every script object. Here it carries the object's own handle; the object model
// grows it.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVObjectHandle;
class QVHandler;
class QVParameter;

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

    // Offers a message (a handler kind and name with its parameters) to the object and, with
    // a passing object, along its owners: 1 handled, 8 passed, 10 not handled, 0 error. The
    // base has no script, so it handles nothing.
    virtual uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                                   QVObject* passing);
    // Runs one of the object's handlers in a new execution context made for the object, the
    // handler's list and the handler, and answers its status.
    uint32_t ExecHandler(QVHandler* handler, QVParameter* parameters);

private:
    QVObjectHandle* handle_ = nullptr;
};
