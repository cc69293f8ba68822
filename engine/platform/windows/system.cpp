// The Windows form of the operating-system interface: wide-character calls throughout, native
// paths in "\" form with the long-path prefixes beyond 258 characters.
// winsock2.h must come before windows.h, and the others after it.
#include <winsock2.h>

#include <windows.h>

#include <io.h>
#include <iphlpapi.h>
#include <mmsystem.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <sys/timeb.h>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

#include "engine/platform/environment.h"
#include "engine/platform/open_processes.h"
#include "engine/platform/script_environment.h"
#include "engine/platform/shell.h"
#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "engine/platform/text_convert.h"
#include "engine/platform/windows/file_handle.h"
#include "engine/platform/windows/processes.h"
#include "foundation/auto_ref.h"
#include "foundation/list.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"

using qv_system::FromUnits;
using qv_system::Guarded;
using qv_system::Units;

namespace {

// A string as a zero-terminated wide text.
bool Wide(QVStringRef string, std::wstring& r_text) {
    std::u16string units;
    if (!Units(string, units)) return false;
    return Guarded([&] {
        r_text.assign(units.begin(), units.end());
        return true;
    });
}

bool FromWide(const wchar_t* text, size_t length, QVStringRef& r_string) {
    return QVStringCreateWithChars(reinterpret_cast<const char16_t*>(text), length, r_string);
}

bool FromWide(const std::wstring& text, QVStringRef& r_string) {
    return FromWide(text.data(), text.size(), r_string);
}

bool Empty(QVStringRef& r_string) {
    return QVStringCreateWithChars(nullptr, 0, r_string);
}

bool IsSlash(wchar_t unit) {
    return unit == L'/' || unit == L'\\';
}

wchar_t Upper(wchar_t unit) {
    return unit >= L'a' && unit <= L'z' ? wchar_t(unit - 32) : unit;
}

bool BeginsCaseless(const std::wstring& text, const wchar_t* prefix) {
    for (size_t i = 0; prefix[i] != 0; ++i)
        if (i >= text.size() || Upper(text[i]) != Upper(prefix[i])) return false;
    return true;
}

// "COM3:", "LPT1:" (digits up to the colon), or exactly four characters "CON:", "PRN:", "AUX:",
// "NUL:".
bool IsDeviceName(const std::wstring& path) {
    if (path.size() <= 3 || path.back() != L':') return false;
    if (path.size() == 4 && (BeginsCaseless(path, L"CON") || BeginsCaseless(path, L"PRN") ||
                             BeginsCaseless(path, L"AUX") || BeginsCaseless(path, L"NUL")))
        return true;
    if (!BeginsCaseless(path, L"COM") && !BeginsCaseless(path, L"LPT")) return false;
    if (path.size() < 5) return false;
    for (size_t i = 3; i + 1 < path.size(); ++i)
        if (path[i] < L'0' || path[i] > L'9') return false;
    return true;
}

void SwapSlashes(std::wstring& x_path) {
    for (wchar_t& unit : x_path) {
        if (unit == L'/')
            unit = L'\\';
        else if (unit == L'\\')
            unit = L'/';
    }
}

uint32_t FileTimeToSeconds(const FILETIME& time) {
    uint64_t value = (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    if (value < 116444736000000000ull) return 0;
    return uint32_t((value - 116444736000000000ull) / 10000000);
}

uint32_t MultimediaTick() {
    uint32_t tick = timeGetTime();
    return tick == 0 ? 1 : tick;
}

double WallClock() {
    struct __timeb64 now;
    _ftime64(&now);
    return double(now.time) + now.millitm / 1000.0;
}

std::atomic<UINT> gTimerId{0};

void CALLBACK TimerTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    gQVSystemAbortCheck.store(true);
}

class QVWindowsSystem : public QVSystemInterface, public QVWindowsSystemServices {
public:
    void* QueryService(uint32_t id) override {
        return id == kQVSystemServiceWindows ? static_cast<QVWindowsSystemServices*>(this)
                                             : nullptr;
    }

    bool Initialize() override {
        input_ = OpenStdFile(kQVStdInput);
        output_ = OpenStdFile(kQVStdOutput);
        error_ = OpenStdFile(kQVStdError);
        std::setlocale(LC_CTYPE, "");
        std::setlocale(LC_COLLATE, "");
        GetCurrentTime();
        if (timeBeginPeriod(1) != TIMERR_NOERROR)
            no_multimedia_clock_ = true;
        else
            ResetTime();
        ReadProxySetting();
        QVAutoStringRef comspec;
        QVAutoStringRef comspec_name;
        if (!QVStringCreateWithCString("COMSPEC", comspec_name.Out())) return false;
        if (!GetEnv(comspec_name, comspec.Out())) {
            QVErrorReset();
            Empty(comspec.Out());
        }
        if (comspec != nullptr) {
            QVValueRelease(gQVShellCommand);
            gQVShellCommand = comspec.Take();
        }
        OSVERSIONINFOW info = {};
        info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (GetVersionExW(&info)) {
            major_ = info.dwMajorVersion;
            minor_ = info.dwMinorVersion;
        }
#pragma GCC diagnostic pop
        version_code_ = (major_ << 16) | (minor_ << 8);
        if (version_code_ >= 0x50000) {
            gQVDefaultTextFontName = "Tahoma";
            gQVDefaultTextFontSize = 11;
        }
        ole_started_ = SUCCEEDED(OleInitialize(nullptr));
        // No handler for floating-point exceptions: returning from one would run the faulting
        // instruction again for ever.
        return true;
    }

    void Finalize() override {
        SetPeriodicTimer(0);
        if (ole_started_) OleUninitialize();
        ole_started_ = false;
        for (QVIOHandle** handle : {&input_, &output_, &error_})
            QVIOClose(*handle);
        QVValueRelease(gQVShellCommand);
        gQVShellCommand = nullptr;
        QVValueRelease(gQVSystemHttpProxy);
        gQVSystemHttpProxy = nullptr;
        gQVDefaultTextFontName = kQVFallbackTextFontName;
        gQVDefaultTextFontSize = kQVFallbackTextFontSize;
    }

    void Debug(QVStringRef text) override {
        std::wstring wide;
        if (Wide(text, wide)) OutputDebugStringW(wide.c_str());
    }

    double GetCurrentTime() override {
        return qv_system::ClockRead(clock_, MultimediaTick, WallClock);
    }

    bool GetVersion(QVStringRef& r_version) override {
        return QVStringFormat(r_version, "NT %d.%d", int(major_), int(minor_));
    }

    bool GetMachine(QVStringRef& r_machine) override {
        return QVSInfoGetArchitecture(r_machine);
    }

    bool GetAddress(QVStringRef& r_address) override {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return QVStringFormat(r_address, "unknown");
        char host[65] = {};
        gethostname(host, 64);
        WSACleanup();
        wchar_t program[MAX_PATH + 1] = {};
        DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
        QVAutoStringRef path;
        if (!FromWide(program, length, path.Out())) return false;
        return QVStringFormat(r_address, "%s:%@", host, path.Get());
    }

    uint32_t GetProcessId() override {
        return QVSystemGetProcessId();
    }

    void SetPeriodicTimer(double seconds) override {
        if (gQVNoUserInterface) return;
        if (seconds == 0) {
            UINT id = gTimerId.exchange(0);
            if (id != 0) timeKillEvent(id);
            return;
        }
        if (gTimerId.load() != 0) return;
        UINT period = seconds * 1000 < 1 ? 1 : UINT(seconds * 1000);
        gTimerId.store(timeSetEvent(period, 100, TimerTick, 0, TIME_PERIODIC));
    }

    void Sleep(double seconds) override {
        if (seconds > 0) ::Sleep(DWORD(seconds * 1000));
    }

    bool SetEnv(QVStringRef name, QVStringRef value) override {
        return QVSystemSetEnvironmentVariable(name, value);
    }

    bool GetEnv(QVStringRef name, QVStringRef& r_value) override {
        return QVSystemGetEnvironmentVariable(name, r_value);
    }

    bool CreateFolder(QVStringRef path) override {
        return Call(path, [](const wchar_t* p) { return CreateDirectoryW(p, nullptr) != 0; });
    }
    bool DeleteFolder(QVStringRef path) override {
        return Call(path, [](const wchar_t* p) { return RemoveDirectoryW(p) != 0; });
    }
    bool DeleteFile(QVStringRef path) override {
        return Call(path, [](const wchar_t* p) { return DeleteFileW(p) != 0; });
    }

    bool RenameFile(QVStringRef old_path, QVStringRef new_path) override {
        std::wstring from, to;
        return Wide(old_path, from) && Wide(new_path, to) &&
               Check(MoveFileExW(from.c_str(), to.c_str(),
                                 MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) != 0);
    }
    bool BackupFile(QVStringRef old_path, QVStringRef new_path) override {
        return RenameFile(old_path, new_path);
    }
    bool UnbackupFile(QVStringRef old_path, QVStringRef new_path) override {
        QVAutoStringRef from, to;
        return PathFromNative(old_path, from.Out()) && PathFromNative(new_path, to.Out()) &&
               QVFileRename(from, to);
    }

    // Aliases are shell links; their working folder is the target's.
    bool CreateAlias(QVStringRef target, QVStringRef alias) override {
        std::wstring to, at;
        if (!Wide(target, to) || !Wide(alias, at)) return false;
        IShellLinkW* link = nullptr;
        IPersistFile* file = nullptr;
        HRESULT status = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IShellLinkW, reinterpret_cast<void**>(&link));
        if (SUCCEEDED(status)) status = link->SetPath(to.c_str());
        size_t last = to.rfind(L'\\');
        if (SUCCEEDED(status) && last != std::wstring::npos)
            status = link->SetWorkingDirectory(to.substr(0, last).c_str());
        if (SUCCEEDED(status))
            status = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (SUCCEEDED(status)) status = file->Save(at.c_str(), TRUE);
        if (file != nullptr) file->Release();
        if (link != nullptr) link->Release();
        if (FAILED(status)) errno_ = int32_t(status);
        return SUCCEEDED(status);
    }
    // The target in native form.
    bool ResolveAlias(QVStringRef alias, QVStringRef& r_target) override {
        QVAutoStringRef resolved;
        std::wstring at;
        if (!ResolvePath(alias, resolved.Out()) || !Wide(resolved, at)) return false;
        IShellLinkW* link = nullptr;
        IPersistFile* file = nullptr;
        wchar_t target[MAX_PATH] = {};
        HRESULT status = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IShellLinkW, reinterpret_cast<void**>(&link));
        if (SUCCEEDED(status))
            status = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (SUCCEEDED(status)) status = file->Load(at.c_str(), STGM_READ);
        if (SUCCEEDED(status))
            status = link->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH | SLR_UPDATE);
        if (SUCCEEDED(status)) status = link->GetPath(target, MAX_PATH, nullptr, SLGP_SHORTPATH);
        if (file != nullptr) file->Release();
        if (link != nullptr) link->Release();
        if (status != S_OK || target[0] == 0) {
            errno_ = int32_t(status != S_OK ? status : E_FAIL);
            QVSystemSetResultText("can't get");
            return false;
        }
        return FromWide(target, wcslen(target), r_target);
    }

    bool GetCurrentFolder(QVStringRef& r_path) override {
        DWORD size = GetCurrentDirectoryW(0, nullptr);
        if (size == 0) return Check(false);
        return Guarded([&] {
            std::wstring folder(size, L'\0');
            DWORD length = GetCurrentDirectoryW(size, folder.data());
            if (length == 0 || length >= size) return Check(false);
            return FromWide(folder.data(), length, r_path);
        });
    }

    bool SetCurrentFolder(QVStringRef path) override {
        return Call(path, [](const wchar_t* p) { return SetCurrentDirectoryW(p) != 0; });
    }

    bool GetSpecialFolder(QVStringRef name, QVStringRef& r_path) override {
        std::u16string text;
        if (!Units(name, text)) return false;
        QVAutoStringRef found;
        auto is = [&](const char16_t* word) {
            return std::u16string_view(word).size() == text.size() &&
                   qv_system::StartsWithCaseless(text, word);
        };
        if (is(u"temporary")) {
            wchar_t folder[MAX_PATH + 2] = {};
            DWORD length = GetTempPathW(MAX_PATH + 1, folder);
            if (length == 0 || !FromWide(folder, length, found.Out())) return Empty(r_path);
        } else if (is(u"engine") || is(u"resources")) {
            wchar_t program[MAX_PATH + 1] = {};
            DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
            QVAutoStringRef native, engine;
            if (!FromWide(program, length, native.Out()) || !PathFromNative(native, engine.Out()))
                return false;
            uint32_t end = QVStringGetLength(engine);
            while (end > 0 && QVStringGetCharAtIndex(engine, end - 1) != u'/')
                --end;
            QVAutoStringRef folder;
            if (end == 0)
                folder = std::move(engine);
            else if (!QVStringCopySubstring(engine, QVRange{0, end - 1}, folder.Out()))
                return false;
            if (!PathToNative(folder, found.Out())) return false;
        } else {
            int32_t id;
            wchar_t folder[MAX_PATH + 1] = {};
            if (!qv_system::SpecialFolderId(text, id) ||
                FAILED(SHGetFolderPathW(nullptr, id, nullptr, 0, folder)))
                return Empty(r_path);
            if (!FromWide(folder, wcslen(folder), found.Out())) return false;
        }
        if (LongFilePath(found, r_path)) return true;
        QVErrorReset();
        r_path = found.Take();
        return true;
    }

    bool GetFreeDiskSpace(double& r_bytes) override {
        DWORD sectors, bytes, free_clusters, clusters;
        if (!GetDiskFreeSpaceW(nullptr, &sectors, &bytes, &free_clusters, &clusters))
            return Check(false);
        r_bytes = double(sectors) * double(bytes) * double(free_clusters);
        return true;
    }

    bool GetDevices(QVStringRef& r_devices) override {
        return Empty(r_devices);
    }

    bool GetDrives(QVStringRef& r_drives) override {
        QVAutoListRef list;
        if (!QVListCreateMutable('\n', list.Out())) return false;
        DWORD drives = GetLogicalDrives();
        for (int i = 0; i < 26; ++i) {
            if ((drives & (1u << i)) == 0) continue;
            char name[3] = {char('A' + i), ':', 0};
            if (!QVListAppendNativeChars(list.InOut(), name, 2)) return false;
        }
        return QVListCopyAsString(list, r_drives);
    }

    bool FileExists(QVStringRef path) override {
        DWORD attributes;
        return Attributes(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    bool FolderExists(QVStringRef path) override {
        DWORD attributes;
        return Attributes(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    bool FileIsReadOnly(QVStringRef path) override {
        std::wstring wide;
        if (!Wide(path, wide)) return false;
        DWORD attributes = GetFileAttributesW(wide.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
    }

    bool ChangePermissions(QVStringRef path, uint16_t mode) override {
        std::wstring wide;
        if (!Wide(path, wide)) return false;
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return Check(false);
        if ((mode & 0222) != 0) {
            attributes &= ~DWORD(FILE_ATTRIBUTE_READONLY);
            if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
        } else {
            attributes = (attributes | FILE_ATTRIBUTE_READONLY) & ~DWORD(FILE_ATTRIBUTE_NORMAL);
        }
        return Check(SetFileAttributesW(wide.c_str(), attributes) != 0);
    }

    uint16_t SetUmask(uint16_t mask) override {
        return uint16_t(_umask(mask));
    }

    QVIOHandle* OpenFile(QVStringRef path, uint32_t mode) override {
        return OpenFileAllowingMap(path, mode, false);
    }

    QVIOHandle* OpenFileAllowingMap(QVStringRef path, uint32_t mode, bool may_map) override {
        std::wstring wide;
        if (!Wide(path, wide)) return nullptr;
        // "COM3:" is the device "\\.\COM3".
        if (BeginsCaseless(wide, L"COM") && !wide.empty() && wide.back() == L':') {
            wide.pop_back();
            wide.insert(0, L"\\\\.\\");
        }
        QVIOHandle* handle = QVWindowsOpenFile(wide.c_str(), mode, may_map);
        if (handle == nullptr) errno_ = int32_t(GetLastError());
        return handle;
    }

    QVIOHandle* OpenStdFile(int32_t which) override {
        DWORD id = which == kQVStdInput    ? STD_INPUT_HANDLE
                   : which == kQVStdOutput ? STD_OUTPUT_HANDLE
                                           : STD_ERROR_HANDLE;
        HANDLE handle = GetStdHandle(id);
        if (handle == INVALID_HANDLE_VALUE) return nullptr;
        return new (std::nothrow) QVWindowsFileHandle(handle, true, which == kQVStdInput, false);
    }

    QVIOHandle* OpenDevice(QVStringRef path, uint32_t mode) override {
        return OpenFileAllowingMap(path, mode, true);
    }

    bool GetTemporaryFileName(QVStringRef& r_path) override {
        wchar_t folder[MAX_PATH + 2] = {};
        wchar_t name[MAX_PATH + 1] = {};
        DWORD length = GetTempPathW(MAX_PATH + 1, folder);
        // A zero unique number makes the file, so the name is ours alone.
        if (length == 0 || GetTempFileNameW(folder, L"tmp", 0, name) == 0) {
            errno_ = int32_t(GetLastError());
            return Empty(r_path);
        }
        std::wstring full(name);
        size_t cut = full.rfind(L'\\');
        QVAutoStringRef native, folder_path, long_path, file;
        if (cut == std::wstring::npos) {
            if (!FromWide(full, native.Out())) return false;
            if (LongFilePath(native, r_path)) return true;
            QVErrorReset();
            return Empty(r_path);
        }
        if (!FromWide(full.data(), cut, native.Out()) ||
            !PathFromNative(native, folder_path.Out()) ||
            !FromWide(full.data() + cut + 1, full.size() - cut - 1, file.Out()))
            return false;
        QVAutoStringRef long_native;
        if (!PathToNative(folder_path, long_native.Out()) ||
            !LongFilePath(long_native, long_path.Out())) {
            QVErrorReset();
            return Empty(r_path);
        }
        QVAutoStringRef engine_folder;
        return PathFromNative(long_path, engine_folder.Out()) &&
               QVStringFormat(r_path, "%@/%@", engine_folder.Get(), file.Get());
    }

    bool ListFolderEntries(QVStringRef folder, QVSystemFolderEntryCallback callback,
                           void* context) override {
        QVAutoStringRef current;
        if (folder == nullptr) {
            if (!GetCurrentFolder(current.Out())) return false;
            folder = current;
        }
        std::wstring pattern;
        if (!Wide(folder, pattern)) return false;
        if (!Guarded([&] {
                pattern += (!pattern.empty() && pattern.back() == L'\\') ? L"*" : L"\\*";
                return true;
            }))
            return false;
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileW(pattern.c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) return Check(false);
        bool ok = true;
        do {
            if (_wcsicmp(data.cFileName, L".") == 0) continue;
            QVAutoStringRef name;
            if (!FromWide(data.cFileName, wcslen(data.cFileName), name.Out())) {
                ok = false;
                break;
            }
            QVSystemFolderEntry entry;
            entry.name = name;
            entry.data_size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            entry.creation_time = FileTimeToSeconds(data.ftCreationTime);
            entry.modification_time = FileTimeToSeconds(data.ftLastWriteTime);
            entry.access_time = FileTimeToSeconds(data.ftLastAccessTime);
            entry.permissions = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0555 : 0777;
            entry.is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            callback(context, entry);
        } while (FindNextFileW(search, &data));
        FindClose(search);
        return ok;
    }

    bool PathToNative(QVStringRef path, QVStringRef& r_native) override {
        std::wstring text;
        if (!Wide(path, text)) return false;
        return Guarded([&] {
            SwapSlashes(text);
            if (text.size() > 258) {
                if (text.size() < 2 || text[0] != L'\\' || text[1] != L'\\')
                    text.insert(0, L"\\\\?\\");
                else if (text.size() > 2 && text[2] != L'?' && text[2] != L'.')
                    text.replace(0, 2, L"\\\\?\\UNC\\");
            }
            return FromWide(text, r_native);
        });
    }

    bool PathFromNative(QVStringRef native, QVStringRef& r_path) override {
        std::wstring text;
        if (!Wide(native, text)) return false;
        return Guarded([&] {
            if (BeginsCaseless(text, L"\\\\?\\UNC\\"))
                text.replace(0, 8, L"\\\\");
            else if (BeginsCaseless(text, L"\\\\?\\"))
                text.erase(0, 4);
            SwapSlashes(text);
            return FromWide(text, r_path);
        });
    }

    bool ResolvePath(QVStringRef path, QVStringRef& r_path) override {
        return ResolveNativePath(path, r_path);
    }

    bool LongFilePath(QVStringRef path, QVStringRef& r_path) override {
        QVAutoStringRef resolved;
        std::wstring wide;
        if (!ResolveNativePath(path, resolved.Out()) || !Wide(resolved, wide)) return false;
        return Guarded([&] {
            DWORD size = GetLongPathNameW(wide.c_str(), nullptr, 0);
            if (size == 0) return Check(false);
            std::wstring out(size, L'\0');
            DWORD length = GetLongPathNameW(wide.c_str(), out.data(), size);
            if (length == 0 || length >= size) return Check(false);
            out.resize(length);
            if (!out.empty() && out.back() == L'\\') out.pop_back();
            return FromWide(out, r_path);
        });
    }

    bool ShortFilePath(QVStringRef path, QVStringRef& r_path) override {
        QVAutoStringRef resolved;
        std::wstring wide;
        if (!ResolveNativePath(path, resolved.Out()) || !Wide(resolved, wide)) return false;
        return Guarded([&] {
            DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
            if (size == 0) return Check(false);
            std::wstring out(size, L'\0');
            DWORD length = GetShortPathNameW(wide.c_str(), out.data(), size);
            if (length == 0 || length >= size) return Check(false);
            out.resize(length);
            return FromWide(out, r_path);
        });
    }

    bool Shell(QVStringRef command, QVDataRef& r_output, int32_t& r_status) override {
        if (QVStringIsEmpty(gQVShellCommand)) return false;
        int32_t error = 0;
        if (QVShellRun(command, r_output, r_status, error) == kQVShellDone) return true;
        if (error != 0) errno_ = error;
        return false;
    }

    bool TextConvert(const void* source, uint32_t source_length, void* destination,
                     uint32_t capacity, uint32_t& r_written, uint8_t source_charset,
                     uint8_t other_charset) override {
        r_written = 0;
        LCID locale = MAKELCID(QVCharsetToKeyboardLanguage(other_charset), SORT_DEFAULT);
        DWORD code_page = 0;
        if (GetLocaleInfoW(locale, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&code_page),
                           sizeof code_page / sizeof(WCHAR)) == 0)
            return false;
        if (source_length == 0) return true;
        if (source_charset == kQVTextConvertUnicode) {
            int made =
                WideCharToMultiByte(code_page, 0, static_cast<const wchar_t*>(source),
                                    int(source_length / 2), static_cast<char*>(destination),
                                    destination != nullptr ? int(capacity) : 0, nullptr, nullptr);
            r_written = made > 0 ? uint32_t(made) : 0;
            return made > 0;
        }
        int made = MultiByteToWideChar(code_page, 0, static_cast<const char*>(source),
                                       int(source_length), static_cast<wchar_t*>(destination),
                                       destination != nullptr ? int(capacity / 2) : 0);
        r_written = made > 0 ? uint32_t(made) * 2 : 0;
        return made > 0;
    }
    bool ConvertToUnicode(uint32_t code, const void* bytes, uint32_t length, void* destination,
                          uint32_t& x_capacity, uint32_t& r_written) override {
        r_written = 0;
        UINT code_page = QVConversionCodePage(code);
        if (length == 0 || code_page == 0) return true;
        DWORD flags = code_page == 65001 ? 0 : MB_PRECOMPOSED;
        const char* text = static_cast<const char*>(bytes);
        int needed = MultiByteToWideChar(code_page, flags, text, int(length), nullptr, 0);
        if (needed <= 0) return false;
        if (destination == nullptr || x_capacity / 2 < uint32_t(needed)) {
            x_capacity = uint32_t(needed) * 2;
            return false;
        }
        int made = MultiByteToWideChar(code_page, flags, text, int(length),
                                       static_cast<wchar_t*>(destination), needed);
        r_written = made > 0 ? uint32_t(made) * 2 : 0;
        return made > 0;
    }

    void CheckProcesses() override {
        QVWindowsCheckProcesses();
    }
    uint32_t GetSystemError() override {
        return uint32_t(GetLastError());
    }
    // Elevation needs Windows 6.0; before it an elevated start is a plain one.
    bool StartProcess(QVStringRef name, QVStringRef document, uint32_t mode,
                      bool elevated) override {
        bool declined = false;
        DWORD error = QVWindowsStartProcess(name, document, mode,
                                            elevated && version_code_ >= 0x60000, declined);
        if (error == 0) {
            QVSystemSetResultText(nullptr);
            return true;
        }
        errno_ = int32_t(error);
        QVSystemSetResultText(declined ? "access denied" : "not opened");
        return false;
    }
    void CloseProcess(uint32_t index) override {
        if (index >= gQVOpenProcessCount) return;
        QVProcessReaderStop(gQVOpenProcesses[index]);
        QVOpenProcessClosePipes(gQVOpenProcesses[index]);
        gQVOpenProcesses[index].mode = 1;
    }
    void Kill(int32_t process_id, int32_t) override {
        QVWindowsKill(process_id);
    }
    void KillAll() override {
        QVWindowsKillAll();
    }

    bool Poll(double seconds, int32_t) override {
        Sleep(seconds);
        return false;
    }

    bool IsInteractiveConsole(int32_t descriptor) override {
        HANDLE handle = HANDLE(_get_osfhandle(descriptor));
        return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR;
    }

    int32_t GetErrno() override {
        return errno_;
    }
    void SetErrno(int32_t value) override {
        errno_ = value;
    }

    void LaunchDocument(QVStringRef document) override {
        const char* text = nullptr;
        if (QVWindowsShellOpen(document, text)) QVSystemSetResultText(text);
    }
    void LaunchUrl(QVStringRef url) override {
        LaunchDocument(url);
    }
    void DoAlternateLanguage(QVStringRef script, QVStringRef language) override {
        QVScriptEnvironment* environment = QVPlatformCreateScriptEnvironment(language);
        if (environment == nullptr) {
            QVSystemSetResultText("alternate language not found");
            return;
        }
        QVAutoStringRef result;
        environment->Run(script, result.Out());
        environment->Release();
        char* text = nullptr;
        uint32_t count = 0;
        if (result == nullptr || !QVStringConvertToNative(result, text, count)) {
            QVErrorReset();
            QVSystemSetResultText("execution error");
            return;
        }
        QVSystemSetResultText(text);
        QVMemoryDeallocate(text);
    }
    bool GetAlternateLanguages(QVStringRef& r_list) override {
        return QVWindowsAlternateLanguages(r_list);
    }
    bool GetDNSServers(QVStringRef& r_list) override {
        QVAutoListRef list;
        if (!QVListCreateMutable('\n', list.Out())) return false;
        ULONG size = 0;
        DWORD status = GetNetworkParams(nullptr, &size);
        std::vector<BYTE> block;
        if (status == ERROR_BUFFER_OVERFLOW && Guarded([&] {
                block.assign(size, 0);
                return true;
            }))
            status = GetNetworkParams(reinterpret_cast<FIXED_INFO*>(block.data()), &size);
        if (status == ERROR_SUCCESS && !block.empty()) {
            auto* info = reinterpret_cast<FIXED_INFO*>(block.data());
            for (IP_ADDR_STRING* server = &info->DnsServerList;
                 server != nullptr && server->IpAddress.String[0] != '\0'; server = server->Next)
                if (!QVListAppendNativeChars(list.InOut(), server->IpAddress.String,
                                             std::strlen(server->IpAddress.String)))
                    return false;
        }
        if (status != ERROR_NO_DATA && QVListIsEmpty(list) && !NameServersOfRegistry(list.InOut()))
            return false;
        return QVListCopyAsString(list, r_list);
    }

    void ShowMessageDialog(QVStringRef title, QVStringRef message) override {
        std::wstring head, body;
        if (Wide(title, head) && Wide(message, body))
            MessageBoxW(nullptr, body.c_str(), head.c_str(), MB_OK);
    }

    bool ResolveNativePath(QVStringRef path, QVStringRef& r_path) override {
        if (QVStringIsEmpty(path)) return GetCurrentFolder(r_path);
        std::wstring text;
        if (!Wide(path, text)) return false;
        if (IsSlash(text[0]) && (text.size() < 2 || text[1] != text[0])) {
            QVAutoStringRef folder;
            if (!GetCurrentFolder(folder.Out())) return false;
            return QVStringFormat(r_path, "%c:%@", char(QVStringGetCharAtIndex(folder, 0)), path);
        }
        bool is_drive =
            text.size() >= 2 && text[1] == L':' &&
            ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z'));
        bool is_unc = text.size() >= 2 && IsSlash(text[0]) && text[1] == text[0];
        if (is_drive || is_unc || IsDeviceName(text)) {
            r_path = QVValueRetain(path);
            return true;
        }
        QVAutoStringRef folder;
        return GetCurrentFolder(folder.Out()) &&
               QVStringFormat(r_path, "%@\\%@", folder.Get(), path);
    }

    // ---- Windows services ----

    bool SendMediaControlString(QVStringRef command, QVStringRef& r_answer,
                                bool& r_error) override {
        std::wstring text;
        if (!Wide(command, text)) return false;
        wchar_t answer[256] = {};
        MCIERROR code = mciSendStringW(text.c_str(), answer, 255, nullptr);
        r_error = code != 0;
        if (r_error && !mciGetErrorStringW(code, answer, 255)) answer[0] = 0;
        return FromWide(answer, wcslen(answer), r_answer);
    }
    bool QueryRegistry(QVStringRef path, QVValueRef& r_value, QVStringRef& r_type,
                       QVStringRef& r_error) override {
        return QVWindowsQueryRegistry(path, r_value, r_type, r_error);
    }
    bool SetRegistry(QVStringRef path, QVValueRef value, uint32_t type,
                     QVStringRef& r_error) override {
        return QVWindowsSetRegistry(path, value, type, r_error);
    }
    bool DeleteRegistry(QVStringRef path, QVStringRef& r_error) override {
        return QVWindowsDeleteRegistry(path, r_error);
    }
    bool ListRegistry(QVStringRef path, QVStringRef& r_list, QVStringRef& r_error) override {
        return QVWindowsListRegistry(path, r_list, r_error);
    }

    void ResetTime() override {
        if (no_multimedia_clock_) return;
        clock_.base_tick = 0;
        GetCurrentTime();
        clock_.base_tick = MultimediaTick();
    }

private:
    // The proxy of the user's Internet settings, while they enable one.
    void ReadProxySetting() {
        constexpr char kSettings[] =
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\";
        QVAutoStringRef enable_path, server_path, type, error;
        QVAutoValueRef enable, server;
        if (!QVStringFormat(enable_path.Out(), "%sProxyEnable", kSettings) ||
            !QVStringFormat(server_path.Out(), "%sProxyServer", kSettings) ||
            !QueryRegistry(enable_path, enable.Out(), type.Out(), error.Out()) ||
            error != nullptr || !QVSystemProxyIsEnabled(enable)) {
            QVErrorReset();
            return;
        }
        if (!QueryRegistry(server_path, server.Out(), type.Out(), error.Out()) ||
            error != nullptr || server == nullptr ||
            QVValueGetTypeCode(server) != kQVValueTypeCodeString ||
            QVStringIsEmpty(static_cast<QVStringRef>(server.Get()))) {
            QVErrorReset();
            return;
        }
        QVValueRelease(gQVSystemHttpProxy);
        gQVSystemHttpProxy = static_cast<QVStringRef>(server.Take());
    }

    // The name servers of the registry's network settings, split at line feeds, blanks and
    // commas; none when it cannot be read.
    bool NameServersOfRegistry(QVListRef& x_list) {
        QVAutoValueRef value;
        QVAutoStringRef type, error;
        QVAutoStringRef path;
        if (!qv_system::FromCString(
                "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\"
                "Parameters\\NameServer",
                path.Out()) ||
            !QueryRegistry(path, value.Out(), type.Out(), error.Out()))
            return false;
        if (error != nullptr || value == nullptr ||
            QVValueGetTypeCode(value) != kQVValueTypeCodeString)
            return true;
        std::u16string units;
        if (!Units(static_cast<QVStringRef>(value.Get()), units)) return false;
        std::u16string item;
        for (size_t i = 0; i <= units.size(); ++i) {
            char16_t unit = i < units.size() ? units[i] : u' ';
            if (unit != u'\n' && unit != u' ' && unit != u',') {
                item += unit;
                continue;
            }
            if (item.empty()) continue;
            QVAutoStringRef name;
            if (!FromUnits(item, name.Out()) || !QVListAppend(x_list, name)) return false;
            item.clear();
        }
        return true;
    }

    bool Check(bool done) {
        if (!done) errno_ = int32_t(GetLastError());
        return done;
    }

    template <typename F>
    bool Call(QVStringRef path, F action) {
        std::wstring wide;
        return Wide(path, wide) && Check(action(wide.c_str()));
    }

    // The attributes of a path; one trailing separator is dropped except from a drive root.
    bool Attributes(QVStringRef path, DWORD& r_attributes) {
        std::wstring wide;
        if (QVStringIsEmpty(path) || !Wide(path, wide)) return false;
        if (wide.size() > 1 && IsSlash(wide.back()) && !(wide.size() == 3 && wide[1] == L':'))
            wide.pop_back();
        r_attributes = GetFileAttributesW(wide.c_str());
        return r_attributes != INVALID_FILE_ATTRIBUTES;
    }

    qv_system::Clock clock_;
    QVIOHandle* input_ = nullptr;
    QVIOHandle* output_ = nullptr;
    QVIOHandle* error_ = nullptr;
    int32_t errno_ = 0;
    uint32_t major_ = 0;
    uint32_t minor_ = 0;
    uint32_t version_code_ = 0;
    bool no_multimedia_clock_ = false;
    bool ole_started_ = false;
};

}  // namespace

QVSystemInterface* QVSystemCreatePlatform(void) {
    return new (std::nothrow) QVWindowsSystem();
}
