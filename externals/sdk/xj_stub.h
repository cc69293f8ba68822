// What the handler stubs of an external share: the parameter declarations, the outer stub, the
// fetch phase and the result phase of a body, and the entry points every external exports.
#pragma once

#include <cstdint>

#include "externals/sdk/xj.h"
#if !XJ_WINDOWS_FORM
#include "externals/sdk/platform/runloop.h"
#define XJ_PLATFORM_START(interface) ZPPlatformStart(interface)
#define XJ_PLATFORM_STOP() ZPPlatformStop()
#else
#define XJ_PLATFORM_START(interface) true
#define XJ_PLATFORM_STOP()
#endif

enum class XJParamType : uint8_t {
    kBool,
    kInt,
    kCString,
    // The Windows form fetches file paths as UTF-8.
    kUtf8CString,
    kEnum,
    // The variable itself, not fetched.
    kVariable,
    // The Linux form's native objects (autoreleased, living until the body ends).
    kObjcNumber,
    kObjcString,
    kObjcData,
    kObjcDictionary,
};

struct XJEnumWord {
    const char* word;
    int32_t value;
};

struct XJEnum {
    const XJEnumWord* words;
    uint32_t count;
};

struct XJParam {
    const char* name;
    XJParamType type;
    bool optional;
    // The default of an absent optional parameter: the integer (booleans and enumeration values
    // too), or the text of a string parameter.
    int32_t default_integer;
    const char* default_text;
    const XJEnum* enumeration;
};

union XJArg {
    bool boolean;
    int32_t integer;
    char* text;
    __QVVariable* variable;
    void* object;
};

enum class XJResultType : uint8_t {
    kNone,
    kBool,
    kInt,
    kCString,
    kEnum,
    kObjcString,
    kObjcNumber,
    kObjcData,
};

struct XJStubCall {
    __QVVariable** argv;
    uint32_t argc;
    __QVVariable* result;
    bool ok;
};

struct XJHandlerDecl {
    const XJParam* params;
    uint32_t count;
    XJResultType result;
    const XJEnum* result_enum;
};

typedef void (*XJStubBody)(XJStubCall* call);

// The outer stub: runs the body on the system thread (interface version 4 on) when the handler
// is declared for it, else directly; answers the record's ok.
bool XJStubOuter(__QVVariable** argv, uint32_t argc, __QVVariable* result, XJStubBody body,
                 bool system_thread);

// Steps 1 to 4 of a body: the count check, the fetch phase and clearing the pending error.
// False when the body is over (the result already holds the error text).
[[nodiscard]] bool XJStubBegin(XJStubCall& call, const XJHandlerDecl& decl, XJArg* args);
// Steps 6 to 8: stores the implementation's result (a C string result is heap memory the stub
// frees), or the pending error, and frees the fetched strings.
void XJStubEnd(XJStubCall& call, const XJHandlerDecl& decl, XJArg* args, const XJArg* value);

// The typed helpers, each naming its parameter in its error text.
[[nodiscard]] bool fetch__bool(const char* name, __QVVariable* variable, bool& r_value);
[[nodiscard]] bool fetch__int(const char* name, __QVVariable* variable, int32_t& r_value);
[[nodiscard]] bool fetch__cstring(const char* name, __QVVariable* variable, char*& r_value);
[[nodiscard]] bool fetch__utf8_cstring(const char* name, __QVVariable* variable, char*& r_value);
[[nodiscard]] bool fetchenum(const XJEnum& enumeration, const char* name, __QVVariable* variable,
                             int32_t& r_value);
[[nodiscard]] bool store__bool(__QVVariable* variable, bool value);
[[nodiscard]] bool store__int(__QVVariable* variable, int32_t value);
[[nodiscard]] bool store__cstring(__QVVariable* variable, const char* value);
// The native object helpers: the value types 17, 18, 19 and 21 (16387 in the Windows form).
[[nodiscard]] bool fetch__objc(const char* name, uint32_t type, __QVVariable* variable,
                               void*& r_object);
[[nodiscard]] bool store__objc(__QVVariable* variable, uint32_t type, const void* object);
[[nodiscard]] bool storeenum(const XJEnum& enumeration, __QVVariable* variable, int32_t value);

#if defined(_WIN32)
#define XJ_EXPORT __declspec(dllexport)
#else
#define XJ_EXPORT __attribute__((visibility("default")))
#endif

// One handler's stub: the arguments read by the declaration, the call, and the result (a
// command has none) handed back.
#define XJ_STUB_BODY(NAME, DECL, COUNT, FIELD, CALL) \
    void do_handler__##NAME(XJStubCall* call) {      \
        XJArg args[COUNT + 1];                       \
        if (!XJStubBegin(*call, DECL, args)) return; \
        XJArg value;                                 \
        value.FIELD = CALL;                          \
        XJStubEnd(*call, DECL, args, &value);        \
    }
#define XJ_STUB_COMMAND(NAME, DECL, COUNT, CALL)     \
    void do_handler__##NAME(XJStubCall* call) {      \
        XJArg args[COUNT + 1];                       \
        if (!XJStubBegin(*call, DECL, args)) return; \
        CALL;                                        \
        XJStubEnd(*call, DECL, args, nullptr);       \
    }

// The three exports: the describe record, and initialise and finalise running NAMEStartup and
// NAMEShutdown.
#define XJ_DEFINE_EXTERNAL(NAME, HANDLERS)                                                 \
    bool NAME##Startup(void);                                                              \
    void NAME##Shutdown(void);                                                             \
    static QVExternalInfo s_info;                                                          \
    extern "C" XJ_EXPORT const QVExternalInfo* QVExternalDescribe(void) {                  \
        s_info.version = 1;                                                                \
        s_info.name = #NAME;                                                               \
        s_info.handlers = HANDLERS;                                                        \
        return &s_info;                                                                    \
    }                                                                                      \
    extern "C" XJ_EXPORT bool QVExternalInitialize(const QVExternalInterface* interface) { \
        s_interface = interface;                                                           \
        if (interface == nullptr || interface->version < 3) return false;                  \
        /* The first external to start hands the simulated platform the host's table. */   \
        if (!XJ_PLATFORM_START(interface)) return false;                                   \
        if (NAME##Startup()) return true;                                                  \
        XJ_PLATFORM_STOP();                                                                \
        return false;                                                                      \
    }                                                                                      \
    extern "C" XJ_EXPORT void QVExternalFinalize(void) {                                   \
        NAME##Shutdown();                                                                  \
        XJ_PLATFORM_STOP();                                                                \
    }
