// What a fake web-engine library saw of the binding that started it: the tests build it from
// tests/support/fake_web_engine.cpp beside their programs and read its report through
// "zq_fake_engine_report". Texts are UTF-8, cut to their arrays.
#pragma once

#include <cstdint>

extern "C" {

struct ZQFakeEngineReport {
    int32_t execute_calls;
    int32_t initialize_calls;
    int32_t shutdown_calls;
    // Whether every call had no instance handle and no sandbox information.
    int32_t no_instance;
    int32_t no_sandbox_info;
    // The last settings record cef_initialize was given.
    int32_t no_sandbox;
    int32_t multi_threaded_message_loop;
    int32_t windowless_rendering_enabled;
    int32_t command_line_args_disabled;
    int32_t log_severity;
    char browser_subprocess_path[512];
    char cache_path[512];
    char resources_dir_path[512];
    char locales_dir_path[512];
    // Whether the cache folder existed while the engine started.
    int32_t cache_path_existed;
    // The switches the application object added, each followed by a space: to the browser
    // process's command line and to a child process's.
    char process_switches[256];
    char child_switches[256];
    // The application object's last reference was given back at shutdown.
    int32_t application_freed;
    // Strings the fake made and has not seen cleared.
    int32_t strings_alive;
};

typedef void (*ZQFakeEngineReportFunction)(ZQFakeEngineReport* r_report);
// What cef_execute_process answers from now on (-1 at first: the browser process).
typedef void (*ZQFakeEngineSetExecuteResultFunction)(int32_t result);
// Clears the report.
typedef void (*ZQFakeEngineResetFunction)(void);

}  // extern "C"
