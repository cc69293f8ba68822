// A web-engine library with the entry points the Windows binding binds, which records what it
// is given instead of starting anything. Built with ZQ_FAKE_ENGINE_INCOMPLETE it lacks
// cef_shutdown, as a library of another version might.
#include <cstring>
#include <filesystem>

#include "browser/cef/windows/cef_api.h"
#include "tests/support/fake_web_engine.h"

#if defined(_WIN32)
#define ZQ_FAKE_EXPORT __declspec(dllexport)
#else
// Keeps the entry points exported even when the library is built with hidden visibility.
#define ZQ_FAKE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// One report for the whole library. The entry points and callbacks carry no context of the test's,
// so they all write here.
ZQFakeEngineReport& Report() {
    static ZQFakeEngineReport report = {};
    return report;
}

// CEF returns -1 from cef_execute_process in the browser process, which tells the caller to go on
// and initialise.
int32_t& ExecuteResult() {
    static int32_t result = -1;
    return result;
}

// The application reference taken by cef_initialize, or null. Returned by reference so that
// callers can replace it.
QVCefAppObject*& HeldApplication() {
    static QVCefAppObject* held = nullptr;
    return held;
}

// Stored in each string as its dtor, so that memory from this library's new[] returns to its own
// delete[]. The count shows strings that were never cleared.
void FreeUnits(char16_t* units) {
    delete[] units;
    Report().strings_alive -= 1;
}

// The tests' texts are ASCII.
void CopyText(const QVCefString& string, char* r_text, size_t capacity) {
    size_t length = 0;
    // Stops one short of the capacity to leave room for the terminator: "cache" in 4 bytes becomes
    // "cac".
    for (; length < string.length && length + 1 < capacity; ++length)
        r_text[length] = char(string.str[length]);
    r_text[length] = '\0';
}

// Each name is followed by a space, so "a" and "b" give "a b ". x_text must already be terminated,
// and the limit leaves out the terminator strncat adds.
void Append(char* x_text, size_t capacity, const QVCefString& name) {
    char piece[128];
    CopyText(name, piece, sizeof piece);
    std::strncat(x_text, piece, capacity - std::strlen(x_text) - 1);
    std::strncat(x_text, " ", capacity - std::strlen(x_text) - 1);
}

void AppendToProcess(QVCefCommandLine*, const QVCefString* name) {
    Append(Report().process_switches, sizeof Report().process_switches, *name);
}

void AppendToChild(QVCefCommandLine*, const QVCefString* name) {
    Append(Report().child_switches, sizeof Report().child_switches, *name);
}

// ResetReport sets both flags to 1 and nothing here sets them back, so one call that breaks the
// rule shows however many follow.
void NoteCall(const QVCefMainArgs* args, void* sandbox_info) {
    if (args == nullptr || args->instance != nullptr) Report().no_instance = 0;
    if (sandbox_info != nullptr) Report().no_sandbox_info = 0;
}

void ResetReport() {
    // Strings made before the reset may be freed after it. With the count at 0, two such strings
    // would bring it to -2.
    int32_t alive = Report().strings_alive;
    Report() = ZQFakeEngineReport();
    Report().no_instance = 1;
    Report().no_sandbox_info = 1;
    Report().strings_alive = alive;
}

}  // namespace

extern "C" {

ZQ_FAKE_EXPORT int cef_string_utf8_to_utf16(const char* source, size_t length,
                                            QVCefString* output) {
    // Frees what the output held before, so the caller must pass a string that is zeroed or was
    // filled here.
    if (output->str != nullptr && output->dtor != nullptr) output->dtor(output->str);
    output->str = new char16_t[length + 1];
    // Widens byte by byte, which equals a UTF-8 conversion for ASCII only. The unsigned cast keeps
    // bytes above 127 from being sign-extended.
    for (size_t index = 0; index < length; ++index)
        output->str[index] = char16_t(static_cast<unsigned char>(source[index]));
    output->str[length] = 0;
    output->length = length;
    output->dtor = FreeUnits;
    Report().strings_alive += 1;
    return 1;
}

ZQ_FAKE_EXPORT void cef_string_utf16_clear(QVCefString* string) {
    if (string->str != nullptr && string->dtor != nullptr) string->dtor(string->str);
    // With the fields cleared, a second call frees nothing and counts nothing twice.
    string->str = nullptr;
    string->length = 0;
    string->dtor = nullptr;
}

ZQ_FAKE_EXPORT int cef_execute_process(const QVCefMainArgs* args, QVCefAppObject* application,
                                       void* sandbox_info) {
    Report().execute_calls += 1;
    NoteCall(args, sandbox_info);
    // The reference passed in belongs to this call, so it is given back before returning.
    if (application != nullptr) application->base.release(&application->base);
    return ExecuteResult();
}

ZQ_FAKE_EXPORT int cef_initialize(const QVCefMainArgs* args, const QVCefSettings* settings,
                                  QVCefAppObject* application, void* sandbox_info) {
    ZQFakeEngineReport& report = Report();
    report.initialize_calls += 1;
    NoteCall(args, sandbox_info);
    report.no_sandbox = settings->no_sandbox;
    report.multi_threaded_message_loop = settings->multi_threaded_message_loop;
    report.windowless_rendering_enabled = settings->windowless_rendering_enabled;
    report.command_line_args_disabled = settings->command_line_args_disabled;
    report.log_severity = settings->log_severity;
    // The texts are copied, since the caller may clear its strings once the call returns.
    CopyText(settings->browser_subprocess_path, report.browser_subprocess_path,
             sizeof report.browser_subprocess_path);
    CopyText(settings->cache_path, report.cache_path, sizeof report.cache_path);
    CopyText(settings->resources_dir_path, report.resources_dir_path,
             sizeof report.resources_dir_path);
    CopyText(settings->locales_dir_path, report.locales_dir_path, sizeof report.locales_dir_path);
    std::error_code ignored;
    // Records whether the directory was there at the time of this call. The error code overload
    // reports a failure as false instead of throwing.
    report.cache_path_existed = std::filesystem::is_directory(report.cache_path, ignored);
    // Append adds to what is there, so both lists start empty for each initialisation.
    report.process_switches[0] = '\0';
    report.child_switches[0] = '\0';
    // The settings are already recorded at this point, so a test can read them even though the
    // call fails.
    if (application == nullptr) return 0;
    // The browser process reads its command line, then launches a child.
    QVCefCommandLine process = {};
    process.append_switch = AppendToProcess;
    application->on_before_command_line_processing(application, nullptr, &process);
    QVCefBrowserProcessHandler* handler = application->get_browser_process_handler(application);
    if (handler != nullptr) {
        QVCefCommandLine child = {};
        child.append_switch = AppendToChild;
        handler->on_before_child_process_launch(handler, &child);
        // The getter handed over a reference, which is given back after use.
        handler->base.release(&handler->base);
    }
    // Kept until shutdown, as the engine keeps it.
    if (HeldApplication() != nullptr) HeldApplication()->base.release(&HeldApplication()->base);
    // Takes over the caller's reference without adding one; an application held from an earlier
    // call was released just above.
    HeldApplication() = application;
    return 1;
}

#if !defined(ZQ_FAKE_ENGINE_INCOMPLETE)
ZQ_FAKE_EXPORT void cef_shutdown(void) {
    Report().shutdown_calls += 1;
    if (QVCefAppObject* held = HeldApplication()) {
        // Cleared first, so a second shutdown counts the call but releases nothing.
        HeldApplication() = nullptr;
        // In CEF, release returns true when the last reference is gone, so this tells whether the
        // caller still holds one.
        Report().application_freed = held->base.release(&held->base);
    }
}
#endif

ZQ_FAKE_EXPORT void cef_do_message_loop_work(void) {}

// This and the two below are there to be bound; the 0 they return reports no success.
ZQ_FAKE_EXPORT int cef_create_new_temp_directory(const QVCefString*, QVCefString*) {
    return 0;
}

ZQ_FAKE_EXPORT int cef_directory_exists(const QVCefString*) {
    return 0;
}

ZQ_FAKE_EXPORT int cef_delete_file(const QVCefString*, int) {
    return 0;
}

ZQ_FAKE_EXPORT void zq_fake_engine_report(ZQFakeEngineReport* r_report) {
    *r_report = Report();
}

ZQ_FAKE_EXPORT void zq_fake_engine_set_execute_result(int32_t result) {
    ExecuteResult() = result;
}

// An application still held is not released here; that is left to cef_shutdown or the next
// cef_initialize.
ZQ_FAKE_EXPORT void zq_fake_engine_reset(void) {
    ResetReport();
    ExecuteResult() = -1;
}

}  // extern "C"
