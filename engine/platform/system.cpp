// The platform-neutral part of the operating-system interface: its globals, the clock, and the
// engine-side wrappers, which resolve engine paths and call gQVSystem.
#include "engine/platform/system.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "engine/platform/dpi.h"
#include "engine/platform/environment.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/shell.h"
#include "engine/platform/system_text.h"
#include "engine/platform/text_convert.h"
#include "foundation/auto_ref.h"
#include "foundation/convert.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/number.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"

QVSystemInterface* gQVSystem = nullptr;
std::atomic<bool> gQVSystemAbortCheck{false};
bool gQVMemoryMapFiles = true;
bool gQVNoUserInterface = false;
const char* gQVProgramPath = "";
QVStringRef gQVSerialControlString = nullptr;
double gQVSystemLastTime = 0;
QVStringRef gQVShellCommand = nullptr;
QVStringRef gQVSystemHttpProxy = nullptr;
const char* gQVDefaultTextFontName = kQVFallbackTextFontName;
uint16_t gQVDefaultTextFontSize = kQVFallbackTextFontSize;
bool gQVHideConsoleWindows = false;
void QVSystemSetResultText(const char* text) {
    gQVPlatformClients.engine->SetResult(text);
}

namespace qv_system {

bool Units(QVStringRef string, std::u16string& r_units) {
    return Guarded([&] {
        uint32_t length = string != nullptr ? QVStringGetLength(string) : 0;
        r_units.assign(length, u'\0');
        if (length != 0) QVStringGetChars(string, QVRange{0, length}, r_units.data());
        return true;
    });
}

bool FromUnits(const std::u16string& units, QVStringRef& r_string) {
    return QVStringCreateWithChars(units.data(), units.size(), r_string);
}

bool FromCString(const char* text, QVStringRef& r_string) {
    return QVStringCreateWithCString(text, r_string);
}

bool StartsWithCaseless(const std::u16string& text, const char16_t* prefix) {
    size_t i = 0;
    for (; prefix[i] != 0; ++i)
        if (i >= text.size() || Lower(text[i]) != Lower(prefix[i])) return false;
    return true;
}

double ClockRead(Clock& clock, uint32_t (*tick)(), double (*wall)()) {
    if (clock.base_tick != 0) {
        uint32_t now = tick();
        if (now >= clock.base_tick) {
            double time = (now - clock.base_tick) / 1000.0 + clock.base_time;
            gQVSystemLastTime = time;
            return time;
        }
        // The tick counter wrapped: count from here, on a new wall-clock base.
        clock.base_tick = now;
    }
    clock.base_time = wall();
    return clock.base_time;
}

void ClockReset(Clock& clock, uint32_t (*tick)(), double (*wall)()) {
    clock.base_tick = 0;
    ClockRead(clock, tick, wall);
    clock.base_tick = tick();
}

const SpecialFolder kSpecialFolders[7] = {
    {u"desktop", 0},  {u"documents", 5}, {u"start", 11}, {u"fonts", 20},
    {u"support", 26}, {u"system", 36},   {u"home", 40},
};

bool SpecialFolderId(const std::u16string& name, int32_t& r_id) {
    for (const SpecialFolder& folder : kSpecialFolders) {
        std::u16string_view entry(folder.name);
        if (entry.size() == name.size() && StartsWithCaseless(name, folder.name)) {
            r_id = folder.id;
            return true;
        }
    }
    if (name.empty() || name.size() > 9) return false;
    int32_t value = 0;
    for (char16_t unit : name) {
        if (unit < u'0' || unit > u'9') return false;
        value = value * 10 + (unit - u'0');
    }
    r_id = value;
    return true;
}

bool SplitCommandLine(const std::u16string& line, std::vector<std::u16string>& r_arguments) {
    return Guarded([&] {
        r_arguments.clear();
        size_t i = 0, length = line.size();
        for (;;) {
            while (i < length && (line[i] == u' ' || line[i] == u'\t'))
                ++i;
            if (i >= length) return true;
            std::u16string argument;
            bool quoted = false;
            while (i < length && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
                size_t slashes = 0;
                while (i < length && line[i] == u'\\') {
                    ++slashes;
                    ++i;
                }
                if (i < length && line[i] == u'"') {
                    argument.append(slashes / 2, u'\\');
                    if (slashes % 2 == 1) {
                        argument += u'"';
                    } else if (quoted && i + 1 < length && line[i + 1] == u'"') {
                        argument += u'"';
                        ++i;
                    } else {
                        quoted = !quoted;
                    }
                    ++i;
                    continue;
                }
                argument.append(slashes, u'\\');
                if (slashes == 0 && i < length) argument += line[i++];
            }
            r_arguments.push_back(argument);
        }
    });
}

}  // namespace qv_system

using qv_system::Guarded;

namespace {

bool Ready() {
    return gQVSystem != nullptr || QVSystemCreate();
}

// Both engine paths resolved and native.
bool ResolvePair(QVStringRef first, QVStringRef second, QVAutoStringRef& r_first,
                 QVAutoStringRef& r_second) {
    return QVPathResolveNative(first, r_first.Out()) && QVPathResolveNative(second, r_second.Out());
}

template <typename F>
bool OnResolved(QVStringRef path, F operation) {
    QVAutoStringRef native;
    return Ready() && QVPathResolveNative(path, native.Out()) && operation(native.Get());
}

}  // namespace

extern "C" {

bool QVSystemCreate(void) {
    if (gQVSystem == nullptr) gQVSystem = QVSystemCreatePlatform();
    return gQVSystem != nullptr || QVErrorThrowOutOfMemory();
}

bool QVSystemServicesStart(void) {
    if (!QVSystemCreate() || !gQVSystem->Initialize()) return false;
    gQVSystem->SetErrno(errno);
    QVDpiAwarenessInitialize();
    return true;
}

void QVSystemShutdown(void) {
    if (gQVSystem == nullptr) return;
    gQVSystem->KillAll();
    gQVSystem->Finalize();
}

void QVSystemSetErrno(int32_t value) {
    if (Ready()) gQVSystem->SetErrno(value);
}

int32_t QVSystemGetErrno(void) {
    return Ready() ? gQVSystem->GetErrno() : 0;
}

uint32_t QVSystemGetSystemError(void) {
    return Ready() ? gQVSystem->GetSystemError() : 0;
}

void QVSystemSetPeriodicTimer(double seconds) {
    if (Ready()) gQVSystem->SetPeriodicTimer(seconds);
}

double gQVSystemFixedTime = 0;

double QVSystemGetCurrentTime(void) {
    if (gQVSystemFixedTime != 0) return gQVSystemFixedTime;
    return Ready() ? gQVSystem->GetCurrentTime() : 0;
}

void QVSystemResetTime(void) {
    if (!Ready()) return;
    auto services =
        static_cast<QVWindowsSystemServices*>(gQVSystem->QueryService(kQVSystemServiceWindows));
    if (services != nullptr) services->ResetTime();
}

void QVSystemSleep(double seconds) {
    if (Ready()) gQVSystem->Sleep(seconds);
}

bool QVSystemUnsetEnvironmentVariable(QVStringRef name) {
    return QVSystemSetEnvironmentVariable(name, nullptr);
}

bool QVPathFromNative(QVStringRef native, QVStringRef& r_path) {
    return Ready() && gQVSystem->PathFromNative(native, r_path);
}

bool QVPathToNative(QVStringRef path, QVStringRef& r_native) {
    return Ready() && gQVSystem->PathToNative(path, r_native);
}

bool QVPathNormalize(QVStringRef path, QVStringRef& r_path) {
    std::u16string text;
    if (!qv_system::Units(path, text)) return false;
    return Guarded([&] {
        // The root stays: "//" of a network path, "/", or a drive ("C:/"), so nothing goes
        // above it; a relative path has none.
        size_t root = 0;
        if (text.size() >= 3 && text[1] == u':' && text[2] == u'/')
            root = 3;
        else if (text.size() >= 2 && text[0] == u'/' && text[1] == u'/')
            root = 2;
        else if (!text.empty() && text[0] == u'/')
            root = 1;
        std::vector<std::u16string_view> segments;
        size_t start = root;
        while (start < text.size()) {
            size_t end = text.find(u'/', start);
            std::u16string_view part(text.data() + start,
                                     (end == std::u16string::npos ? text.size() : end) - start);
            // "." and ".." count as segments only with a "/" after them.
            if (end == std::u16string::npos) {
                segments.push_back(part);
                break;
            }
            if (part == u"..") {
                if (segments.empty() || segments.back() == u"..") {
                    if (root == 0) segments.push_back(part);
                } else {
                    segments.pop_back();
                }
            } else if (!part.empty() && (part != u"." || (root == 0 && start == 0))) {
                segments.push_back(part);
            }
            start = end + 1;
        }
        std::u16string out = text.substr(0, root);
        for (size_t i = 0; i < segments.size(); ++i) {
            if (i != 0) out += u'/';
            out += segments[i];
        }
        if (!segments.empty() && !segments.back().empty() && text.back() == u'/') out += u'/';
        return qv_system::FromUnits(out, r_path);
    });
}

bool QVPathSplit(QVStringRef path, QVStringRef* r_folder, QVStringRef* r_leaf, bool windows) {
    std::u16string text;
    if (!qv_system::Units(path, text)) return false;
    return Guarded([&] {
        constexpr size_t kNone = std::u16string::npos;
        bool drive = windows && text.size() >= 2 && text[1] == u':';
        size_t last = text.rfind(u'/');
        std::u16string folder, leaf = text;
        if (last == kNone) {
            if (drive) {
                folder = text.substr(0, 2);
                leaf = text.substr(2);
            }
        } else {
            leaf = text.substr(last + 1);
            // Trailing "/" go down to the root at most.
            size_t floor = 0;
            if (windows && text.size() >= 2 && text[0] == u'/' && text[1] == u'/') {
                size_t server_end = text.find(u'/', 2);
                size_t share_end = server_end == kNone ? kNone : text.find(u'/', server_end + 1);
                if (share_end != kNone && last >= share_end) floor = share_end;
            } else if (drive) {
                floor = 3;
            }
            size_t end = last;
            while (end > floor && text[end - 1] == u'/')
                end -= 1;
            if (drive && end < 3 && last >= 2) end = 3;
            if (end == 0 && text[0] == u'/') end = 1;
            folder = text.substr(0, end);
        }
        return (r_folder == nullptr || qv_system::FromUnits(folder, *r_folder)) &&
               (r_leaf == nullptr || qv_system::FromUnits(leaf, *r_leaf));
    });
}

bool QVPathResolve(QVStringRef path, QVStringRef& r_path) {
    if (!Ready()) return false;
    QVAutoStringRef native, resolved, back;
    return gQVSystem->PathToNative(path, native.Out()) &&
           gQVSystem->ResolvePath(native, resolved.Out()) &&
           gQVSystem->PathFromNative(resolved, back.Out()) && QVPathNormalize(back, r_path);
}

bool QVPathResolveNative(QVStringRef path, QVStringRef& r_native) {
    QVAutoStringRef resolved;
    return QVPathResolve(path, resolved.Out()) && gQVSystem->PathToNative(resolved, r_native);
}

bool QVFileRename(QVStringRef old_path, QVStringRef new_path) {
    QVAutoStringRef from, to;
    return Ready() && ResolvePair(old_path, new_path, from, to) && gQVSystem->RenameFile(from, to);
}

bool QVFileBackup(QVStringRef old_path, QVStringRef new_path) {
    QVAutoStringRef from, to;
    return Ready() && ResolvePair(old_path, new_path, from, to) && gQVSystem->BackupFile(from, to);
}

bool QVFileUnbackup(QVStringRef old_path, QVStringRef new_path) {
    QVAutoStringRef from, to;
    return Ready() && ResolvePair(old_path, new_path, from, to) &&
           gQVSystem->UnbackupFile(from, to);
}

bool QVFileDelete(QVStringRef path) {
    return OnResolved(path, [](QVStringRef native) { return gQVSystem->DeleteFile(native); });
}

bool QVFileReplaceContents(QVStringRef path, const void* bytes, uint32_t count) {
    QVAutoStringRef native, system_path;
    QVAutoDataRef data;
    bool written = QVPathResolveNative(path, native.Out()) &&
                   QVSFilePathFromNative(native, system_path.Out()) &&
                   QVDataCreateWithBytes(bytes, count, data.Out()) &&
                   QVSFileSetContents(system_path, data);
    // The caller reports the failure in its own words.
    if (!written) QVErrorReset();
    return written;
}

bool QVFileDeleteCString(const char* path) {
    QVAutoStringRef string;
    return path != nullptr && QVStringCreateWithCString(path, string.Out()) && QVFileDelete(string);
}

bool QVSystemGetTempFileName(QVStringRef& r_path) {
    return Ready() && gQVSystem->GetTemporaryFileName(r_path);
}

bool QVFolderGetCurrent(QVStringRef& r_path) {
    if (!Ready()) return false;
    QVAutoStringRef native;
    if (gQVSystem->GetCurrentFolder(native.Out()) && gQVSystem->PathFromNative(native, r_path))
        return true;
    return QVStringCreateWithChars(nullptr, 0, r_path);
}

bool QVFolderSetCurrent(QVStringRef path) {
    return OnResolved(path, [](QVStringRef native) { return gQVSystem->SetCurrentFolder(native); });
}

namespace {

struct ListingState {
    QVListRef list = nullptr;
    bool files = true;
    bool detailed = false;
    uint32_t encoding = 0;
    bool ok = true;
};

}  // namespace

bool QVFolderListLineBuilder(void* context, const QVSystemFolderEntry& entry) {
    auto state = static_cast<ListingState*>(context);
    if (!state->ok || entry.is_folder == state->files) return true;
    if (QVStringGetLength(entry.name) == 2 && QVStringGetCharAtIndex(entry.name, 0) == u'.' &&
        QVStringGetCharAtIndex(entry.name, 1) == u'.')
        return true;
    if (!state->detailed) {
        state->ok = QVListAppend(state->list, entry.name);
        return state->ok;
    }
    // The NFC name URL-encoded from its UTF-8 or native bytes, so no comma splits the line.
    QVAutoStringRef normal, name;
    state->ok = QVStringNormalizedCopyNFC(entry.name, normal.Out()) &&
                QVStringUrlEncode(normal, state->encoding == kQVFileEncodingUTF8, name.Out());
    if (!state->ok) return false;
    state->ok = QVListAppendFormat(state->list, "%@,%lld,,%lld,%lld,%lld,,,,%03o,", name.Get(),
                                   (long long)entry.data_size, (long long)entry.creation_time,
                                   (long long)entry.modification_time, (long long)entry.access_time,
                                   unsigned(entry.permissions));
    return state->ok;
}

bool QVFolderList(QVStringRef folder, bool files, bool detailed, uint32_t encoding,
                  QVStringRef& r_list) {
    if (!Ready()) return false;
    QVAutoStringRef native;
    if (folder != nullptr && !QVPathResolveNative(folder, native.Out())) return false;
    ListingState state;
    state.files = files;
    state.detailed = detailed;
    state.encoding = encoding;
    if (!QVListCreateMutable('\n', state.list)) return false;
    QVAutoListRef list(state.list);
    if (!files && !QVListAppendNativeChars(state.list, "..", 2)) return false;
    if (!gQVSystem->ListFolderEntries(native, QVFolderListLineBuilder, &state) || !state.ok)
        return false;
    state.list = nullptr;
    return QVListCopyAsStringAndRelease(list.Take(), r_list);
}

bool QVSystemGetDNSServers(QVStringRef& r_list) {
    return Ready() && gQVSystem->GetDNSServers(r_list);
}

bool QVSystemGetDevices(QVStringRef& r_devices) {
    return Ready() && gQVSystem->GetDevices(r_devices);
}

bool QVSystemGetDrives(QVStringRef& r_drives) {
    return Ready() && gQVSystem->GetDrives(r_drives);
}

bool QVFileIsReadOnly(QVStringRef path) {
    return OnResolved(path, [](QVStringRef native) { return gQVSystem->FileIsReadOnly(native); });
}

bool QVPathExists(QVStringRef path, bool is_file) {
    if (QVStringIsEmpty(path)) return false;
    // Asking is no failure: a path that cannot be resolved does not exist.
    bool pending = QVErrorIsPending();
    bool exists = OnResolved(path, [is_file](QVStringRef native) {
        return is_file ? gQVSystem->FileExists(native) : gQVSystem->FolderExists(native);
    });
    if (!pending && !exists) QVErrorReset();
    return exists;
}

uint32_t QVSystemShell(QVStringRef command, QVStringRef& r_text) {
    QVAutoDataRef output;
    int32_t status = 0;
    gQVShellFailure = kQVShellNotStarted;
    if (!Ready() || !gQVSystem->Shell(command, output.Out(), status))
        return gQVShellFailure == kQVShellQuit ? kQVShellQuit : kQVShellNotStarted;
    if (status != 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", int(status));
        QVSystemSetResultText(number);
    } else {
        QVSystemSetResultText(nullptr);
    }
    QVAutoStringRef native, text;
    if (output == nullptr ||
        !QVStringCreateWithNativeChars(reinterpret_cast<const char*>(QVDataGetBytePtr(output)),
                                       QVDataGetLength(output), native.Out()) ||
        !QVStringNormalizeLineEndings(
            native, kQVLineEndingLineFeed,
            kQVLineEndingParagraphSeparatorToLineFeed | kQVLineEndingLineSeparatorToVerticalTab,
            text.Out(), nullptr)) {
        QVErrorReset();
        return QVStringCreateWithChars(nullptr, 0, r_text) ? 0 : 2;
    }
    r_text = text.Take();
    return 0;
}

bool QVFileChangePermissions(QVStringRef path, uint16_t mode) {
    return OnResolved(
        path, [mode](QVStringRef native) { return gQVSystem->ChangePermissions(native, mode); });
}

bool QVSystemConvertCharset(QVDataRef data, uint8_t charset, bool to_unicode, QVDataRef& r_data) {
    if (!Ready()) return false;
    const uint8_t* bytes = QVDataGetBytePtr(data);
    uint32_t length = QVDataGetLength(data);
    uint8_t source = to_unicode ? charset : kQVTextConvertUnicode;
    // The size first, then the conversion into a block of that size.
    uint32_t needed = 0;
    if (length != 0 && !gQVSystem->TextConvert(bytes, length, nullptr, 0, needed, source, charset))
        return false;
    uint8_t* block = nullptr;
    if (needed != 0 && !QVMemoryAllocate(needed, reinterpret_cast<void*&>(block))) return false;
    uint32_t written = 0;
    if (needed != 0 &&
        !gQVSystem->TextConvert(bytes, length, block, needed, written, source, charset)) {
        QVMemoryDeallocate(block);
        return false;
    }
    // A data value that cannot be made leaves the block with us.
    if (!QVDataCreateWithBytesAndRelease(block, written, r_data)) {
        QVMemoryDeallocate(block);
        return false;
    }
    return true;
}

bool QVFileIsReadOnlyOrFolder(QVStringRef path) {
    return QVPathExists(path, false) || QVFileIsReadOnly(path);
}

void QVFileProbeForWriting(QVStringRef path, QVFileProbe& r_probe) {
    r_probe = QVFileProbe{};
    if (QVStringIsEmpty(path)) return;
    (void)OnResolved(path, [&r_probe](QVStringRef native) {
        gQVSystem->ProbeFile(native, r_probe);
        return true;
    });
}

bool QVFileRenameToBackup(QVStringRef path, QVStringRef backup_path) {
    return QVFileBackup(path, backup_path);
}

bool QVFileSetPermissions(QVStringRef path, uint16_t mode) {
    return QVFileChangePermissions(path, mode);
}

uint16_t QVSystemGetUmask(void) {
    return Ready() ? gQVSystem->GetUmask() : 0;
}

uint32_t QVSystemNativeLineEnding(void) {
#ifdef _WIN32
    return kQVLineEndingCarriageReturnLineFeed;
#else
    return kQVLineEndingLineFeed;
#endif
}

uint16_t QVSystemSetUmask(uint16_t mask) {
    return Ready() ? gQVSystem->SetUmask(mask) : 0;
}

bool QVFolderCreate(QVStringRef path) {
    return OnResolved(path, [](QVStringRef native) { return gQVSystem->CreateFolder(native); });
}

bool QVFolderDelete(QVStringRef path) {
    return OnResolved(path, [](QVStringRef native) { return gQVSystem->DeleteFolder(native); });
}

bool QVSystemGetAddress(QVStringRef& r_address) {
    return Ready() && gQVSystem->GetAddress(r_address);
}

bool QVSystemGetMachine(QVStringRef& r_machine) {
    return Ready() && gQVSystem->GetMachine(r_machine);
}

bool QVSystemGetVersion(QVStringRef& r_version) {
    return Ready() && gQVSystem->GetVersion(r_version);
}

bool QVSystemGetFreeDiskSpace(double& r_bytes) {
    return Ready() && gQVSystem->GetFreeDiskSpace(r_bytes);
}

bool QVSystemGetArchitecture(QVStringRef& r_name) {
    return QVSInfoGetArchitecture(r_name);
}

bool QVSystemQueryRegistry(QVStringRef path, QVValueRef& r_value, QVStringRef& r_type,
                           QVStringRef& r_error) {
    if (!Ready()) return false;
    auto services =
        static_cast<QVWindowsSystemServices*>(gQVSystem->QueryService(kQVSystemServiceWindows));
    if (services != nullptr) return services->QueryRegistry(path, r_value, r_type, r_error);
    r_value = nullptr;
    r_type = nullptr;
    return QVStringCreateWithCString("not supported", r_error);
}

namespace {

QVWindowsSystemServices* WindowsServices() {
    if (!Ready()) return nullptr;
    return static_cast<QVWindowsSystemServices*>(gQVSystem->QueryService(kQVSystemServiceWindows));
}

bool NotSupported(QVStringRef& r_error) {
    return QVStringCreateWithCString("not supported", r_error);
}

}  // namespace

bool QVSystemSetRegistry(QVStringRef path, QVValueRef value, uint32_t type, QVStringRef& r_error) {
    if (QVWindowsSystemServices* services = WindowsServices())
        return services->SetRegistry(path, value, type, r_error);
    return NotSupported(r_error);
}

bool QVSystemListRegistry(QVStringRef path, QVStringRef& r_list, QVStringRef& r_error) {
    r_list = nullptr;
    if (QVWindowsSystemServices* services = WindowsServices())
        return services->ListRegistry(path, r_list, r_error);
    return NotSupported(r_error);
}

bool QVSystemDeleteRegistry(QVStringRef path, QVStringRef& r_error) {
    if (QVWindowsSystemServices* services = WindowsServices())
        return services->DeleteRegistry(path, r_error);
    return NotSupported(r_error);
}

bool QVSystemLaunchDocument(QVStringRef document) {
    if (!Ready()) return false;
    gQVSystem->LaunchDocument(document);
    return true;
}

bool QVSystemLaunchUrl(QVStringRef url) {
    if (!Ready()) return false;
    gQVSystem->LaunchUrl(url);
    return true;
}

QVIOHandle* QVIOOpenFile(QVStringRef path, uint32_t mode, bool may_map, bool is_device,
                         uint64_t offset) {
    QVAutoStringRef native;
    if (!Ready() || !QVPathResolveNative(path, native.Out())) return nullptr;
    QVIOHandle* handle =
        is_device ? gQVSystem->OpenDevice(native, mode)
                  : gQVSystem->OpenFileAllowingMap(native, mode, may_map && gQVMemoryMapFiles);
    if (handle == nullptr) return nullptr;
    bool placed = true;
    if (mode == kQVOpenModeAppend)
        placed = handle->Seek(0, -1);
    else if (offset != 0)
        placed = handle->Seek(int64_t(offset), 1);
    // A device may not seek at all; a file left at the start would be overwritten or misread.
    if (!placed && !is_device) {
        handle->Close();
        return nullptr;
    }
    return handle;
}

QVIOHandle* QVIOOpenBufferedFile(QVStringRef path, uint32_t mode) {
    QVIOHandle* file = QVIOOpenFile(path, mode, false, false, 0);
    if (file == nullptr) return nullptr;
    QVIOHandle* buffered = new (std::nothrow) QVBufferedIOHandle(file);
    if (buffered == nullptr) file->Close();
    return buffered;
}

QVIOHandle* QVIOCreateBufferedFile(QVStringRef path, uint16_t permissions, bool& r_applied) {
    r_applied = false;
    QVAutoStringRef native;
    if (!Ready() || !QVPathResolveNative(path, native.Out())) return nullptr;
    QVIOHandle* file = gQVSystem->OpenNewFile(native, permissions, r_applied);
    if (file == nullptr) return nullptr;
    // A truncating open leaves nothing before or after the start: no need to ask.
    QVIOHandle* buffered = new (std::nothrow) QVBufferedIOHandle(file, 0, 0);
    if (buffered == nullptr) file->Close();
    return buffered;
}

bool QVSystemWaitForSockets(double seconds) {
    return Ready() && gQVSystem->Poll(seconds, -1);
}

bool QVSystemSendMediaCommand(QVStringRef command, QVStringRef& r_result, bool& r_error) {
    r_error = false;
    if (QVWindowsSystemServices* services = WindowsServices())
        return services->SendMediaControlString(command, r_result, r_error);
    return NotSupported(r_result);
}

bool QVSystemHasResourceService(void) {
    return Ready() && gQVSystem->QueryService(kQVSystemServiceResources) != nullptr;
}

void QVSystemResourceCopy(QVStringRef, QVStringRef, QVStringRef, QVStringRef) {
    // No system form offers the resource service.
    QVSystemSetResultText("not supported");
}

void QVSystemResourceDelete(QVStringRef, QVStringRef, QVStringRef) {
    QVSystemSetResultText("not supported");
}

bool QVSystemResourceGet(QVStringRef, QVStringRef, QVStringRef, QVStringRef& r_value) {
    QVSystemSetResultText("not supported");
    return QVStringCreateWithChars(nullptr, 0, r_value);
}

bool QVSystemResourceList(QVStringRef, QVStringRef, bool, QVStringRef& r_list) {
    QVSystemSetResultText("not supported");
    return QVStringCreateWithChars(nullptr, 0, r_list);
}

void QVSystemResourceSet(QVStringRef, QVStringRef, QVStringRef, QVStringRef, QVDataRef) {
    QVSystemSetResultText("not supported");
}

void QVSystemCopyFileResources(QVStringRef, QVStringRef) {
    // Files here have no resources to carry over.
}

// Read as a number the way a script would read the text; a registry number arrives as data.
bool QVSystemProxyIsEnabled(QVValueRef value) {
    if (value == nullptr) return false;
    if (QVValueGetTypeCode(value) == kQVValueTypeCodeData) {
        auto data = static_cast<QVDataRef>(value);
        const uint8_t* bytes = QVDataGetBytePtr(data);
        return QVDataGetLength(data) == 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 &&
               bytes[3] == 0;
    }
    if (QVValueGetTypeCode(value) != kQVValueTypeCodeString) return false;
    QVAutoNumberRef number;
    if (!QVNumberParse(static_cast<QVStringRef>(value), number.Out())) {
        QVErrorReset();
        return false;
    }
    return QVNumberFetchAsReal(number) == 1;
}

bool QVSystemGetProcessType(uint32_t& r_type) {
    // Without the resource service a process is never moved to the background.
    r_type = kQVProcessTypeForeground;
    QVSystemSetResultText("not supported");
    return true;
}

bool QVSystemSetProcessType(uint32_t) {
    return false;
}

bool QVSystemCreateAlias(QVStringRef target, QVStringRef alias) {
    QVAutoStringRef from, to;
    return Ready() && QVPathResolveNative(target, from.Out()) &&
           QVPathResolveNative(alias, to.Out()) && gQVSystem->CreateAlias(from, to);
}

void QVSystemDoAlternateLanguage(QVStringRef script, QVStringRef language) {
    if (Ready())
        gQVSystem->DoAlternateLanguage(script, language);
    else
        QVSystemSetResultText("alternate language not found");
}

bool QVSystemListAlternateLanguages(QVStringRef& r_list) {
    return Ready() && gQVSystem->GetAlternateLanguages(r_list);
}

bool QVSystemResolveAlias(QVStringRef path, QVStringRef& r_target) {
    QVAutoStringRef native, target;
    return Ready() && QVPathResolveNative(path, native.Out()) &&
           gQVSystem->ResolveAlias(native, target.Out()) && QVPathFromNative(target, r_target);
}

bool QVSystemResolveAndQuery(QVStringRef name, QVStringRef& r_path) {
    QVAutoStringRef native;
    if (!Ready() || !gQVSystem->GetSpecialFolder(name, native.Out())) return false;
    if (QVStringGetLength(native) == 0) return QVStringCreateWithChars(nullptr, 0, r_path);
    return QVPathFromNative(native, r_path);
}

bool QVSystemIsTerminal(int32_t descriptor) {
#if defined(_WIN32)
    return _isatty(descriptor) != 0;
#else
    return isatty(descriptor) != 0;
#endif
}

}  // extern "C"
