// The elevated runner: a second instance of the program, started with raised rights through the
// "runas" verb, creates the child for the requester and hands its pipes back. The two talk by
// thread message 1034 and the child's own input pipe; every wait also ends when the other side
// ends.
#include <windows.h>

#include <aclapi.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/neutral/program_entry.h"
#include "engine/platform/windows/processes.h"

namespace {

constexpr UINT kExchangeMessage = WM_USER + 10;
// What the runner accepts of the requester: a command line within the system's own limit, and
// an environment block of at most this many bytes.
constexpr uint32_t kMaximumLineBytes = 32768 * 2;
constexpr uint32_t kMaximumEnvironmentBytes = 64u << 20;

// Makes the thread's message queue, so that messages posted to it are kept.
void EnsureQueue() {
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

// Waits for a thread message of that kind (any kind for 0) or for the object to be signalled;
// false when the object came first. Thread messages of other kinds stay queued.
bool WaitForThreadMessage(HANDLE other, UINT kind, MSG& r_message) {
    for (;;) {
        UINT low = kind, high = kind;
        if (PeekMessageW(&r_message, HWND(-1), low, high, PM_REMOVE)) return true;
        DWORD woke = MsgWaitForMultipleObjects(1, &other, FALSE, INFINITE, QS_POSTMESSAGE);
        if (woke == WAIT_OBJECT_0) {
            // It may have posted just before it ended.
            return PeekMessageW(&r_message, HWND(-1), low, high, PM_REMOVE) != 0;
        }
        if (woke != WAIT_OBJECT_0 + 1) return false;
    }
}

bool WriteAll(HANDLE pipe, const void* bytes, DWORD count) {
    auto* next = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        DWORD done = 0;
        if (!WriteFile(pipe, next, count, &done, nullptr) || done == 0) return false;
        next += done;
        count -= done;
    }
    return true;
}

bool ReadAll(HANDLE pipe, void* bytes, DWORD count) {
    auto* next = static_cast<uint8_t*>(bytes);
    while (count > 0) {
        DWORD done = 0;
        if (!ReadFile(pipe, next, count, &done, nullptr) || done == 0) return false;
        next += done;
        count -= done;
    }
    return true;
}

// The length-prefixed record the requester writes: a length, then that many bytes.
bool WriteRecord(HANDLE pipe, const void* bytes, uint32_t count) {
    return WriteAll(pipe, &count, sizeof count) && WriteAll(pipe, bytes, count);
}

// A record of UTF-16 units ending with terminator zero units; false for anything else.
bool ReadRecord(HANDLE pipe, uint32_t maximum, size_t terminator, std::vector<wchar_t>& r_units) {
    uint32_t count = 0;
    if (!ReadAll(pipe, &count, sizeof count)) return false;
    if (count == 0 || count % 2 != 0 || count > maximum) return false;
    try {
        r_units.assign(count / 2, L'\0');
    } catch (...) {
        return false;
    }
    if (!ReadAll(pipe, r_units.data(), count) || r_units.size() < terminator) return false;
    for (size_t i = 0; i < terminator; ++i)
        if (r_units[r_units.size() - 1 - i] != 0) return false;
    return true;
}

// The process's access list with the right to duplicate handles granted to the runner's owner;
// the old list is put back by Restore.
class HandleDuplicationGrant {
public:
    bool Grant(HANDLE runner) {
        HANDLE token = nullptr;
        if (!OpenProcessToken(runner, TOKEN_QUERY, &token)) return false;
        DWORD size = 0;
        GetTokenInformation(token, TokenOwner, nullptr, 0, &size);
        owner_.assign(size, 0);
        bool ok =
            size != 0 && GetTokenInformation(token, TokenOwner, owner_.data(), size, &size) != 0;
        CloseHandle(token);
        if (!ok) return false;
        DWORD status =
            GetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &old_list_, nullptr, &descriptor_);
        if (status != ERROR_SUCCESS) return Fail(status);
        EXPLICIT_ACCESSW access = {};
        access.grfAccessPermissions = PROCESS_DUP_HANDLE;
        access.grfAccessMode = GRANT_ACCESS;
        access.grfInheritance = NO_INHERITANCE;
        access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access.Trustee.TrusteeType = TRUSTEE_IS_USER;
        access.Trustee.ptstrName =
            reinterpret_cast<LPWSTR>(reinterpret_cast<TOKEN_OWNER*>(owner_.data())->Owner);
        status = SetEntriesInAclW(1, &access, old_list_, &new_list_);
        if (status != ERROR_SUCCESS) return Fail(status);
        status = SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, new_list_, nullptr);
        if (status != ERROR_SUCCESS) return Fail(status);
        changed_ = true;
        return true;
    }
    ~HandleDuplicationGrant() {
        if (changed_)
            SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, old_list_, nullptr);
        if (new_list_ != nullptr) LocalFree(new_list_);
        if (descriptor_ != nullptr) LocalFree(descriptor_);
    }

private:
    bool Fail(DWORD status) {
        SetLastError(status);
        return false;
    }

    std::vector<BYTE> owner_;
    PACL old_list_ = nullptr;
    PACL new_list_ = nullptr;
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    bool changed_ = false;
};

// Any program may post to this thread: a message counts only when it comes from the runner and
// names what the exchange expects.
bool IsRunnerThread(DWORD thread_id, HANDLE runner) {
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread_id);
    if (thread == nullptr) return false;
    DWORD owner = GetProcessIdOfThread(thread);
    CloseHandle(thread);
    return owner != 0 && owner == GetProcessId(runner);
}

bool IsPipe(HANDLE handle) {
    return handle != nullptr && GetFileType(handle) == FILE_TYPE_PIPE;
}

std::wstring ProgramPath() {
    if (!gQVElevatedRunnerProgram.empty()) return gQVElevatedRunnerProgram;
    std::wstring path(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    path.resize(length < path.size() ? length : 0);
    return path;
}

}  // namespace

std::wstring gQVElevatedRunnerProgram;

bool QVElevatedStartProcess(const std::wstring& line, HANDLE& r_write, HANDLE& r_read,
                            HANDLE& r_process, DWORD& r_process_id, bool& r_declined) {
    r_declined = false;
    EnsureQueue();
    wchar_t parameters[32];
    std::swprintf(parameters, 32, L"-elevated-slave%08x", unsigned(GetCurrentThreadId()));
    std::wstring program = ProgramPath();
    SHELLEXECUTEINFOW start = {};
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NO_CONSOLE;
    start.lpVerb = L"runas";
    start.lpFile = program.c_str();
    start.lpParameters = parameters;
    start.nShow = SW_HIDE;
    bool started = ShellExecuteExW(&start) != 0;
    auto instance = reinterpret_cast<INT_PTR>(start.hInstApp);
    if (!started || instance <= 32 || start.hProcess == nullptr) {
        r_declined = instance == SE_ERR_ACCESSDENIED || GetLastError() == ERROR_CANCELLED;
        if (start.hProcess != nullptr) CloseHandle(start.hProcess);
        return false;
    }
    HANDLE runner = start.hProcess;
    bool ended = false;
    DWORD runner_thread = 0;
    HANDLE read = nullptr, write = nullptr;
    bool ok = false;
    {
        HandleDuplicationGrant grant;
        MSG message;
        if (!WaitForThreadMessage(runner, kExchangeMessage, message)) {
            ended = true;
        } else {
            runner_thread = DWORD(message.wParam);
            ok = IsRunnerThread(runner_thread, runner) && grant.Grant(runner) &&
                 PostThreadMessageW(runner_thread, WM_NULL, 0, 0) != 0;
            if (ok && !(ok = WaitForThreadMessage(runner, kExchangeMessage, message))) ended = true;
            if (ok) {
                read = HANDLE(message.wParam);
                write = HANDLE(message.lParam);
                if (!IsPipe(read) || !IsPipe(write)) read = write = nullptr;
                wchar_t* environment = GetEnvironmentStringsW();
                size_t units = 0;
                if (environment != nullptr)
                    while (environment[units] != 0 || environment[units + 1] != 0)
                        ++units;
                ok = read != nullptr && environment != nullptr &&
                     WriteRecord(write, line.c_str(), uint32_t(line.size() * 2 + 2)) &&
                     WriteRecord(write, environment, uint32_t(units * 2 + 4));
                if (environment != nullptr) FreeEnvironmentStringsW(environment);
            }
            if (ok && !(ok = WaitForThreadMessage(runner, kExchangeMessage, message))) ended = true;
            if (ok) {
                r_process_id = DWORD(message.wParam);
                r_process = HANDLE(message.lParam);
                ok = r_process != nullptr && GetProcessId(r_process) == r_process_id;
            }
        }
    }
    if (!ok) {
        if (runner_thread != 0 && !ended) PostThreadMessageW(runner_thread, WM_NULL, 1, 0);
        if (read != nullptr) CloseHandle(read);
        if (write != nullptr) CloseHandle(write);
    } else {
        r_read = read;
        r_write = write;
    }
    CloseHandle(runner);
    return ok;
}

extern "C" int32_t QVElevatedRunnerMain(void*, void*, char* line, int32_t) {
    if (!QVPlatformIsElevatedRunnerLine(line)) return 0;
    DWORD requester_thread = DWORD(std::strtoul(line + 15, nullptr, 16));
    EnsureQueue();
    HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, requester_thread);
    if (thread == nullptr) return 0;
    if (!PostThreadMessageW(requester_thread, kExchangeMessage, GetCurrentThreadId(), 0)) {
        CloseHandle(thread);
        return 0;
    }
    MSG message;
    bool go = WaitForThreadMessage(thread, 0, message) && message.message == WM_NULL &&
              message.wParam == 0;
    HANDLE requester = nullptr;
    if (go) {
        typedef DWORD(WINAPI * ProcessIdOfThread)(HANDLE);
        auto lookup = reinterpret_cast<ProcessIdOfThread>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleW(L"Kernel32.dll"), "GetProcessIdOfThread")));
        DWORD id = lookup != nullptr ? lookup(thread) : DWORD(-1);
        requester = OpenProcess(SYNCHRONIZE | PROCESS_DUP_HANDLE, FALSE, id);
    }
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE input_read = nullptr, input_write = nullptr, output_read = nullptr,
           output_write = nullptr, error_copy = nullptr;
    bool ok = requester != nullptr && CreatePipe(&input_read, &input_write, &inherit, 0) &&
              CreatePipe(&output_read, &output_write, &inherit, 0) &&
              DuplicateHandle(GetCurrentProcess(), output_write, GetCurrentProcess(), &error_copy,
                              0, TRUE, DUPLICATE_SAME_ACCESS) &&
              SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0) &&
              SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
    HANDLE remote_read = nullptr, remote_write = nullptr;
    // Moved, not copied: the requester holds the only ends, so its end closing is seen here.
    ok = ok &&
         DuplicateHandle(GetCurrentProcess(), output_read, requester, &remote_read, 0, FALSE,
                         DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE) &&
         (output_read = nullptr,
          DuplicateHandle(GetCurrentProcess(), input_write, requester, &remote_write, 0, FALSE,
                          DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE)) &&
         (input_write = nullptr, PostThreadMessageW(requester_thread, kExchangeMessage,
                                                    WPARAM(remote_read), LPARAM(remote_write)));
    std::vector<wchar_t> command, environment;
    ok = ok && ReadRecord(input_read, kMaximumLineBytes, 1, command) &&
         ReadRecord(input_read, kMaximumEnvironmentBytes, 2, environment);
    if (ok) {
        STARTUPINFOW start = {};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        start.hStdInput = input_read;
        start.hStdOutput = output_write;
        start.hStdError = error_copy;
        start.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION child = {};
        ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                            CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_CONSOLE | CREATE_SUSPENDED,
                            environment.data(), nullptr, &start, &child) != 0;
        if (ok) {
            HANDLE remote_child = nullptr;
            if (DuplicateHandle(GetCurrentProcess(), child.hProcess, requester, &remote_child, 0,
                                FALSE, DUPLICATE_SAME_ACCESS) &&
                PostThreadMessageW(requester_thread, kExchangeMessage, child.dwProcessId,
                                   LPARAM(remote_child)))
                ResumeThread(child.hThread);
            else
                TerminateProcess(child.hProcess, 0);
            CloseHandle(child.hThread);
            CloseHandle(child.hProcess);
        }
    }
    for (HANDLE handle :
         {input_read, input_write, output_read, output_write, error_copy, requester, thread})
        if (handle != nullptr) CloseHandle(handle);
    return 0;
}
