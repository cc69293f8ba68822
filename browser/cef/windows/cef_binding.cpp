/*
 * Loads the engine library, binds its entry points, and prepares the two things the engine is
 * started with: the settings record and a reference-counted application object. Libraries are
 * looked up by name and then beside a base folder, and a found library's own path gives the folder
 * from which the settings' paths are built. Binding comes first, because the string conversions in
 * the settings and in the application object go through the bound entry points. Strings the engine
 * allocates are freed by the engine's own clear function.
 */
#include "browser/cef/windows/cef_binding.h"

#include <cstring>
#include <new>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

namespace {

#if defined(_WIN32)
constexpr const char* kLibraryExtension = "dll";
#else
constexpr const char* kLibraryExtension = "so";
#endif

// The length is passed along, so the text needs no terminating zero. On success the caller owns
// r_string and releases it.
bool MakeString(const std::string& text, QVStringRef& r_string) {
    return QVStringCreateWithBytes(reinterpret_cast<const uint8_t*>(text.data()),
                                   uint32_t(text.size()), kQVStringEncodingUTF8, false, r_string);
}

bool StringToUtf8(QVStringRef string, std::string& r_text) {
    QVDataRef bytes = nullptr;
    if (!QVStringEncode(string, kQVStringEncodingUTF8, false, bytes)) return false;
    // The bytes are copied out before their owner is released; r_text stays as it was when
    // encoding fails.
    r_text.assign(reinterpret_cast<const char*>(QVDataGetBytePtr(bytes)), QVDataGetLength(bytes));
    QVValueRelease(bytes);
    return true;
}

// The folder of the file holding this code (the program, which links the browser library).
bool ProgramFolder(std::string& r_folder) {
    QVSLibraryRef self = nullptr;
    // The function's own address identifies the file that contains it, whatever the working
    // directory is.
    if (!QVSLibraryCreateWithAddress(reinterpret_cast<const void*>(&ProgramFolder), self))
        return false;
    QVStringRef path = nullptr;
    std::string text;
    bool made = QVSLibraryCopyPath(self, path) && StringToUtf8(path, text);
    QVValueRelease(path);
    QVValueRelease(self);
    // A path "/opt/app/prog" gives "/opt/app". When the path could not be read, text is empty and
    // no slash is found either.
    size_t slash = text.rfind('/');
    if (!made || slash == std::string::npos) return false;
    r_folder = text.substr(0, slash);
    return true;
}

// Turns a name into a path and loads it. A leading "./" means the base folder, or the program's
// folder when that is empty: "./Externals/CEF/libcef" with base "/opt/app" becomes
// "/opt/app/Externals/CEF/libcef.so" where the extension is "so". Other names go to the loader
// with no folder added. The caller releases the result.
QVSLibraryRef LoadPath(const std::string& base_folder, const std::string& name) {
    std::string path = name;
    if (path.compare(0, 2, "./") == 0) {
        std::string folder = base_folder;
        if (folder.empty() && !ProgramFolder(folder)) return nullptr;
        path = folder + "/" + path.substr(2);
    }
    // Only the part after the last separator is searched for a dot, so a folder such as "app.d"
    // does not pass for a file with an extension.
    size_t leaf = path.find_last_of("/\\");
    leaf = leaf == std::string::npos ? 0 : leaf + 1;
    if (path.find('.', leaf) == std::string::npos) path += std::string(".") + kLibraryExtension;
    QVStringRef text = nullptr;
    QVSLibraryRef library = nullptr;
    if (!MakeString(path, text) || !QVSLibraryCreateWithPath(text, library)) library = nullptr;
    QVValueRelease(text);
    return library;
}

template <typename F>
bool BindEntry(QVSLibraryRef library, const char* name, F& r_entry) {
    QVStringRef symbol = nullptr;
    if (!MakeString(name, symbol)) return false;
    void* address = QVSLibraryLookupSymbol(library, symbol);
    QVValueRelease(symbol);
    // Written even when the symbol is missing, so the return value decides whether r_entry can be
    // called.
    r_entry = reinterpret_cast<F>(address);
    return address != nullptr;
}

using DPIAwareFunction =
#if defined(_WIN32)
    int(__stdcall*)(void);
#else
    int (*)(void);
#endif

}  // namespace

QVSLibraryRef QVCefLibraryLoadByName(const std::string& base_folder, const char* name) {
    if (name == nullptr) return nullptr;
    // A library that does not load is no error of the caller's.
    bool pending = QVErrorIsPending();
    // The name is tried as it stands first, and only then relative to the base folder, so a
    // library found by its plain name wins over one in that folder.
    QVSLibraryRef library = LoadPath(base_folder, name);
    if (library == nullptr) library = LoadPath(base_folder, std::string("./") + name);
    // An error that was pending on entry belongs to the caller and is left in place; only one
    // raised by the failed loads is dropped.
    if (library == nullptr && !pending) QVErrorReset();
    return library;
}

bool QVCefLibraryGetPath(QVSLibraryRef library, std::string& r_path) {
    QVStringRef path = nullptr;
    // The native form of the path is taken because QVCefEngineFolderFromPath cuts at a backslash,
    // while ProgramFolder takes the other form and cuts at a slash.
    bool made =
        library != nullptr && QVSLibraryCopyNativePath(library, path) && StringToUtf8(path, r_path);
    QVValueRelease(path);
    if (!made) QVErrorReset();
    return made;
}

QVCefBinding::~QVCefBinding() {
    Unbind();
}

// All or nothing: the entry points are gathered in a local record, and the members change only
// once each of them is found. Any earlier binding is dropped first, so a failed call leaves the
// object unbound rather than on the old library.
bool QVCefBinding::Bind() {
    Unbind();
    QVSLibraryRef library = QVCefLibraryLoadByName(m_base_folder, kQVCefLibraryName);
    if (library == nullptr) return false;
    QVCefEntryPoints entries;
    bool all = BindEntry(library, "cef_execute_process", entries.cef_execute_process) &&
               BindEntry(library, "cef_initialize", entries.cef_initialize) &&
               BindEntry(library, "cef_shutdown", entries.cef_shutdown) &&
               BindEntry(library, "cef_do_message_loop_work", entries.cef_do_message_loop_work) &&
               BindEntry(library, "cef_create_new_temp_directory",
                         entries.cef_create_new_temp_directory) &&
               BindEntry(library, "cef_directory_exists", entries.cef_directory_exists) &&
               BindEntry(library, "cef_delete_file", entries.cef_delete_file) &&
               BindEntry(library, "cef_string_utf8_to_utf16", entries.cef_string_utf8_to_utf16) &&
               BindEntry(library, "cef_string_utf16_clear", entries.cef_string_utf16_clear);
    if (!all) {
        QVValueRelease(library);
        QVErrorReset();
        return false;
    }
    m_library = library;
    m_entries = entries;
    return true;
}

void QVCefBinding::Unbind() {
    // The function pointers lead into the library, so they are cleared before the reference that
    // keeps it loaded is given up.
    m_entries = QVCefEntryPoints();
    QVValueRelease(m_library);
    m_library = nullptr;
}

// "C:\app\cef\libcef.dll" gives "C:\app\cef", without the trailing backslash, which QVCefPathJoin
// puts back. With no backslash in the path the result is false and r_folder is untouched.
bool QVCefEngineFolderFromPath(const std::string& path, std::string& r_folder) {
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) return false;
    r_folder = path.substr(0, cut);
    return true;
}

// The library is loaded only to ask where it lies and is released again before returning. The main
// engine library is the fallback when the first one does not load.
bool QVCefFindEngineFolder(const std::string& base_folder, std::string& r_folder) {
    QVSLibraryRef library = QVCefLibraryLoadByName(base_folder, kQVCefFolderLibraryName);
    if (library == nullptr) library = QVCefLibraryLoadByName(base_folder, kQVCefLibraryName);
    std::string path;
    bool found = library != nullptr && QVCefLibraryGetPath(library, path);
    QVValueRelease(library);
    return found && QVCefEngineFolderFromPath(path, r_folder);
}

// Joins with exactly one added backslash where one is needed: "C:\cef" and "locales" give
// "C:\cef\locales", a folder already ending in a backslash gets no second one, an empty name
// leaves the folder as it is, and a null folder yields the name alone. The engine allocates the
// result, so r_string has to be cleared through cef_string_utf16_clear.
bool QVCefPathJoin(const QVCefEntryPoints& entries, const char* folder, const char* name,
                   QVCefString& r_string) {
    if (name == nullptr || entries.cef_string_utf8_to_utf16 == nullptr) return false;
    std::string joined;
    size_t length = folder != nullptr ? std::strlen(folder) : 0;
    if (folder == nullptr)
        joined = name;
    else if ((length > 0 && folder[length - 1] == '\\') || *name == '\0')
        joined = std::string(folder) + name;
    else
        joined = std::string(folder) + "\\" + name;
    return entries.cef_string_utf8_to_utf16(joined.c_str(), joined.size(), &r_string) != 0;
}

bool QVCefFillSettings(const QVCefEntryPoints& entries, const std::string& folder,
                       const std::string& cache_path, QVCefSettings& r_settings) {
    // The record is overwritten without freeing anything, so it must not hold engine strings on
    // entry. After success the caller frees them with QVCefClearSettings.
    r_settings = QVCefSettings();
    r_settings.no_sandbox = 1;
    r_settings.multi_threaded_message_loop = 1;
    r_settings.windowless_rendering_enabled = 1;
    // The engine takes no settings from the program's own command line; switches reach it through
    // the application object's on_before_command_line_processing.
    r_settings.command_line_args_disabled = 1;
    r_settings.log_severity = kQVCefLogSeverityDisable;
    // In this order, each only after the ones before it.
    bool made = QVCefPathJoin(entries, folder.c_str(), kQVCefSubprocessName,
                              r_settings.browser_subprocess_path) &&
                QVCefPathJoin(entries, folder.c_str(), "locales", r_settings.locales_dir_path) &&
                QVCefPathJoin(entries, folder.c_str(), "", r_settings.resources_dir_path) &&
                !cache_path.empty() &&
                entries.cef_string_utf8_to_utf16(cache_path.c_str(), cache_path.size(),
                                                 &r_settings.cache_path) != 0;
    // A failure part way, an empty cache path included, frees the strings already made and leaves
    // the record zeroed.
    if (!made) QVCefClearSettings(entries, r_settings);
    return made;
}

void QVCefClearSettings(const QVCefEntryPoints& entries, QVCefSettings& x_settings) {
    for (QVCefString* path : {&x_settings.browser_subprocess_path, &x_settings.cache_path,
                              &x_settings.resources_dir_path, &x_settings.locales_dir_path}) {
        if (path->str != nullptr && entries.cef_string_utf16_clear != nullptr)
            entries.cef_string_utf16_clear(path);
    }
    // Zeroing removes the freed pointers, so clearing the same record again does nothing.
    x_settings = QVCefSettings();
}

bool QVCefIsProcessDPIAware() {
    // The lookup runs once, on the first call, and its result is kept; the function itself is
    // asked each time. Where it is not found the answer is false.
    static const DPIAwareFunction is_aware = reinterpret_cast<DPIAwareFunction>(
        QVSLoadedLibraryLookup("user32.dll", "IsProcessDPIAware"));
    return is_aware != nullptr && is_aware() != 0;
}

// ---- The application object ------------------------------------------------------------------

QVCefApp::QVCefApp(const QVCefEntryPoints& entries, std::vector<std::string> switches)
    : m_app(), m_process_handler(), m_entries(entries), m_switches(std::move(switches)) {
    // The callbacks are plain function pointers and can capture nothing, so each part carries a
    // pointer back to its owner. The casts below depend on the engine's record being the first
    // member of its part.
    m_app.owner = this;
    m_process_handler.owner = this;
    auto add_ref = [](QVCefBaseRefCounted* base) {
        // Both interfaces start with their head, and each part with its interface.
        reinterpret_cast<AppPart*>(base)->owner->AddRef();
    };
    auto release = [](QVCefBaseRefCounted* base) {
        // Both interfaces share the owner's one count, so a reference held on either keeps the
        // whole object alive. The engine expects non-zero for the last release.
        return reinterpret_cast<AppPart*>(base)->owner->Release() ? 1 : 0;
    };
    QVCefAppObject& object = m_app.object;
    object.base.size = sizeof(QVCefAppObject);
    object.base.add_ref = add_ref;
    object.base.release = release;
    object.on_before_command_line_processing = [](QVCefAppObject* self, const QVCefString*,
                                                  QVCefCommandLine* command_line) {
        const QVCefApp* app = reinterpret_cast<AppPart*>(self)->owner;
        for (const std::string& name : app->m_switches)
            app->Append(command_line, name.c_str());
    };
    object.on_register_custom_schemes = [](QVCefAppObject*, void*) {};
    object.get_resource_bundle_handler = [](QVCefAppObject*) -> void* { return nullptr; };
    object.get_browser_process_handler = [](QVCefAppObject* self) {
        QVCefApp* app = reinterpret_cast<AppPart*>(self)->owner;
        // The engine receives a reference with the returned handler and releases it through the
        // handler's own release, which lowers the same count.
        app->AddRef();
        return &app->m_process_handler.handler;
    };
    object.get_render_process_handler = [](QVCefAppObject*) -> void* { return nullptr; };

    QVCefBrowserProcessHandler& handler = m_process_handler.handler;
    handler.base.size = sizeof(QVCefBrowserProcessHandler);
    handler.base.add_ref = [](QVCefBaseRefCounted* base) {
        reinterpret_cast<HandlerPart*>(base)->owner->AddRef();
    };
    handler.base.release = [](QVCefBaseRefCounted* base) {
        return reinterpret_cast<HandlerPart*>(base)->owner->Release() ? 1 : 0;
    };
    handler.on_context_initialized = [](QVCefBrowserProcessHandler*) {};
    handler.on_before_child_process_launch = [](QVCefBrowserProcessHandler* self,
                                                QVCefCommandLine* command_line) {
        // The awareness is checked at each launch, so a child process gets the switch only if this
        // process is DPI aware at that moment.
        if (QVCefIsProcessDPIAware())
            reinterpret_cast<HandlerPart*>(self)->owner->Append(command_line, "xj-enable-hi-dpi");
    };
    handler.on_render_process_thread_created = [](QVCefBrowserProcessHandler*, void*) {};
    handler.get_print_handler = [](QVCefBrowserProcessHandler*) -> void* { return nullptr; };
    handler.on_schedule_message_pump_work = [](QVCefBrowserProcessHandler*, int64_t) {};
}

QVCefApp* QVCefApp::Create(const QVCefEntryPoints& entries, std::vector<std::string> switches) {
    QVCefApp* app = new (std::nothrow) QVCefApp(entries, std::move(switches));
    // This first reference belongs to the caller, who ends it with Release. Null means the
    // allocation failed.
    if (app != nullptr) app->AddRef();
    return app;
}

QVCefAppObject* QVCefApp::Hand() {
    // An entry point given the object releases one reference, so each entry point needs its own
    // call of Hand; the caller's reference stays.
    AddRef();
    return &m_app.object;
}

void QVCefApp::AddRef() {
    // Relaxed order is enough, since a new reference is only taken by someone who already holds
    // one.
    m_count.fetch_add(1, std::memory_order_relaxed);
}

bool QVCefApp::Release() {
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. The
    // acquire and release order makes other threads' earlier writes visible before the deletion.
    // After a true result the object must not be touched.
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
    delete this;
    return true;
}

void QVCefApp::Append(QVCefCommandLine* command_line, const char* name) const {
    if (command_line == nullptr || command_line->append_switch == nullptr) return;
    QVCefString text = {};
    // A name that cannot be converted is left out without a report.
    if (m_entries.cef_string_utf8_to_utf16(name, std::strlen(name), &text) == 0) return;
    command_line->append_switch(command_line, &text);
    // The string is only lent to append_switch, so it is freed here once the call returns.
    m_entries.cef_string_utf16_clear(&text);
}
