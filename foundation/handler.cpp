// Handler values: creation, invocation (also with a proper list of arguments) and the libffi
// closures that let native code call a handler through a plain function pointer.
#include "foundation/handler.h"

#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "foundation/value_private.h"

namespace {

constexpr uint32_t kClosureParameterLimit = 16;

struct HandlerRecord {
    QVValueHeader header;
    QVTypeInfoRef type;
    const QVHandlerCallbacks* callbacks;
    ffi_closure* closure;
    void* function;
    // The context bytes follow.
};
constexpr size_t kContextOffset = (sizeof(HandlerRecord) + 15) / 16 * 16;

HandlerRecord* Rec(QVHandlerRef handler) {
    return QVValueRecord<HandlerRecord>(handler);
}

void* ContextOf(QVHandlerRef handler) {
    return reinterpret_cast<unsigned char*>(handler) + kContextOffset;
}

// The type a foreign argument or result has: the named type when one was passed through.
QVTypeInfoRef ForeignTypeOf(const QVResolvedTypeInfo& resolved) {
    return resolved.named_type != nullptr ? resolved.named_type : resolved.type;
}

// A foreign argument as a value: its bridge value, a foreign value when it has no bridge, or
// null when the type says the data is undefined.
bool ImportArgument(const QVResolvedTypeInfo& resolved, void* data, QVValueRef& r_value) {
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(resolved.type);
    if (descriptor->defined != nullptr && !descriptor->defined(data)) {
        r_value = QVValueRetain(kQVNull);
        return true;
    }
    if (descriptor->bridgetype == kQVNullTypeInfo || descriptor->doimport == nullptr)
        return QVForeignValueCreate(ForeignTypeOf(resolved), data, r_value);
    return descriptor->doimport(descriptor, data, false, r_value);
}

bool IsSmallInteger(const ffi_type* type) {
    switch (type->type) {
        case FFI_TYPE_UINT8:
        case FFI_TYPE_SINT8:
        case FFI_TYPE_UINT16:
        case FFI_TYPE_SINT16:
        case FFI_TYPE_UINT32:
        case FFI_TYPE_SINT32:
            return type->size < sizeof(ffi_arg);
        default:
            return false;
    }
}

// Writes a foreign result into libffi's return slot, where integers narrower than a register
// are widened to a whole ffi_arg.
bool ExportResult(const QVResolvedTypeInfo& resolved, const ffi_type* rtype, QVValueRef result,
                  void* r_return) {
    QVTypeInfoRef type = ForeignTypeOf(resolved);
    if (!IsSmallInteger(rtype)) {
        if (QVForeignTypeExportValue(type, result, r_return)) return true;
    } else {
        alignas(8) unsigned char narrow[8] = {};
        if (QVForeignTypeExportValue(type, result, narrow)) {
            ffi_arg wide = 0;
            switch (rtype->type) {
                case FFI_TYPE_UINT8:
                    wide = ffi_arg(narrow[0]);
                    break;
                case FFI_TYPE_SINT8:
                    wide = ffi_arg(ffi_sarg(int8_t(narrow[0])));
                    break;
                case FFI_TYPE_UINT16: {
                    uint16_t v;
                    std::memcpy(&v, narrow, sizeof v);
                    wide = ffi_arg(v);
                    break;
                }
                case FFI_TYPE_SINT16: {
                    int16_t v;
                    std::memcpy(&v, narrow, sizeof v);
                    wide = ffi_arg(ffi_sarg(v));
                    break;
                }
                case FFI_TYPE_UINT32: {
                    uint32_t v;
                    std::memcpy(&v, narrow, sizeof v);
                    wide = ffi_arg(v);
                    break;
                }
                default: {
                    int32_t v;
                    std::memcpy(&v, narrow, sizeof v);
                    wide = ffi_arg(ffi_sarg(v));
                    break;
                }
            }
            std::memcpy(r_return, &wide, sizeof wide);
            return true;
        }
    }
    if (QVErrorIsPending()) return false;
    return QVErrorCreateAndThrow(kQVForeignExportErrorTypeInfo, "type", type, "reason",
                                 QVSTR("type mismatch"), nullptr);
}

QVErrorRef CaughtError(void) {
    QVErrorRef error = nullptr;
    (void)QVErrorCatch(error);  // null when none is pending
    return error;
}

QVErrorRef TryToInvokeWithList(QVHandlerRef handler, QVProperListRef& x_arguments,
                               QVValueRef& r_result) {
    r_result = nullptr;
    uint32_t count = QVProperListGetLength(x_arguments);
    void* block;
    if (!QVMemoryNewArrayNoCount(count, sizeof(QVValueRef), block)) return CaughtError();
    auto arguments = static_cast<QVValueRef*>(block);
    for (uint32_t i = 0; i < count; ++i)
        arguments[i] = QVValueRetain(QVProperListFetchElementAtIndex(x_arguments, i));
    QVValueRef result = nullptr;
    if (QVHandlerInvoke(handler, arguments, count, result)) {
        // The arguments as the handler left them: out and inout values come back this way.
        QVProperListRef replaced;
        if (QVProperListCreateWithValuesAndRelease(arguments, count, replaced)) {
            QVValueRelease(x_arguments);
            x_arguments = replaced;
            r_result = result;
            return nullptr;
        }
        QVValueRelease(result);
    }
    for (uint32_t i = 0; i < count; ++i)
        QVValueRelease(arguments[i]);
    QVMemoryDeleteArray(block);
    return CaughtError();
}

}  // namespace

const QVValueKindOperations kQVHandlerKindOperations = {
    QVHandlerDestroy, nullptr, QVHandlerIsEqualTo, QVHandlerHash, QVHandlerCopyDescription};

extern "C" {

bool QVHandlerCreate(QVTypeInfoRef type, const QVHandlerCallbacks* callbacks, const void* context,
                     QVHandlerRef& r_handler) {
    size_t context_size = callbacks->context_size == 0 ? 1 : callbacks->context_size;
    if (context_size > SIZE_MAX - kContextOffset) return QVErrorThrowOutOfMemory();
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeHandler, kContextOffset + context_size, value))
        return false;
    auto handler = static_cast<QVHandlerRef>(value);
    HandlerRecord* record = Rec(handler);
    record->type = QVValueRetain(type);
    record->callbacks = callbacks;
    if (callbacks->context_size != 0)
        std::memcpy(ContextOf(handler), context, callbacks->context_size);
    r_handler = handler;
    return true;
}

void* QVHandlerGetContext(QVHandlerRef handler) {
    return ContextOf(handler);
}

const QVHandlerCallbacks* QVHandlerGetCallbacks(QVHandlerRef handler) {
    return Rec(handler)->callbacks;
}

bool QVHandlerInvoke(QVHandlerRef handler, QVValueRef* arguments, uint32_t count,
                     QVValueRef& r_result) {
    return Rec(handler)->callbacks->invoke(ContextOf(handler), arguments, count, r_result);
}

bool QVHandlerExternalInvoke(QVHandlerRef handler, QVValueRef* arguments, uint32_t count,
                             QVValueRef& r_result) {
    return QVHandlerInvoke(handler, arguments, count, r_result);
}

QVErrorRef QVHandlerTryToInvokeWithList(QVHandlerRef handler, QVProperListRef& x_arguments,
                                        QVValueRef& r_result) {
    return TryToInvokeWithList(handler, x_arguments, r_result);
}

QVErrorRef QVHandlerTryToExternalInvokeWithList(QVHandlerRef handler, QVProperListRef& x_arguments,
                                                QVValueRef& r_result) {
    return TryToInvokeWithList(handler, x_arguments, r_result);
}

bool QVHandlerGetFunctionPtr(QVHandlerRef handler, void*& r_function) {
    return QVHandlerGetFunctionPtrWithAbi(handler, 0, r_function);
}

bool QVHandlerGetFunctionPtrWithAbi(QVHandlerRef handler, uint32_t, void*& r_function) {
    HandlerRecord* record = Rec(handler);
    if (record->function != nullptr) {
        r_function = record->function;
        return true;
    }
    ffi_cif* cif;
    if (!QVHandlerTypeInfoGetLayoutType(record->type, kQVForeignAbiDefault, cif)) return false;
    void* code = nullptr;
    auto closure = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &code));
    if (closure == nullptr) return QVErrorThrowOutOfMemory();
    if (ffi_prep_closure_loc(closure, cif, QVHandlerClosureCallback, handler, code) != FFI_OK) {
        ffi_closure_free(closure);
        return QVErrorThrowGeneric(QVSTR("unexpected libffi failure"));
    }
    record->closure = closure;
    record->function = code;
    r_function = code;
    return true;
}

void QVHandlerClosureCallback(ffi_cif* cif, void* r_return, void** native, void* user_data) {
    auto handler = static_cast<QVHandlerRef>(user_data);
    QVTypeInfoRef signature = Rec(handler)->type;
    uint32_t count = QVHandlerTypeInfoGetParameterCount(signature);
    if (count > kClosureParameterLimit) {
        QVErrorThrowUnimplemented(
            QVSTR("closures only supported for handlers with at most 16 parameters"));
        return;
    }
    QVResolvedTypeInfo returned;
    if (!QVTypeInfoResolveOrThrowUnbound(QVHandlerTypeInfoGetReturnType(signature), returned))
        return;
    QVValueRef arguments[kClosureParameterLimit] = {};
    uint32_t converted = 0;
    QVScopeExit release_arguments([&] {
        for (uint32_t i = 0; i < converted; ++i)
            QVValueRelease(arguments[i]);
    });
    for (; converted < count; ++converted) {
        if (QVHandlerTypeInfoGetParameterMode(signature, converted) != kQVHandlerTypeFieldModeIn) {
            QVErrorThrowUnimplemented(QVSTR("closures only support in arguments"));
            return;
        }
        QVResolvedTypeInfo parameter;
        if (!QVTypeInfoResolveOrThrowUnbound(
                QVHandlerTypeInfoGetParameterType(signature, converted), parameter))
            return;
        if (QVTypeInfoIsForeign(parameter.type)) {
            if (!ImportArgument(parameter, native[converted], arguments[converted])) return;
        } else {
            // Any other parameter arrives as a value reference; a null one as the null value.
            QVValueRef value = *static_cast<QVValueRef*>(native[converted]);
            arguments[converted] = QVValueRetain(value != nullptr ? value : kQVNull);
        }
    }
    QVAutoValueRef result;
    if (!QVHandlerInvoke(handler, arguments, count, result.Out())) return;
    if (returned.named_type == kQVNullTypeInfo) return;
    if (QVTypeInfoIsForeign(returned.type)) {
        ExportResult(returned, cif->rtype, result, r_return);
        return;
    }
    QVValueRef handed = result.Take();
    std::memcpy(r_return, &handed, sizeof handed);
}

// ---- Value-core entries -------------------------------------------------------------------

void QVHandlerDestroy(QVValueRef value) {
    HandlerRecord* record = Rec(static_cast<QVHandlerRef>(value));
    if (record->closure != nullptr) ffi_closure_free(record->closure);
    QVValueRelease(record->type);
}

uint32_t QVHandlerHash(QVValueRef value) {
    return QVHashPointer(value);
}

bool QVHandlerIsEqualTo(QVValueRef left, QVValueRef right) {
    return left == right;
}

bool QVHandlerCopyDescription(QVValueRef value, QVStringRef& r_description) {
    auto handler = static_cast<QVHandlerRef>(value);
    const QVHandlerCallbacks* callbacks = Rec(handler)->callbacks;
    if (callbacks->describe != nullptr)
        return callbacks->describe(ContextOf(handler), r_description);
    QVStringRef text = QVSTR("<handler>");
    if (text == nullptr) return false;
    r_description = QVValueRetain(text);
    return true;
}

}  // extern "C"
