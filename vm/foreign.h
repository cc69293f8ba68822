// Foreign handlers: where a binding string says the code lives.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "vm/script.h"

enum : uint32_t {
    kQVScriptForeignLanguageUnknown = 0,
    kQVScriptForeignLanguageC = 1,
    kQVScriptForeignLanguageBuiltin = 2,
    kQVScriptForeignLanguageObjC = 3,
    kQVScriptForeignLanguageJava = 4,
};

enum : uint32_t {
    kQVScriptThreadAffinityNone = 0,
    kQVScriptThreadAffinityUI = 1,
};

// The one calling convention of every accepted convention name.
enum : int32_t { kQVScriptCallingConventionDefault = 1 };

enum : int32_t {
    kQVScriptJavaCallUnknown = -1,
    kQVScriptJavaCallInstance = 0,
    kQVScriptJavaCallStatic = 1,
    kQVScriptJavaCallNonVirtual = 2,
    kQVScriptJavaCallConstructor = 3,
    kQVScriptJavaCallInterface = 4,
    kQVScriptJavaCallGetField = 5,
    kQVScriptJavaCallSetField = 6,
    kQVScriptJavaCallGetStaticField = 7,
    kQVScriptJavaCallSetStaticField = 8,
};

// A parsed binding string. The texts are owned (unused ones stay null) and freed with
// QVScriptReleaseForeignBinding.
struct QVScriptForeignBinding {
    uint32_t language;
    uint32_t thread_affinity;
    // C: the calling convention; Objective-C: 1 for a class method; Java: the call kind.
    int32_t convention;
    // C: library, function. Objective-C: library, class, selector. Java: class, method,
    // argument signature with its parentheses, return signature.
    QVStringRef texts[4];
};

extern "C" {

[[nodiscard]] bool QVScriptParseForeignBinding(QVStringRef binding,
                                               QVScriptForeignBinding& r_binding);
void QVScriptReleaseForeignBinding(QVScriptForeignBinding& x_binding);

// Binds the definition of the instance's module. With r_bound it is a trial: a binding that is
// impossible here answers true with r_bound false and leaves the definition unbound.
[[nodiscard]] bool QVScriptBindForeignHandler(QVScriptInstance* instance,
                                              QVScriptDefinition* definition, bool* r_bound);
[[nodiscard]] bool QVScriptTryToBindForeignHandlerOfInstance(QVScriptInstance* instance,
                                                             QVScriptDefinition* definition,
                                                             bool& r_bound);
[[nodiscard]] bool QVScriptBindForeignHandlerOfInstance(QVScriptInstance* instance,
                                                        QVScriptDefinition* definition);
// The library a binding names (not retained): the engine for the empty name, else the
// module's cache, filled on first use.
[[nodiscard]] bool QVScriptFindForeignLibrary(QVScriptModule* module, QVStringRef name,
                                              QVSLibraryRef& r_library);

// Drops what binding the definition made, so that it binds again.
void QVScriptForgetForeignBinding(QVScriptDefinition* definition);

// Calls the foreign handler with the values (borrowed; those of out parameters are ignored).
// Each out and inout parameter's new value goes, with its reference, into r_outs (count
// entries, null on entry); the result, with its reference, into r_result.
[[nodiscard]] bool QVScriptInvokeForeignHandler(QVScriptInstance* instance,
                                                QVScriptDefinition* definition,
                                                QVValueRef* arguments, uint32_t count,
                                                QVValueRef* r_outs, QVValueRef& r_result);
// The same call, except that a result of the foreign type import_type (when not null) comes as
// the plain value such a foreign value imports, with r_imported set: what a register that
// imports that type would hold, without making the foreign value first.
[[nodiscard]] bool QVScriptInvokeForeignHandlerImporting(QVScriptInstance* instance,
                                                         QVScriptDefinition* definition,
                                                         QVValueRef* arguments, uint32_t count,
                                                         QVValueRef* r_outs,
                                                         QVTypeInfoRef import_type,
                                                         QVValueRef& r_result, bool& r_imported);
// The same call through a bound built-in routine's value-level entry, r_outs (count entries)
// null on entry. It answers false in r_taken, having done nothing, when the handler has no such
// entry or the entry declines the arguments: the call then goes the usual way. The arguments
// are values the caller's registers hold, so the entry may give an inout number that nothing
// else holds its new value in place; a real result that imports may likewise be written into
// reuse (the value the result's register holds, or null).
[[nodiscard]] bool QVScriptInvokeDirectRoutine(QVScriptDefinition* definition,
                                               QVValueRef* arguments, uint32_t count,
                                               QVValueRef* r_outs, QVTypeInfoRef import_type,
                                               QVValueRef& r_result, bool& r_imported,
                                               bool& r_taken, QVValueRef reuse);

}  // extern "C"
