// The engine's operating-system interface. Engine code reaches files, folders, paths, processes,
// the environment, time and timers only through gQVSystem, mostly by the wrappers below, which
// resolve engine paths ("/"-separated, maybe relative) into native ones first.
//
// This is not the foundation's system layer (foundation/system, QVS...): engine paths may hold
// "\", which the native form turns into "/", and relative paths resolve against the current
// folder here.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/platform/io_handle.h"
#include "foundation/data.h"
#include "foundation/string.h"

// One entry of a folder listing. Times are seconds since 1 January 1970 UTC.
struct QVSystemFolderEntry {
    QVStringRef name = nullptr;
    uint64_t data_size = 0;
    uint64_t resource_size = 0;
    uint32_t creation_time = 0;
    uint32_t modification_time = 0;
    uint32_t access_time = 0;
    uint32_t backup_time = 0;
    uint32_t user_id = 0;
    uint32_t group_id = 0;
    uint32_t permissions = 0;
    uint32_t file_type = 0;
    uint64_t file_id = 0;
    bool is_folder = false;
};

typedef bool (*QVSystemFolderEntryCallback)(void* context, const QVSystemFolderEntry& entry);

// The open modes of OpenFile and its siblings.
enum : uint32_t {
    kQVOpenModeRead = 0,
    kQVOpenModeWrite = 1,
    kQVOpenModeUpdate = 2,
    kQVOpenModeAppend = 3,
    kQVOpenModeReadWriteNew = 4,
};

// The process types of QVSystemGetProcessType.
enum : uint32_t {
    kQVProcessTypeBackground = 0,
    kQVProcessTypeForeground = 1,
};

// The services of QueryService.
enum : uint32_t {
    kQVSystemServiceResources = 0,
    kQVSystemServiceWindows = 1,
};

// The standard handles of OpenStdFile.
enum : int32_t {
    kQVStdInput = -10,
    kQVStdOutput = -11,
    kQVStdError = -12,
};

// A path as a writer sees it: a folder, a file, and a folder or a file it may not write.
struct QVFileProbe {
    bool is_folder = false;
    bool is_file = false;
    bool is_read_only = false;
};

class QVSystemInterface {
public:
    virtual void* QueryService(uint32_t id) = 0;
    [[nodiscard]] virtual bool Initialize() = 0;
    virtual void Finalize() = 0;
    virtual void Debug(QVStringRef text) = 0;
    // Seconds since 1 January 1970.
    virtual double GetCurrentTime() = 0;
    [[nodiscard]] virtual bool GetVersion(QVStringRef& r_version) = 0;
    [[nodiscard]] virtual bool GetMachine(QVStringRef& r_machine) = 0;
    [[nodiscard]] virtual bool GetAddress(QVStringRef& r_address) = 0;
    virtual uint32_t GetProcessId() = 0;
    // A non-zero interval starts the abort-check heartbeat, 0 stops it.
    virtual void SetPeriodicTimer(double seconds) = 0;
    virtual void Sleep(double seconds) = 0;
    // A null value removes the variable.
    [[nodiscard]] virtual bool SetEnv(QVStringRef name, QVStringRef value) = 0;
    [[nodiscard]] virtual bool GetEnv(QVStringRef name, QVStringRef& r_value) = 0;
    [[nodiscard]] virtual bool CreateFolder(QVStringRef path) = 0;
    [[nodiscard]] virtual bool DeleteFolder(QVStringRef path) = 0;
    [[nodiscard]] virtual bool DeleteFile(QVStringRef path) = 0;
    [[nodiscard]] virtual bool RenameFile(QVStringRef old_path, QVStringRef new_path) = 0;
    [[nodiscard]] virtual bool BackupFile(QVStringRef old_path, QVStringRef new_path) = 0;
    [[nodiscard]] virtual bool UnbackupFile(QVStringRef old_path, QVStringRef new_path) = 0;
    [[nodiscard]] virtual bool CreateAlias(QVStringRef target, QVStringRef alias) = 0;
    [[nodiscard]] virtual bool ResolveAlias(QVStringRef alias, QVStringRef& r_target) = 0;
    [[nodiscard]] virtual bool GetCurrentFolder(QVStringRef& r_path) = 0;
    [[nodiscard]] virtual bool SetCurrentFolder(QVStringRef path) = 0;
    [[nodiscard]] virtual bool GetSpecialFolder(QVStringRef name, QVStringRef& r_path) = 0;
    [[nodiscard]] virtual bool GetFreeDiskSpace(double& r_bytes) = 0;
    [[nodiscard]] virtual bool GetDevices(QVStringRef& r_devices) = 0;
    [[nodiscard]] virtual bool GetDrives(QVStringRef& r_drives) = 0;
    [[nodiscard]] virtual bool FileExists(QVStringRef path) = 0;
    [[nodiscard]] virtual bool FolderExists(QVStringRef path) = 0;
    [[nodiscard]] virtual bool FileIsReadOnly(QVStringRef path) = 0;
    [[nodiscard]] virtual bool ChangePermissions(QVStringRef path, uint16_t mode) = 0;
    // What a writer asks of a path before replacing it; one look where the system can.
    virtual void ProbeFile(QVStringRef path, QVFileProbe& r_probe) {
        r_probe.is_folder = FolderExists(path);
        r_probe.is_read_only = FileIsReadOnly(path);
        r_probe.is_file = FileExists(path);
    }
    // The previous mask.
    virtual uint16_t SetUmask(uint16_t mask) = 0;
    // The mask now; by default set to 0 and back.
    virtual uint16_t GetUmask() {
        uint16_t mask = SetUmask(0);
        SetUmask(mask);
        return mask;
    }
    virtual QVIOHandle* OpenFile(QVStringRef path, uint32_t mode) = 0;
    virtual QVIOHandle* OpenFileAllowingMap(QVStringRef path, uint32_t mode, bool may_map) = 0;
    // Opens as kQVOpenModeWrite does. A file this open creates may get the permission bits less
    // the creation mask from the system itself, and r_applied says so; by default nothing is
    // applied and the caller sets them.
    virtual QVIOHandle* OpenNewFile(QVStringRef path, uint16_t permissions, bool& r_applied) {
        (void)permissions;
        r_applied = false;
        return OpenFile(path, kQVOpenModeWrite);
    }
    virtual QVIOHandle* OpenStdFile(int32_t which) = 0;
    virtual QVIOHandle* OpenDevice(QVStringRef path, uint32_t mode) = 0;
    // The engine path of a new, empty file nobody else has; empty when none can be made.
    [[nodiscard]] virtual bool GetTemporaryFileName(QVStringRef& r_path) = 0;
    // With a null folder the current folder is listed. "." is left out, ".." passed on.
    [[nodiscard]] virtual bool ListFolderEntries(QVStringRef folder,
                                                 QVSystemFolderEntryCallback callback,
                                                 void* context) = 0;
    [[nodiscard]] virtual bool PathToNative(QVStringRef path, QVStringRef& r_native) = 0;
    [[nodiscard]] virtual bool PathFromNative(QVStringRef native, QVStringRef& r_path) = 0;
    [[nodiscard]] virtual bool ResolvePath(QVStringRef path, QVStringRef& r_path) = 0;
    [[nodiscard]] virtual bool LongFilePath(QVStringRef path, QVStringRef& r_path) = 0;
    [[nodiscard]] virtual bool ShortFilePath(QVStringRef path, QVStringRef& r_path) = 0;
    [[nodiscard]] virtual bool Shell(QVStringRef command, QVDataRef& r_output,
                                     int32_t& r_status) = 0;
    [[nodiscard]] virtual bool TextConvert(const void* source, uint32_t source_length,
                                           void* destination, uint32_t capacity,
                                           uint32_t& r_written, uint8_t source_charset,
                                           uint8_t other_charset) = 0;
    // x_capacity is in bytes; too small a destination gives the needed size and false.
    [[nodiscard]] virtual bool ConvertToUnicode(uint32_t code_page, const void* bytes,
                                                uint32_t length, void* destination,
                                                uint32_t& x_capacity, uint32_t& r_written) = 0;
    virtual void CheckProcesses() = 0;
    virtual uint32_t GetSystemError() = 0;
    [[nodiscard]] virtual bool StartProcess(QVStringRef name, QVStringRef document, uint32_t mode,
                                            bool elevated) = 0;
    virtual void CloseProcess(uint32_t index) = 0;
    virtual void Kill(int32_t process_id, int32_t signal) = 0;
    virtual void KillAll() = 0;
    [[nodiscard]] virtual bool Poll(double seconds, int32_t descriptor) = 0;
    [[nodiscard]] virtual bool IsInteractiveConsole(int32_t descriptor) = 0;
    virtual int32_t GetErrno() = 0;
    virtual void SetErrno(int32_t value) = 0;
    virtual void LaunchDocument(QVStringRef document) = 0;
    virtual void LaunchUrl(QVStringRef url) = 0;
    virtual void DoAlternateLanguage(QVStringRef script, QVStringRef language) = 0;
    [[nodiscard]] virtual bool GetAlternateLanguages(QVStringRef& r_list) = 0;
    [[nodiscard]] virtual bool GetDNSServers(QVStringRef& r_list) = 0;
    virtual void ShowMessageDialog(QVStringRef title, QVStringRef message) = 0;
    [[nodiscard]] virtual bool ResolveNativePath(QVStringRef path, QVStringRef& r_path) = 0;
    virtual ~QVSystemInterface() = default;
};

// The Windows-only services, the second interface of the Windows system object
// (QueryService(kQVSystemServiceWindows)). A null error text means success.
class QVWindowsSystemServices {
public:
    [[nodiscard]] virtual bool SendMediaControlString(QVStringRef command, QVStringRef& r_answer,
                                                      bool& r_error) = 0;
    [[nodiscard]] virtual bool QueryRegistry(QVStringRef path, QVValueRef& r_value,
                                             QVStringRef& r_type, QVStringRef& r_error) = 0;
    [[nodiscard]] virtual bool SetRegistry(QVStringRef path, QVValueRef value, uint32_t type,
                                           QVStringRef& r_error) = 0;
    [[nodiscard]] virtual bool DeleteRegistry(QVStringRef path, QVStringRef& r_error) = 0;
    [[nodiscard]] virtual bool ListRegistry(QVStringRef path, QVStringRef& r_list,
                                            QVStringRef& r_error) = 0;
    virtual void ResetTime() = 0;
    virtual ~QVWindowsSystemServices() = default;
};

extern QVSystemInterface* gQVSystem;

// Set by the periodic timer's thread, read and cleared by the abort-key test.
extern std::atomic<bool> gQVSystemAbortCheck;
// Whether whole-file reads of read-only files may be served from a mapping.
extern bool gQVMemoryMapFiles;
// Without user interface ("-u") the periodic timer never runs.
extern bool gQVNoUserInterface;
// The program's path, which the lines written without a user interface begin with.
extern const char* gQVProgramPath;
// The serial settings a serial port gets when it opens; null means the default.
extern QVStringRef gQVSerialControlString;
// The last reading made from the tick count (the socket layer's current time).
extern double gQVSystemLastTime;
// The shell the shell function runs its command with.
extern QVStringRef gQVShellCommand;
// The HTTP proxy the user's settings named when the system started (null for none), which
// engine open makes the httpProxy setting.
extern QVStringRef gQVSystemHttpProxy;
// The system's default text font, which the tool tips take whenever the engine's settings are
// reset; the fallback until the system start-up names its own.
inline constexpr const char* kQVFallbackTextFontName = "Helvetica";
inline constexpr uint16_t kQVFallbackTextFontSize = 12;
extern const char* gQVDefaultTextFontName;
extern uint16_t gQVDefaultTextFontSize;
// Whether child processes and shell commands get a hidden console.
extern "C" bool gQVHideConsoleWindows;

// "the result" as the platform layer sets it, through the engine's client; a null text clears
// it.
void QVSystemSetResultText(const char* text);

// The system object of this build, made by QVSystemCreate.
QVSystemInterface* QVSystemCreatePlatform(void);

extern "C" {

// ---- Engine-side wrappers -------------------------------------------------------------------

[[nodiscard]] bool QVSystemCreate(void);
[[nodiscard]] bool QVSystemServicesStart(void);
void QVSystemShutdown(void);
void QVSystemSetErrno(int32_t value);
int32_t QVSystemGetErrno(void);
uint32_t QVSystemGetSystemError(void);
void QVSystemSetPeriodicTimer(double seconds);
double QVSystemGetCurrentTime(void);
// A time other than 0 is what QVSystemGetCurrentTime answers (tests fix the clock with it).
extern double gQVSystemFixedTime;
void QVSystemResetTime(void);
void QVSystemSleep(double seconds);
[[nodiscard]] bool QVSystemUnsetEnvironmentVariable(QVStringRef name);
[[nodiscard]] bool QVPathFromNative(QVStringRef native, QVStringRef& r_path);
[[nodiscard]] bool QVPathToNative(QVStringRef path, QVStringRef& r_native);
// "/./" becomes "/", "/../" goes with the segment before it (a ".." before it stays, and nothing
// goes above the root: "/", "//" or a drive), doubled "/" collapse except at the start; "." and
// ".." count only with a "/" after them, so a last ".." stays.
[[nodiscard]] bool QVPathNormalize(QVStringRef path, QVStringRef& r_path);
// Splits at the last "/": the folder before it without trailing "/" ("/" for a path whose only
// "/" is its first character, empty without any), the leaf after it. With Windows rules a share
// root ("//server/share") and a drive root ("C:/" or "C:") stay whole. Either out may be null.
[[nodiscard]] bool QVPathSplit(QVStringRef path, QVStringRef* r_folder, QVStringRef* r_leaf,
                               bool windows);
// The absolute, normalised engine path.
[[nodiscard]] bool QVPathResolve(QVStringRef path, QVStringRef& r_path);
// QVPathResolve, then the native form.
[[nodiscard]] bool QVPathResolveNative(QVStringRef path, QVStringRef& r_native);
[[nodiscard]] bool QVFileRename(QVStringRef old_path, QVStringRef new_path);
[[nodiscard]] bool QVFileBackup(QVStringRef old_path, QVStringRef new_path);
[[nodiscard]] bool QVFileUnbackup(QVStringRef old_path, QVStringRef new_path);
[[nodiscard]] bool QVFileDelete(QVStringRef path);
// Replaces the file's contents whole: the bytes are written beside it and moved over it only
// once all of them are on the disk, so a failure leaves the old file as it was. False on
// failure, with no error left pending.
[[nodiscard]] bool QVFileReplaceContents(QVStringRef path, const void* bytes, uint32_t count);
[[nodiscard]] bool QVFileDeleteCString(const char* path);
[[nodiscard]] bool QVSystemGetTempFileName(QVStringRef& r_path);
// The current folder in engine form; the empty string when it cannot be read.
[[nodiscard]] bool QVFolderGetCurrent(QVStringRef& r_path);
[[nodiscard]] bool QVFolderSetCurrent(QVStringRef path);
// The names of files (or of folders, ".." first) one per line, or their detailed lines.
[[nodiscard]] bool QVFolderList(QVStringRef folder, bool files, bool detailed, uint32_t encoding,
                                QVStringRef& r_list);
[[nodiscard]] bool QVSystemGetDNSServers(QVStringRef& r_list);
[[nodiscard]] bool QVSystemGetDevices(QVStringRef& r_devices);
[[nodiscard]] bool QVSystemGetDrives(QVStringRef& r_drives);
[[nodiscard]] bool QVFileIsReadOnly(QVStringRef path);
[[nodiscard]] bool QVPathExists(QVStringRef path, bool is_file);
// Status 2 when the command could not run, 3 when the engine began quitting while it ran; else
// 0, the output text with line feeds, and the exit status in "the result" when it is not 0.
uint32_t QVSystemShell(QVStringRef command, QVStringRef& r_text);
[[nodiscard]] bool QVFileChangePermissions(QVStringRef path, uint16_t mode);
// What the stack-file writer asks before and around a save: whether the path is a folder or a
// read-only file, the old file moved to its backup path (across volumes on Windows, written
// through), and Unix permission bits applied (on Windows only the read-only attribute).
[[nodiscard]] bool QVFileIsReadOnlyOrFolder(QVStringRef path);
// The same asked with whether a file is there, in one look where the system can; a path that
// cannot be resolved is nothing.
void QVFileProbeForWriting(QVStringRef path, QVFileProbe& r_probe);
// Bytes of a character set to UTF-16 units (to_unicode) or back, through the system's code page
// of that set's language; false when the system cannot convert them.
[[nodiscard]] bool QVSystemConvertCharset(QVDataRef data, uint8_t charset, bool to_unicode,
                                          QVDataRef& r_data);
[[nodiscard]] bool QVFileRenameToBackup(QVStringRef path, QVStringRef backup_path);
[[nodiscard]] bool QVFileSetPermissions(QVStringRef path, uint16_t mode);
uint16_t QVSystemGetUmask(void);
// The line ending text files of this system use (kQVLineEnding...).
uint32_t QVSystemNativeLineEnding(void);
uint16_t QVSystemSetUmask(uint16_t mask);
[[nodiscard]] bool QVFolderCreate(QVStringRef path);
[[nodiscard]] bool QVFolderDelete(QVStringRef path);
[[nodiscard]] bool QVSystemGetAddress(QVStringRef& r_address);
[[nodiscard]] bool QVSystemGetMachine(QVStringRef& r_machine);
[[nodiscard]] bool QVSystemGetVersion(QVStringRef& r_version);
[[nodiscard]] bool QVSystemGetFreeDiskSpace(double& r_bytes);
[[nodiscard]] bool QVSystemGetArchitecture(QVStringRef& r_name);
// Without the Windows services the error text is "not supported".
[[nodiscard]] bool QVSystemQueryRegistry(QVStringRef path, QVValueRef& r_value, QVStringRef& r_type,
                                         QVStringRef& r_error);
[[nodiscard]] bool QVSystemSetRegistry(QVStringRef path, QVValueRef value, uint32_t type,
                                       QVStringRef& r_error);
[[nodiscard]] bool QVSystemListRegistry(QVStringRef path, QVStringRef& r_list,
                                        QVStringRef& r_error);
[[nodiscard]] bool QVSystemDeleteRegistry(QVStringRef path, QVStringRef& r_error);
[[nodiscard]] bool QVSystemLaunchDocument(QVStringRef document);
[[nodiscard]] bool QVSystemLaunchUrl(QVStringRef url);
// Resolves the engine path and opens it: as a device, or as a file (mapped only when asked and
// mapping is on); append mode goes to the end, a non-zero offset seeks from the start. The
// fourth argument is the device flag, where callers pass it, rather than a flag forcing a
// mapped open: nothing needs a file mapped against the mapping setting.
QVIOHandle* QVIOOpenFile(QVStringRef path, uint32_t mode, bool may_map, bool is_device,
                         uint64_t offset);
// The same file, never mapped, read and written through a QVBufferedIOHandle: for the record
// streams of stack files, whose fields are small.
QVIOHandle* QVIOOpenBufferedFile(QVStringRef path, uint32_t mode);
// The same for writing a new file (as kQVOpenModeWrite), where r_applied says whether the
// system gave a file it created the permission bits less the creation mask.
QVIOHandle* QVIOCreateBufferedFile(QVStringRef path, uint16_t permissions, bool& r_applied);
// The detailed line or name of each entry of the kind asked for (the listing callback).
[[nodiscard]] bool QVFolderListLineBuilder(void* context, const QVSystemFolderEntry& entry);
// Waits up to that long for socket activity.
[[nodiscard]] bool QVSystemWaitForSockets(double seconds);
// A media-control command string through the Windows services; "not supported" without them.
[[nodiscard]] bool QVSystemSendMediaCommand(QVStringRef command, QVStringRef& r_result,
                                            bool& r_error);
// The resource service (file resources, types and creators, process type, application events)
// that no system form here offers: its operations put "not supported" into the result, and
// copying a file's resources does nothing.
[[nodiscard]] bool QVSystemHasResourceService(void);
void QVSystemResourceCopy(QVStringRef source, QVStringRef destination, QVStringRef type,
                          QVStringRef name);
void QVSystemResourceDelete(QVStringRef path, QVStringRef type, QVStringRef name);
[[nodiscard]] bool QVSystemResourceGet(QVStringRef path, QVStringRef type, QVStringRef name,
                                       QVStringRef& r_value);
[[nodiscard]] bool QVSystemResourceList(QVStringRef path, QVStringRef type, bool names,
                                        QVStringRef& r_list);
void QVSystemResourceSet(QVStringRef path, QVStringRef type, QVStringRef name, QVStringRef flags,
                         QVDataRef data);
void QVSystemCopyFileResources(QVStringRef old_path, QVStringRef new_path);
// The process type through the resource service: without it the type is foreground with "not
// supported" in the result, and a set is refused (false).
[[nodiscard]] bool QVSystemGetProcessType(uint32_t& r_type);
[[nodiscard]] bool QVSystemSetProcessType(uint32_t type);
// Whether a proxy-enable value of the system's settings turns the proxy on: the number 1, as
// text or as the four little-endian bytes of a registry number.
[[nodiscard]] bool QVSystemProxyIsEnabled(QVValueRef value);
// An alias (a shell link, a symbolic link) of the target, and the engine path an alias leads
// to; both paths are engine paths, resolved first. False when the system makes or finds none.
[[nodiscard]] bool QVSystemCreateAlias(QVStringRef target, QVStringRef alias);
[[nodiscard]] bool QVSystemResolveAlias(QVStringRef path, QVStringRef& r_target);
// Runs the script in an installed scripting language, the result set from its "result" (or
// "alternate language not found"); the languages installed, one a line (none: empty).
void QVSystemDoAlternateLanguage(QVStringRef script, QVStringRef language);
[[nodiscard]] bool QVSystemListAlternateLanguages(QVStringRef& r_list);
// The special folder of the name as an engine path; empty for a name the system knows nothing
// of, false when the lookup fails.
[[nodiscard]] bool QVSystemResolveAndQuery(QVStringRef name, QVStringRef& r_path);
// Whether the descriptor is a terminal.
[[nodiscard]] bool QVSystemIsTerminal(int32_t descriptor);

}  // extern "C"
