// The web engine's C interface as the Windows binding uses it: the entry points it binds from
// the engine library and the records and objects that pass through them, with only the fields
// the binding reads or fills.
//
// STAND-IN(web-engine-sdk): the engine's own declarations come with a distribution of it and
// replace this file; until one is added no engine library is shipped, so nothing built against
// these records meets a real engine, and only engine libraries built against this file (the
// tests' fakes) are bound.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// The engine's UTF-16 string: units, their count, and how the engine frees them.
struct QVCefString {
    char16_t* str;
    size_t length;
    void (*dtor)(char16_t* str);
};

// The process's start arguments; the binding hands no instance handle.
struct QVCefMainArgs {
    void* instance;
};

// The start-up settings; every field the binding does not set stays 0.
struct QVCefSettings {
    int no_sandbox;
    QVCefString browser_subprocess_path;
    int multi_threaded_message_loop;
    int windowless_rendering_enabled;
    int command_line_args_disabled;
    QVCefString cache_path;
    int log_severity;
    QVCefString resources_dir_path;
    QVCefString locales_dir_path;
};

// The severity that turns the engine's log off.
constexpr int kQVCefLogSeverityDisable = 99;

// The head of every reference-counted engine object. Whoever is handed an object (an entry
// point given one, a caller given one back from a member) receives a reference and releases it;
// an object passed to a member is only lent for the call.
struct QVCefBaseRefCounted {
    size_t size;
    void (*add_ref)(QVCefBaseRefCounted* self);
    // Non-zero when this was the last reference.
    int (*release)(QVCefBaseRefCounted* self);
};

// A process's command line, before the engine reads it.
struct QVCefCommandLine {
    QVCefBaseRefCounted base;
    void (*append_switch)(QVCefCommandLine* self, const QVCefString* name);
};

struct QVCefBrowserProcessHandler {
    QVCefBaseRefCounted base;
    void (*on_context_initialized)(QVCefBrowserProcessHandler* self);
    void (*on_before_child_process_launch)(QVCefBrowserProcessHandler* self,
                                           QVCefCommandLine* command_line);
    void (*on_render_process_thread_created)(QVCefBrowserProcessHandler* self, void* extra_info);
    void* (*get_print_handler)(QVCefBrowserProcessHandler* self);
    void (*on_schedule_message_pump_work)(QVCefBrowserProcessHandler* self, int64_t delay_ms);
};

// The application object handed to the engine at start-up.
struct QVCefAppObject {
    QVCefBaseRefCounted base;
    // Every engine process, before it processes its command line.
    void (*on_before_command_line_processing)(QVCefAppObject* self, const QVCefString* process_type,
                                              QVCefCommandLine* command_line);
    void (*on_register_custom_schemes)(QVCefAppObject* self, void* registrar);
    void* (*get_resource_bundle_handler)(QVCefAppObject* self);
    QVCefBrowserProcessHandler* (*get_browser_process_handler)(QVCefAppObject* self);
    void* (*get_render_process_handler)(QVCefAppObject* self);
};

// The entry points, by the names the engine library exports them under. Integer results are
// non-zero for success, except cef_execute_process: -1 for the browser process, which goes on
// to cef_initialize, or the exit code of a child process the call has run.
typedef int (*QVCefExecuteProcessFunction)(const QVCefMainArgs* args, QVCefAppObject* application,
                                           void* sandbox_info);
typedef int (*QVCefInitializeFunction)(const QVCefMainArgs* args, const QVCefSettings* settings,
                                       QVCefAppObject* application, void* sandbox_info);
typedef void (*QVCefShutdownFunction)(void);
typedef void (*QVCefDoMessageLoopWorkFunction)(void);
typedef int (*QVCefCreateNewTempDirectoryFunction)(const QVCefString* prefix,
                                                   QVCefString* new_temp_path);
typedef int (*QVCefDirectoryExistsFunction)(const QVCefString* path);
typedef int (*QVCefDeleteFileFunction)(const QVCefString* path, int recursive);
typedef int (*QVCefStringUtf8ToUtf16Function)(const char* source, size_t length,
                                              QVCefString* output);
typedef void (*QVCefStringUtf16ClearFunction)(QVCefString* string);

}  // extern "C"
