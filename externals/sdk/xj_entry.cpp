// The pending error, its texts, and the handler stubs' fetch and store phases.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"
#if !XJ_WINDOWS_FORM
#include "externals/sdk/platform/objects.h"
#endif

const QVExternalInterface* s_interface = nullptr;
char* s_error = nullptr;

namespace {

void error__vformat(const char* format, va_list arguments) {
    va_list measure;
    va_copy(measure, arguments);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    free(s_error);
    s_error = nullptr;
    if (length < 0) return;
    s_error = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (s_error == nullptr) return;
    vsnprintf(s_error, static_cast<size_t>(length) + 1, format, arguments);
}

void ClearError() {
    free(s_error);
    s_error = nullptr;
}

void StoreText(__QVVariable* variable, const char* text) {
    // Nothing more can be reported when even the error text does not store.
    (void)s_interface->variable_store(variable, kQVExternalTypeNativeCString, &text);
}

bool AsciiEqualCaseless(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

void RunBody(void* context) {
    auto* pair = static_cast<std::pair<XJStubBody, XJStubCall*>*>(context);
    pair->first(pair->second);
}

}  // namespace

extern "C" {

void XJExceptionRaise(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    error__vformat(format, arguments);
    va_end(arguments);
}

void error__format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    error__vformat(format, arguments);
    va_end(arguments);
}

void fetch__report_error(XJError code, const char* parameter) {
    const char* text = nullptr;
    switch (code) {
        case kXJErrorOutOfMemory:
            error__format("out of memory");
            return;
        case kQVExternalNotABoolean:
            text = "parameter '%s' is not a boolean";
            break;
        case kQVExternalNotANumber:
            text = "parameter '%s' is not a number";
            break;
        case kQVExternalNotAnInteger:
            text = "parameter '%s' is not an integer";
            break;
        case kQVExternalNotAString:
            text = "parameter '%s' is not a binary string";
            break;
        case kQVExternalNotACString:
            text = "parameter '%s' is not a string";
            break;
        case kQVExternalNotAnArray:
            text = "parameter '%s' is not an array";
            break;
        case kQVExternalNumericOverflow:
            text = "parameter '%s' is too big";
            break;
        case kXJErrorNotASequence:
            text = "parameter '%s' is not a sequence";
            break;
        default:
            error__format("internal api error (%d)", static_cast<int>(code));
            return;
    }
    error__format(text, parameter);
}

void store__report_error(XJError code) {
    if (code == kXJErrorOutOfMemory)
        error__format("out of memory");
    else if (code == kXJErrorStringConversion)
        error__format("string conversion failed");
    else
        error__format("internal api error (%d)", static_cast<int>(code));
}

}  // extern "C"

bool fetch__bool(const char* name, __QVVariable* variable, bool& r_value) {
    XJError code = XJValueFetch(variable, kXJTypeBoolean, &r_value);
    if (code != kXJErrorNone) fetch__report_error(code, name);
    return code == kXJErrorNone;
}

bool fetch__int(const char* name, __QVVariable* variable, int32_t& r_value) {
    XJError code = XJValueFetch(variable, kXJTypeInteger, &r_value);
    if (code != kXJErrorNone) fetch__report_error(code, name);
    return code == kXJErrorNone;
}

bool fetch__cstring(const char* name, __QVVariable* variable, char*& r_value) {
    XJError code = XJValueFetch(variable, kXJTypeNativeCString, &r_value);
    if (code != kXJErrorNone) fetch__report_error(code, name);
    return code == kXJErrorNone;
}

bool fetch__utf8_cstring(const char* name, __QVVariable* variable, char*& r_value) {
    XJError code = XJValueFetch(variable, kXJTypeUtf8CString, &r_value);
    if (code != kXJErrorNone) fetch__report_error(code, name);
    return code == kXJErrorNone;
}

bool fetchenum(const XJEnum& enumeration, const char* name, __QVVariable* variable,
               int32_t& r_value) {
    char* word = nullptr;
    if (!fetch__cstring(name, variable, word)) return false;
    bool found = false;
    for (uint32_t i = 0; i < enumeration.count && !found; ++i) {
        if (AsciiEqualCaseless(word, enumeration.words[i].word)) {
            r_value = enumeration.words[i].value;
            found = true;
        }
    }
    free(word);
    if (!found) error__format("unknown enum element passed to parameter '%s'", name);
    return found;
}

bool store__bool(__QVVariable* variable, bool value) {
    XJError code = s_interface->variable_store(variable, kQVExternalTypeBoolean, &value);
    if (code != kXJErrorNone) store__report_error(code);
    return code == kXJErrorNone;
}

bool store__int(__QVVariable* variable, int32_t value) {
    XJError code = s_interface->variable_store(variable, kQVExternalTypeInteger, &value);
    if (code != kXJErrorNone) store__report_error(code);
    return code == kXJErrorNone;
}

bool store__cstring(__QVVariable* variable, const char* value) {
    XJError code = XJValueStore(variable, kXJTypeNativeCString, &value);
    if (code != kXJErrorNone) store__report_error(code);
    return code == kXJErrorNone;
}

bool fetch__objc(const char* name, uint32_t type, __QVVariable* variable, void*& r_object) {
    XJError code = XJValueFetch(variable, type, &r_object);
    if (code != kXJErrorNone) fetch__report_error(code, name);
    return code == kXJErrorNone;
}

bool store__objc(__QVVariable* variable, uint32_t type, const void* object) {
    XJError code = XJValueStore(variable, type, &object);
    if (code != kXJErrorNone) store__report_error(code);
    return code == kXJErrorNone;
}

bool storeenum(const XJEnum& enumeration, __QVVariable* variable, int32_t value) {
    for (uint32_t i = 0; i < enumeration.count; ++i)
        if (enumeration.words[i].value == value)
            return store__cstring(variable, enumeration.words[i].word);
    return store__int(variable, value);
}

bool XJStubOuter(__QVVariable** argv, uint32_t argc, __QVVariable* result, XJStubBody body,
                 bool system_thread) {
    XJStubCall call = {argv, argc, result, false};
    if (!XJ_WINDOWS_FORM && system_thread && s_interface->version >= 4) {
        std::pair<XJStubBody, XJStubCall*> context(body, &call);
        if (s_interface->dispatch_callback(RunBody, &context, kQVExternalDispatchSystemThreadNow) !=
            0)
            StoreText(result, "unknown error");
    } else {
        body(&call);
    }
    return call.ok;
}

namespace {

void FreeFetched(const XJHandlerDecl& decl, XJArg* args, uint32_t fetched) {
    for (uint32_t i = 0; i < fetched && i < decl.count; ++i) {
        XJParamType type = decl.params[i].type;
        if ((type == XJParamType::kCString || type == XJParamType::kUtf8CString) &&
            args[i].text != nullptr) {
            free(args[i].text);
            args[i].text = nullptr;
        }
    }
}

void DrainPool() {
#if !XJ_WINDOWS_FORM
    ZPPoolPop();
#endif
}

void StorePending(XJStubCall& call) {
    StoreText(call.result, s_error != nullptr ? s_error : "unknown error");
    ClearError();
    call.ok = false;
}

}  // namespace

bool XJStubBegin(XJStubCall& call, const XJHandlerDecl& decl, XJArg* args) {
    uint32_t required = 0;
    for (uint32_t i = 0; i < decl.count; ++i)
        if (!decl.params[i].optional) required = i + 1;
    if (call.argc < required || call.argc > decl.count) {
        StoreText(call.result, "invalid number of parameters");
        call.ok = false;
        return false;
    }
#if !XJ_WINDOWS_FORM
    // The body's objects live until its end.
    ZPPoolPush();
#endif
    for (uint32_t i = 0; i < decl.count; ++i) {
        const XJParam& param = decl.params[i];
        args[i].text = nullptr;
        if (i >= call.argc) {
            if (param.type == XJParamType::kCString || param.type == XJParamType::kUtf8CString) {
                const char* text = param.default_text != nullptr ? param.default_text : "";
                args[i].text = strdup(text);
                if (args[i].text == nullptr) {
                    error__format("out of memory");
                    FreeFetched(decl, args, i);
                    StorePending(call);
                    DrainPool();
                    return false;
                }
            } else if (param.type == XJParamType::kBool) {
                args[i].boolean = param.default_integer != 0;
            } else if (param.type == XJParamType::kVariable) {
                args[i].variable = nullptr;
            } else if (param.type == XJParamType::kObjcNumber ||
                       param.type == XJParamType::kObjcString ||
                       param.type == XJParamType::kObjcData ||
                       param.type == XJParamType::kObjcDictionary) {
                args[i].object = nullptr;
            } else {
                args[i].integer = param.default_integer;
            }
            continue;
        }
        __QVVariable* variable = call.argv[i];
        bool fetched = true;
        switch (param.type) {
            case XJParamType::kBool:
                fetched = fetch__bool(param.name, variable, args[i].boolean);
                break;
            case XJParamType::kInt:
                fetched = fetch__int(param.name, variable, args[i].integer);
                break;
            case XJParamType::kCString:
                fetched = fetch__cstring(param.name, variable, args[i].text);
                break;
            case XJParamType::kUtf8CString:
                fetched = fetch__utf8_cstring(param.name, variable, args[i].text);
                break;
            case XJParamType::kEnum:
                fetched = fetchenum(*param.enumeration, param.name, variable, args[i].integer);
                break;
            case XJParamType::kVariable:
                args[i].variable = variable;
                break;
            case XJParamType::kObjcNumber:
                fetched = fetch__objc(param.name, kXJTypeObjcNumber, variable, args[i].object);
                break;
            case XJParamType::kObjcString:
                fetched = fetch__objc(param.name, kXJTypeObjcString, variable, args[i].object);
                break;
            case XJParamType::kObjcData:
                fetched = fetch__objc(param.name, kXJTypeObjcData, variable, args[i].object);
                break;
            case XJParamType::kObjcDictionary:
                fetched = fetch__objc(param.name, kXJTypeObjcDictionary, variable, args[i].object);
                break;
        }
        if (!fetched) {
            FreeFetched(decl, args, i);
            StorePending(call);
            DrainPool();
            return false;
        }
    }
    ClearError();
    return true;
}

void XJStubEnd(XJStubCall& call, const XJHandlerDecl& decl, XJArg* args, const XJArg* value) {
    bool stored = s_error == nullptr;
    if (stored && value != nullptr) {
        switch (decl.result) {
            case XJResultType::kNone:
                break;
            case XJResultType::kBool:
                stored = store__bool(call.result, value->boolean);
                break;
            case XJResultType::kInt:
                stored = store__int(call.result, value->integer);
                break;
            case XJResultType::kCString:
                stored = store__cstring(call.result, value->text != nullptr ? value->text : "");
                break;
            case XJResultType::kEnum:
                stored = storeenum(*decl.result_enum, call.result, value->integer);
                break;
            case XJResultType::kObjcString:
                stored = store__objc(call.result, kXJTypeObjcString, value->object);
                break;
            case XJResultType::kObjcNumber:
                stored = store__objc(call.result, kXJTypeObjcNumber, value->object);
                break;
            case XJResultType::kObjcData:
                stored = store__objc(call.result, kXJTypeObjcData, value->object);
                break;
        }
    }
    if (decl.result == XJResultType::kCString && value != nullptr) free(value->text);
    if (stored)
        call.ok = true;
    else
        StorePending(call);
    FreeFetched(decl, args, decl.count);
    DrainPool();
}
