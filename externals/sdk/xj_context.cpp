// The calling context, object handles, messages sent now and posted for later, and properties.
#include <cstdlib>
#include <cstring>
#include <new>

#include "externals/sdk/xj.h"

namespace {

struct XJPostedMessage {
    XJObjectRef object;
    char* message;
    __QVVariable** arguments;
    uint32_t count;
};

struct XJPostRequest {
    XJObjectRef object;
    const char* message;
    const char* signature;
    va_list* arguments;
    XJError result;
};

void XJArgumentsDestroy(__QVVariable** arguments, uint32_t count) {
    if (arguments == nullptr) return;
    for (uint32_t i = 0; i < count; ++i)
        if (arguments[i] != nullptr) (void)s_interface->variable_release(arguments[i]);
    free(arguments);
}

XJError StoreArgument(__QVVariable* variable, char letter, va_list& list) {
    switch (letter) {
        case 'b': {
            bool value = va_arg(list, int) != 0;
            return s_interface->variable_store(variable, kQVExternalTypeBoolean, &value);
        }
        case 'c': {
            char value = static_cast<char>(va_arg(list, int));
            if (XJ_WINDOWS_FORM)
                return s_interface->variable_store(variable, kQVExternalTypeNativeChar, &value);
            QVExternalChars chars = {&value, 1};
            return s_interface->variable_store(variable, kQVExternalTypeNativeChars, &chars);
        }
        case 'i': {
            int32_t value = va_arg(list, int);
            return s_interface->variable_store(variable, kQVExternalTypeInteger, &value);
        }
        case 'r': {
            double value = va_arg(list, double);
            return s_interface->variable_store(variable, kQVExternalTypeReal, &value);
        }
        case 't':
            return s_interface->variable_store(variable, kQVExternalTypeUtf8Chars,
                                               va_arg(list, const QVExternalChars*));
        case 'u': {
            const char* value = va_arg(list, const char*);
            return s_interface->variable_store(variable, kQVExternalTypeUtf8CString, &value);
        }
        case 'v':
            return s_interface->variable_store(variable, kQVExternalTypeUtf16Chars,
                                               va_arg(list, const QVExternalUniChars*));
        case 'w': {
            const uint16_t* value = va_arg(list, const uint16_t*);
            return s_interface->variable_store(variable, kQVExternalTypeUtf16CString, &value);
        }
        case 'y':
            return s_interface->variable_store(variable, kQVExternalTypeNativeChars,
                                               va_arg(list, const QVExternalChars*));
        case 'z': {
            const char* value = va_arg(list, const char*);
            return s_interface->variable_store(variable, kQVExternalTypeNativeCString, &value);
        }
#if !XJ_WINDOWS_FORM
        case 'A':
        case 'D':
        case 'M':
        case 'N':
        case 'S': {
            static const char kLetters[] = "ADMNS";
            static const uint32_t kTypes[] = {kXJTypeObjcArray, kXJTypeObjcData,
                                              kXJTypeObjcDictionary, kXJTypeObjcNumber,
                                              kXJTypeObjcString};
            const void* object = va_arg(list, const void*);
            return XJValueStore(variable, kTypes[strchr(kLetters, letter) - kLetters], &object);
        }
#endif
        default:
            // Any other letter is an empty argument and consumes nothing.
            return kXJErrorNone;
    }
}

// Any failing argument fails the whole list, so nothing half-built is sent.
XJError XJArgumentsCreateV(const char* signature, va_list& list, __QVVariable**& r_arguments,
                           uint32_t& r_count) {
    uint32_t count = signature != nullptr ? static_cast<uint32_t>(strlen(signature)) : 0;
    r_arguments = nullptr;
    r_count = 0;
    if (count == 0) return kXJErrorNone;
    auto** arguments = static_cast<__QVVariable**>(calloc(count, sizeof(__QVVariable*)));
    if (arguments == nullptr) return kXJErrorOutOfMemory;
    for (uint32_t i = 0; i < count; ++i) {
        XJError code = s_interface->variable_create(&arguments[i]);
        if (code == kXJErrorNone) code = StoreArgument(arguments[i], signature[i], list);
        if (code != kXJErrorNone) {
            XJArgumentsDestroy(arguments, count);
            return code;
        }
    }
    r_arguments = arguments;
    r_count = count;
    return kXJErrorNone;
}

void XJObjectPostV_dispatch(void* context, uint32_t flags) {
    auto* posted = static_cast<XJPostedMessage*>(context);
    if ((flags & kQVExternalDispatchCancelled) == 0) {
        uint32_t status = 0;
        (void)s_interface->object_dispatch(posted->object, 0, posted->message, posted->arguments,
                                           posted->count, &status);
    }
    (void)s_interface->object_release(posted->object);
    free(posted->message);
    XJArgumentsDestroy(posted->arguments, posted->count);
    delete posted;
}

void XJObjectPostV_perform(void* context) {
    auto* request = static_cast<XJPostRequest*>(context);
    __QVVariable** arguments = nullptr;
    uint32_t count = 0;
    XJError code = XJArgumentsCreateV(request->signature, *request->arguments, arguments, count);
    if (code != kXJErrorNone) {
        request->result = code;
        return;
    }
    auto* posted = new (std::nothrow) XJPostedMessage{nullptr, nullptr, arguments, count};
    char* message = request->message != nullptr ? strdup(request->message) : nullptr;
    if (posted == nullptr || (request->message != nullptr && message == nullptr)) {
        free(message);
        delete posted;
        XJArgumentsDestroy(arguments, count);
        request->result = kXJErrorOutOfMemory;
        return;
    }
    code = s_interface->object_retain(request->object);
    if (code != kXJErrorNone) {
        free(message);
        delete posted;
        XJArgumentsDestroy(arguments, count);
        request->result = code;
        return;
    }
    posted->object = request->object;
    posted->message = message;
    code = s_interface->dispatch_callback(
        reinterpret_cast<QVExternalCallback>(reinterpret_cast<void (*)()>(&XJObjectPostV_dispatch)),
        posted,
        kQVExternalDispatchPost | kQVExternalDispatchTakesFlags | kQVExternalDispatchMainThread);
    if (code != kXJErrorNone) {
        (void)s_interface->object_release(posted->object);
        free(message);
        XJArgumentsDestroy(arguments, count);
        delete posted;
    }
    request->result = code;
}

// The delimiter comes back through a temporary and XJValueFetch, so that text is the caller's
// own copy (the engine's answer for types 5 and 6 is its buffer, gone with the variable).
XJError XJContextQueryDelimiter(uint32_t variable, uint32_t options, void* r_value) {
    __QVVariable* temporary = nullptr;
    XJError code = s_interface->variable_create(&temporary);
    if (code != kXJErrorNone) return code;
    if (s_interface->version >= 6) {
        code = s_interface->context_query(variable, kQVExternalTypeVariable, temporary);
    } else {
        char delimiter = '\0';
        code = s_interface->context_query_legacy(variable, &delimiter);
        if (code == kXJErrorNone)
            code = s_interface->variable_store(temporary, kQVExternalTypeNativeChar, &delimiter);
    }
    if (code == kXJErrorNone) code = XJValueFetch(temporary, options, r_value);
    (void)s_interface->variable_release(temporary);
    return code;
}

XJError XJContextQueryVariable(uint32_t variable, uint32_t options, void* r_value) {
    __QVVariable* handed = nullptr;
    XJError code = s_interface->context_query_legacy(variable, &handed);
    if (code != kXJErrorNone) return code;
    code = XJValueFetch(handed, options, r_value);
    (void)s_interface->variable_release(handed);
    return code;
}

}  // namespace

extern "C" {

XJError XJContextMe(XJObjectRef* r_object) {
    return s_interface->context_query_legacy(kQVExternalContextMe, r_object);
}
XJError XJContextTarget(XJObjectRef* r_object) {
    return s_interface->context_query_legacy(kQVExternalContextTarget, r_object);
}
XJError XJContextDefaultStack(XJObjectRef* r_object) {
    return s_interface->context_query_legacy(kQVExternalContextDefaultStack, r_object);
}
XJError XJContextDefaultCard(XJObjectRef* r_object) {
    return s_interface->context_query_legacy(kQVExternalContextDefaultCard, r_object);
}
XJError XJContextCaseSensitive(bool* r_value) {
    return s_interface->context_query_legacy(kQVExternalContextCaseSensitive, r_value);
}
XJError XJContextConvertOctals(bool* r_value) {
    return s_interface->context_query_legacy(kQVExternalContextConvertOctals, r_value);
}
XJError XJContextWholeMatches(bool* r_value) {
    if (s_interface->version < 5) return kQVExternalNotProvided;
    return s_interface->context_query_legacy(kQVExternalContextWholeMatches, r_value);
}

XJError XJContextItemDelimiter(uint32_t options, void* r_value) {
    return XJContextQueryDelimiter(kQVExternalContextItemDelimiter, options, r_value);
}
XJError XJContextLineDelimiter(uint32_t options, void* r_value) {
    return XJContextQueryDelimiter(kQVExternalContextLineDelimiter, options, r_value);
}
XJError XJContextColumnDelimiter(uint32_t options, void* r_value) {
    return XJContextQueryDelimiter(kQVExternalContextColumnDelimiter, options, r_value);
}
XJError XJContextRowDelimiter(uint32_t options, void* r_value) {
    return XJContextQueryDelimiter(kQVExternalContextRowDelimiter, options, r_value);
}

XJError XJContextIt(uint32_t options, void* r_value) {
    return XJContextQueryVariable(kQVExternalContextIt, options, r_value);
}

// The variable that holds "the result", not "it" a second time.
XJError XJContextResult(uint32_t options, void* r_value) {
    return XJContextQueryVariable(kQVExternalContextResult, options, r_value);
}

XJError XJContextEvaluate(const char* expression, uint32_t options, void* r_value) {
    if (s_interface->version < 5) return kQVExternalNotProvided;
    __QVVariable* temporary = nullptr;
    XJError code = s_interface->variable_create(&temporary);
    if (code != kXJErrorNone) return code;
    code = s_interface->context_evaluate(expression, 0, 0, 0, temporary);
    if (code == kXJErrorNone) code = XJValueFetch(temporary, options, r_value);
    (void)s_interface->variable_release(temporary);
    return code;
}

XJError XJContextExecute(const char* statements) {
    if (s_interface->version < 5) return kQVExternalNotProvided;
    return s_interface->context_execute(statements, 0, 0, 0);
}

XJError XJObjectResolve(const char* chunk, XJObjectRef* r_object) {
    return s_interface->object_resolve(chunk, r_object);
}
XJError XJObjectRetain(XJObjectRef object) {
    return s_interface->object_retain(object);
}
XJError XJObjectRelease(XJObjectRef object) {
    return s_interface->object_release(object);
}
XJError XJObjectExists(XJObjectRef object, bool* r_exists) {
    return s_interface->object_exists(object, r_exists);
}

XJError XJObjectSendV(XJObjectRef object, const char* message, const char* signature,
                      va_list arguments) {
    va_list list;
    va_copy(list, arguments);
    __QVVariable** variables = nullptr;
    uint32_t count = 0;
    XJError code = XJArgumentsCreateV(signature, list, variables, count);
    va_end(list);
    if (code != kXJErrorNone) return code;
    uint32_t status = 0;
    code = s_interface->object_dispatch(object, 0, message, variables, count, &status);
    XJArgumentsDestroy(variables, count);
    if (code != kXJErrorNone) return code;
    switch (status) {
        case kQVExternalSendError:
            return kQVExternalFailed;
        case kQVExternalSendExitAll:
            return kQVExternalExitAll;
        case kQVExternalSendAborted:
            return kQVExternalAborted;
        default:
            return kXJErrorNone;
    }
}

XJError XJObjectSend(XJObjectRef object, const char* message, const char* signature, ...) {
    va_list arguments;
    va_start(arguments, signature);
    XJError code = XJObjectSendV(object, message, signature, arguments);
    va_end(arguments);
    return code;
}

XJError XJObjectPostV(XJObjectRef object, const char* message, const char* signature,
                      va_list arguments) {
    // The list is read on the engine thread while this frame waits for it.
    va_list list;
    va_copy(list, arguments);
    XJPostRequest request = {object, message, signature, &list, kXJErrorNone};
    XJError code = s_interface->dispatch_callback(XJObjectPostV_perform, &request,
                                                  kQVExternalDispatchOrdinaryQueue);
    va_end(list);
    return code != kXJErrorNone ? code : request.result;
}

XJError XJObjectPost(XJObjectRef object, const char* message, const char* signature, ...) {
    va_list arguments;
    va_start(arguments, signature);
    XJError code = XJObjectPostV(object, message, signature, arguments);
    va_end(arguments);
    return code;
}

XJError XJObjectGet(XJObjectRef object, uint32_t options, const char* name, const char* key,
                    void* r_value) {
    __QVVariable* temporary = nullptr;
    XJError code = s_interface->variable_create(&temporary);
    if (code != kXJErrorNone) return code;
    code = s_interface->object_get(object, options, name, key, temporary);
    if (code == kXJErrorNone) code = XJValueFetch(temporary, options, r_value);
    (void)s_interface->variable_release(temporary);
    return code;
}

XJError XJObjectSet(XJObjectRef object, uint32_t options, const char* name, const char* key,
                    const void* value) {
    __QVVariable* temporary = nullptr;
    XJError code = s_interface->variable_create(&temporary);
    if (code != kXJErrorNone) return code;
    code = XJValueStore(temporary, options, value);
    if (code == kXJErrorNone) code = s_interface->object_set(object, options, name, key, temporary);
    (void)s_interface->variable_release(temporary);
    return code;
}

}  // extern "C"
