// The machine's process-wide state: the built-in descriptors, the loaded modules, the engine's
// own library and the settings hosts make. One record, read by the machine's own files.
#pragma once

#include "vm/script.h"

// A built-in module start-up found and has not read: the kind and name its bytes lead with.
struct QVScriptBuiltinHead {
    __builtin_module_info* descriptor;
    QVNameRef name;
    uint32_t kind;
    // Its start routine ran before it was read; its finalise is owed here until it is read.
    bool started;
};

struct QVScriptMachineState {
    // Most recently registered first; filled during static initialisation.
    __builtin_module_info* builtin_head;
    // Every module read and not destroyed, most recently read first; holds no reference.
    QVScriptModule* loaded_head;
    // The descriptors start-up found, in the list's order; each is read on first use.
    QVScriptBuiltinHead* builtin_heads;
    uint32_t builtin_head_count;
    // The descriptor being read, whose own name is not yet in the loaded list.
    __builtin_module_info* builtin_reading;
    QVSLibraryRef engine_library;
    QVScriptLoadLibraryCallback load_library;
    QVScriptModule* current_module;
    QVScriptWidgetEnterCallback widget_enter;
    QVScriptWidgetLeaveCallback widget_leave;
    QVTypeInfoRef error_types[kQVScriptErrorTypeCount];
    // What "com.tessaly.foreign" makes when it starts: the three C string types (native, wide,
    // UTF-8) and the error of a string that holds U+0000.
    QVTypeInfoRef cstring_types[3];
    QVTypeInfoRef null_in_zstring_error;
    // The error types "com.tessaly.java" makes when it starts, in the order of its routines.
    QVTypeInfoRef java_errors[6];
    // "com.tessaly.math.DomainError", from the math module's start to its stop.
    QVTypeInfoRef math_domain_error;
    // The descriptors whose start waits for their read; filled during static initialisation.
    __builtin_module_info* starts_when_read[4];
    uint32_t starts_when_read_count;
    // Set once start-up has gone through; a failed start may be tried again.
    bool started;
};

QVScriptMachineState& QVScriptMachine();

// Whether a built-in module of that name is still to be read (not the one being read).
bool QVScriptIsBuiltinModulePending(QVNameRef name);
// Reads and makes usable the built-in module of that name; false, with nothing pending, when
// there is none to read or it does not read.
bool QVScriptReadPendingBuiltinModule(QVNameRef name, QVScriptModule*& r_module);
// Reads every built-in module still to be read, in the list's order.
void QVScriptReadEveryPendingBuiltinModule();
