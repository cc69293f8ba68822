// Handler values: callable foundation values made of a handler signature, a table of callbacks
// and a block of context bytes from their creator. A handler value can also hand native code a
// plain C function pointer (a libffi closure) that converts the arguments and the result.
#pragma once

#include <cstddef>
#include <cstdint>

#include <ffi.h>

#include "foundation/proper_list.h"
#include "foundation/value.h"

// The creator's table; it must outlive every handler value made with it. A creator may follow
// these entries with its own.
struct QVHandlerCallbacks {
    uintptr_t context_size;  // bytes copied into each handler value
    // The creator's own: the foundation never calls it.
    void (*release)(void* context);
    // Performs the call; out and inout parameters replace entries of the array. The result is
    // one reference handed to the caller.
    bool (*invoke)(void* context, QVValueRef* arguments, uint32_t count, QVValueRef& r_result);
    // May be null.
    bool (*describe)(void* context, QVStringRef& r_description);
};

extern "C" {

// Copies context_size bytes from the context address and retains the signature (a handler
// signature or a named type bound to one).
[[nodiscard]] bool QVHandlerCreate(QVTypeInfoRef type, const QVHandlerCallbacks* callbacks,
                                   const void* context, QVHandlerRef& r_handler);
// The context bytes inside the value, writable by the creator.
void* QVHandlerGetContext(QVHandlerRef handler);
const QVHandlerCallbacks* QVHandlerGetCallbacks(QVHandlerRef handler);

[[nodiscard]] bool QVHandlerInvoke(QVHandlerRef handler, QVValueRef* arguments, uint32_t count,
                                   QVValueRef& r_result);
[[nodiscard]] bool QVHandlerExternalInvoke(QVHandlerRef handler, QVValueRef* arguments,
                                           uint32_t count, QVValueRef& r_result);
// Calls with the list's elements. On success the list is replaced by a new one holding the
// arguments as the handler left them, and null is returned; on failure the list is unchanged,
// the result null, and the caught error (or null when none was pending) is returned.
QVErrorRef QVHandlerTryToInvokeWithList(QVHandlerRef handler, QVProperListRef& x_arguments,
                                        QVValueRef& r_result);
QVErrorRef QVHandlerTryToExternalInvokeWithList(QVHandlerRef handler, QVProperListRef& x_arguments,
                                                QVValueRef& r_result);

// A native function pointer that calls the handler, made once and kept while the value lives
// (the value does not keep itself alive). Always for the platform's default calling
// convention: the ABI value is not consulted. Call it on the main thread only.
[[nodiscard]] bool QVHandlerGetFunctionPtr(QVHandlerRef handler, void*& r_function);
[[nodiscard]] bool QVHandlerGetFunctionPtrWithAbi(QVHandlerRef handler, uint32_t abi,
                                                  void*& r_function);
// The closures' entry, called by libffi with the handler value as its user data.
void QVHandlerClosureCallback(ffi_cif* cif, void* r_return, void** arguments, void* user_data);

// ---- Value-core entries ---------------------------------------------------------------------

void QVHandlerDestroy(QVValueRef value);
uint32_t QVHandlerHash(QVValueRef value);
[[nodiscard]] bool QVHandlerIsEqualTo(QVValueRef left, QVValueRef right);
[[nodiscard]] bool QVHandlerCopyDescription(QVValueRef value, QVStringRef& r_description);

}  // extern "C"
