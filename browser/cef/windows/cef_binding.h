// Starting the web engine of the Windows build: its library bound by name, all entry points or
// none, the engine folder found beside the program, the settings record filled from it, and the
// application object whose switches reach every engine process.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/cef/windows/cef_api.h"
#include "foundation/system/system.h"

// The engine library's entry points, each bound by its exported name.
struct QVCefEntryPoints {
    QVCefExecuteProcessFunction cef_execute_process = nullptr;
    QVCefInitializeFunction cef_initialize = nullptr;
    QVCefShutdownFunction cef_shutdown = nullptr;
    QVCefDoMessageLoopWorkFunction cef_do_message_loop_work = nullptr;
    QVCefCreateNewTempDirectoryFunction cef_create_new_temp_directory = nullptr;
    QVCefDirectoryExistsFunction cef_directory_exists = nullptr;
    QVCefDeleteFileFunction cef_delete_file = nullptr;
    QVCefStringUtf8ToUtf16Function cef_string_utf8_to_utf16 = nullptr;
    QVCefStringUtf16ClearFunction cef_string_utf16_clear = nullptr;
};

// Where the engine library is bound from, and where its folder is looked for first.
constexpr const char* kQVCefLibraryName = "./Externals/CEF/libcef";
constexpr const char* kQVCefFolderLibraryName = "./CEF/libcef";
constexpr const char* kQVCefSubprocessName = "vantrel-cefprocess.exe";

// A library by a UTF-8 name, tried as given and then with "./" in front; a name beginning "./"
// lies in `base_folder` (the program's folder when empty), and a leaf without an extension gets
// the system's. Null when none loads.
QVSLibraryRef QVCefLibraryLoadByName(const std::string& base_folder, const char* name);
// The native path of the loaded library's file in UTF-8; false when it has none.
[[nodiscard]] bool QVCefLibraryGetPath(QVSLibraryRef library, std::string& r_path);

// The engine library, bound all or nothing and kept loaded while it is bound.
class QVCefBinding {
public:
    explicit QVCefBinding(std::string base_folder) : m_base_folder(std::move(base_folder)) {}
    ~QVCefBinding();
    QVCefBinding(const QVCefBinding&) = delete;
    QVCefBinding& operator=(const QVCefBinding&) = delete;

    // Binds every entry point from kQVCefLibraryName; on any failure nothing stays bound.
    [[nodiscard]] bool Bind();
    void Unbind();
    bool IsBound() const { return m_library != nullptr; }
    const QVCefEntryPoints& Entries() const { return m_entries; }
    const std::string& GetBaseFolder() const { return m_base_folder; }

private:
    std::string m_base_folder;
    QVSLibraryRef m_library = nullptr;
    QVCefEntryPoints m_entries;
};

// The engine's folder: the path of "./CEF/libcef" or else of "./Externals/CEF/libcef", cut at
// its last backslash. False when neither loads or the path has no backslash.
[[nodiscard]] bool QVCefFindEngineFolder(const std::string& base_folder, std::string& r_folder);
// The path cut at its last backslash; false without one.
[[nodiscard]] bool QVCefEngineFolderFromPath(const std::string& path, std::string& r_folder);

// The name alone without a folder; folder and name when the folder ends in "\" or the name is
// empty; else folder, "\" and name. Converted to the engine's string, which the caller clears.
[[nodiscard]] bool QVCefPathJoin(const QVCefEntryPoints& entries, const char* folder,
                                 const char* name, QVCefString& r_string);

// The settings record for the engine folder and cache path; false (the record cleared) when a
// path cannot be made.
[[nodiscard]] bool QVCefFillSettings(const QVCefEntryPoints& entries, const std::string& folder,
                                     const std::string& cache_path, QVCefSettings& r_settings);
void QVCefClearSettings(const QVCefEntryPoints& entries, QVCefSettings& x_settings);

// Whether the process is DPI aware, asked of the system's "IsProcessDPIAware" (looked up once;
// missing means not aware).
bool QVCefIsProcessDPIAware();

// The application object: reference counted (the count starts at 0 and each holder raises it),
// its own browser-process handler. Every engine process's command line gets the switches; a
// child process's also "xj-enable-hi-dpi" when this process is DPI aware.
class QVCefApp {
public:
    // One reference for the caller.
    static QVCefApp* Create(const QVCefEntryPoints& entries, std::vector<std::string> switches);
    // The object as the engine takes it, with one more reference for the receiver.
    QVCefAppObject* Hand();
    void AddRef();
    // True when this was the last reference (the object is gone).
    bool Release();

    // Each engine interface with the object it belongs to, so that a call finds the object.
    struct AppPart {
        QVCefAppObject object;
        QVCefApp* owner;
    };
    struct HandlerPart {
        QVCefBrowserProcessHandler handler;
        QVCefApp* owner;
    };

private:
    QVCefApp(const QVCefEntryPoints& entries, std::vector<std::string> switches);
    void Append(QVCefCommandLine* command_line, const char* name) const;

    AppPart m_app;
    HandlerPart m_process_handler;
    QVCefEntryPoints m_entries;
    std::vector<std::string> m_switches;
    std::atomic<uint32_t> m_count{0};
};
