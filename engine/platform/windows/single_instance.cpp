// Single instance: a launch of an application whose main stack handles "relaunch" is offered to
// the instances of the same program file and main stack that already run, found through their
// pid files; nobody taking it over, this instance writes its own.
#include "engine/platform/windows/single_instance.h"

#include <mmsystem.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/platform/neutral/single_instance.h"
#include "engine/platform/windows/display.h"

namespace {

constexpr DWORD kModulePathCapacity = 4096;

struct PidFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string path;
};
PidFile sPidFile;
bool sExitRegistered = false;

bool Md5(const void* bytes, DWORD count, uint32_t r_words[4]) {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return false;
    HCRYPTHASH hash = 0;
    BYTE digest[16];
    DWORD length = sizeof digest;
    bool made = CryptCreateHash(provider, CALG_MD5, 0, 0, &hash) &&
                CryptHashData(hash, static_cast<const BYTE*>(bytes), count, 0) &&
                CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0) && length == 16;
    if (hash != 0) CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
    if (made) std::memcpy(r_words, digest, sizeof digest);
    return made;
}

bool FileIdentity(HANDLE file, uint32_t r_program[4]) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) return false;
    r_program[0] = information.dwVolumeSerialNumber;
    r_program[1] = information.nFileIndexHigh;
    r_program[2] = information.nFileIndexLow;
    r_program[3] = 0;
    return true;
}

// The identity of the program file a process runs.
bool ProcessProgramIdentity(HANDLE process, uint32_t r_program[4]) {
    wchar_t path[kModulePathCapacity];
    DWORD length = kModulePathCapacity;
    if (!QueryFullProcessImageNameW(process, 0, path, &length)) return false;
    return QVRelaunchProgramIdentity(std::wstring(path, length), r_program);
}

bool OwnProgramIdentity(uint32_t r_program[4]) {
    static bool known = false;
    static uint32_t program[4];
    if (!known) {
        wchar_t path[kModulePathCapacity];
        DWORD length = GetModuleFileNameW(nullptr, path, kModulePathCapacity);
        if (length == 0 || length >= kModulePathCapacity ||
            !QVRelaunchProgramIdentity(std::wstring(path, length), program))
            return false;
        known = true;
    }
    std::memcpy(r_program, program, sizeof program);
    return true;
}

bool SameProgram(const uint32_t one[4], const uint32_t other[4]) {
    return std::memcmp(one, other, 4 * sizeof(uint32_t)) == 0;
}

bool ReadRecord(const std::string& path, QVInstanceRecord& r_record) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD got = 0;
    bool read = ReadFile(file, &r_record, sizeof r_record, &got, nullptr) && got == sizeof r_record;
    CloseHandle(file);
    return read;
}

void AtExit() {
    QVRelaunchRemovePidFile();
}

}  // namespace

bool QVShellGetSpecialFolder(int csidl, std::string& r_path) {
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || list == nullptr) return false;
    char path[MAX_PATH];
    bool found = SHGetPathFromIDListA(list, path) != FALSE;
    CoTaskMemFree(list);
    if (!found) return false;
    try {
        r_path = path;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool QVCreateFolderPath(const std::string& path) {
    try {
        for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) {
            // Skips the drive and the server of a share.
            if (at == 0 || path[at - 1] == ':' || path[at - 1] == '\\') continue;
            CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        }
        if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool QVRelaunchPidFolder(std::string& r_folder) {
    std::string base;
    if (!QVShellGetSpecialFolder(CSIDL_LOCAL_APPDATA, base) &&
        !QVShellGetSpecialFolder(CSIDL_APPDATA, base))
        return false;
    try {
        std::string folder = base + "\\" + kQVRelaunchFolderName;
        if (!QVCreateFolderPath(folder)) return false;
        r_folder = std::move(folder);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool QVRelaunchProgramIdentity(const std::wstring& path, uint32_t r_program[4]) {
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        bool known = FileIdentity(file, r_program);
        CloseHandle(file);
        if (known) return true;
    }
    // The path as the system's 8-bit functions give it.
    char native[kModulePathCapacity * 2];
    int length = WideCharToMultiByte(CP_ACP, 0, path.c_str(), int(path.size()), native,
                                     sizeof native, nullptr, nullptr);
    return length > 0 && Md5(native, DWORD(length), r_program);
}

bool QVRelaunchMakeIdentity(QVInstanceRecord& r_record, QVStringRef main_stack_name) {
    QVInstanceRecord record = {};
    if (!OwnProgramIdentity(record.program)) return false;
    uint32_t length = QVStringGetLength(main_stack_name);
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t(length) + 1, block)) return false;
    char* name = static_cast<char*>(block);
    QVStringGetNativeChars(main_stack_name, QVRange{0, length}, name);
    bool hashed = Md5(name, length, record.application);
    QVMemoryDeallocate(name);
    if (!hashed) return false;
    record.time = timeGetTime();
    record.process_id = GetCurrentProcessId();
    QVWindowsDisplay* display = QVWindowsDisplay::Get();
    if (display != nullptr) record.window = uint64_t(uintptr_t(display->GetHiddenWindow()));
    r_record = record;
    return true;
}

bool QVRelaunchFindInstances(const std::string& folder, const QVInstanceRecord& identity,
                             std::vector<QVInstanceRecord>& r_running) {
    r_running.clear();
    try {
        std::string prefix = folder + "\\";
        WIN32_FIND_DATAA found;
        HANDLE search =
            FindFirstFileA((prefix + QVRelaunchPidFilePattern(identity)).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return true;
        do {
            std::string path = prefix + found.cFileName;
            QVInstanceRecord record;
            if (!ReadRecord(path, record)) continue;
            // A file the instance no longer holds open belonged to one that ended.
            if (DeleteFileA(path.c_str())) continue;
            if (std::memcmp(&record, &identity, 32) != 0 ||
                path != prefix + QVRelaunchPidFileName(record))
                continue;
            // The window the launch would go to must be the named process's, and that process
            // must run this program file: a forged file captures no command line.
            DWORD owner = 0;
            HWND window = HWND(uintptr_t(record.window));
            if (window == nullptr || GetWindowThreadProcessId(window, &owner) == 0 ||
                owner != record.process_id)
                continue;
            HANDLE process =
                OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION,
                            FALSE, record.process_id);
            if (process == nullptr) continue;
            uint32_t program[4];
            if (!ProcessProgramIdentity(process, program) ||
                !SameProgram(program, identity.program)) {
                CloseHandle(process);
                continue;
            }
            record.process = uint64_t(uintptr_t(process));
            r_running.push_back(record);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    } catch (const std::bad_alloc&) {
        QVRelaunchCloseInstances(r_running);
        return false;
    }
    return true;
}

void QVRelaunchCloseInstances(std::vector<QVInstanceRecord>& x_running) {
    for (QVInstanceRecord& record : x_running)
        if (record.process != 0) CloseHandle(HANDLE(uintptr_t(record.process)));
    x_running.clear();
}

bool QVRelaunchOffer(const std::vector<QVInstanceRecord>& running, HWND own,
                     const std::wstring& arguments, UINT timeout) {
    COPYDATASTRUCT data = {kQVRelaunchCode, DWORD(arguments.size() * sizeof(wchar_t)),
                           const_cast<wchar_t*>(arguments.data())};
    for (const QVInstanceRecord& record : running) {
        DWORD_PTR reply = 0;
        // An instance that hangs holds this launch for the time-out only.
        if (SendMessageTimeoutA(HWND(uintptr_t(record.window)), WM_COPYDATA, WPARAM(own),
                                LPARAM(&data), SMTO_BLOCK | SMTO_ABORTIFHUNG, timeout,
                                &reply) == 0 ||
            reply == 0)
            continue;
        HWND front = HWND(reply);
        if (reply != 1 && IsWindow(front) && IsWindowVisible(front)) SetForegroundWindow(front);
        return true;
    }
    return false;
}

bool QVRelaunchWritePidFile(const std::string& folder, const QVInstanceRecord& record) {
    QVRelaunchRemovePidFile();
    try {
        std::string path = folder + "\\" + QVRelaunchPidFileName(record);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        QVInstanceRecord stored = record;
        stored.process = 0;
        DWORD written = 0;
        if (!WriteFile(file, &stored, sizeof stored, &written, nullptr) ||
            written != sizeof stored) {
            CloseHandle(file);
            DeleteFileA(path.c_str());
            return false;
        }
        sPidFile.path = std::move(path);
        sPidFile.file = file;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!sExitRegistered) sExitRegistered = std::atexit(AtExit) == 0;
    return true;
}

void QVRelaunchRemovePidFile(void) {
    if (sPidFile.file == INVALID_HANDLE_VALUE) return;
    CloseHandle(sPidFile.file);
    sPidFile.file = INVALID_HANDLE_VALUE;
    DeleteFileA(sPidFile.path.c_str());
    sPidFile.path.clear();
}

bool QVRelaunchSenderAccepted(HWND sender) {
    DWORD owner = 0;
    if (sender == nullptr || GetWindowThreadProcessId(sender, &owner) == 0) return false;
    uint32_t own[4], theirs[4];
    if (!OwnProgramIdentity(own)) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner);
    if (process == nullptr) return false;
    bool known = ProcessProgramIdentity(process, theirs);
    CloseHandle(process);
    return known && SameProgram(own, theirs);
}

std::wstring QVRelaunchCommandTail(const wchar_t* line) {
    if (line == nullptr) return std::wstring();
    const wchar_t* at = line;
    if (*at == L'"') {
        at += 1;
        while (*at != L'\0' && *at != L'"')
            at += 1;
        if (*at == L'"') at += 1;
    } else {
        while (*at != L'\0' && *at != L' ' && *at != L'\t')
            at += 1;
    }
    while (*at == L' ' || *at == L'\t')
        at += 1;
    return at;
}

extern "C" bool QVRelaunchHandOver(QVStringRef application_name) {
    std::string folder;
    QVInstanceRecord record;
    if (!QVRelaunchPidFolder(folder) || !QVRelaunchMakeIdentity(record, application_name))
        return false;
    std::vector<QVInstanceRecord> running;
    bool taken = false;
    try {
        if (QVRelaunchFindInstances(folder, record, running))
            taken = QVRelaunchOffer(running, HWND(uintptr_t(record.window)),
                                    QVRelaunchCommandTail(GetCommandLineW()), kQVRelaunchTimeout);
    } catch (const std::bad_alloc&) {
        taken = false;
    }
    QVRelaunchCloseInstances(running);
    if (!taken) (void)QVRelaunchWritePidFile(folder, record);  // best effort: found by others
    return taken;
}
