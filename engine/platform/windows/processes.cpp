// Child processes, the shell, shell open and the registry of the Windows system object.
#include "engine/platform/windows/processes.h"

#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/open_processes.h"
#include "engine/platform/run_program.h"
#include "engine/platform/shell.h"
#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "engine/platform/windows/file_handle.h"
#include "foundation/auto_ref.h"
#include "foundation/list.h"
#include "foundation/string_convert.h"

namespace {

// Units gives UTF-16 and wchar_t is 16 bits wide on Windows, so the units copy over one for one,
// surrogate pairs included. False means the text could not be made, which the callers report as
// out of memory.
bool Wide(QVStringRef string, std::wstring& r_text) {
    std::u16string units;
    if (!qv_system::Units(string, units)) return false;
    return qv_system::Guarded([&] {
        r_text.assign(units.begin(), units.end());
        return true;
    });
}

// Owns both handles: whatever is still set when the Pipe goes out of scope is closed. Code that
// hands an end to another owner must null the member, or the handle would be closed twice.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // Both ends inheritable at first; the engine's end is made private afterwards.
    bool Make() {
        // TRUE marks both handles inheritable, which Spawn relies on to pass the child its ends.
        SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, TRUE};
        return CreatePipe(&read, &write, &attributes, 0) != 0;
    }
    // Nulls the caller's handle after closing it, so a later Close or the destructor does nothing.
    static void Close(HANDLE& x_handle) {
        if (x_handle != nullptr) CloseHandle(x_handle);
        x_handle = nullptr;
    }
    ~Pipe() {
        Close(read);
        Close(write);
    }
};

// Starts the command line with the three standard handles; the child's ends are closed after.
bool Spawn(std::wstring& x_line, HANDLE input, HANDLE output, HANDLE error,
           PROCESS_INFORMATION& r_info) {
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    // Without the first flag Windows ignores the three handles, and without the second it ignores
    // wShowWindow.
    start.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    start.hStdInput = input;
    start.hStdOutput = output;
    start.hStdError = error;
    start.wShowWindow = gQVHideConsoleWindows ? SW_HIDE : SW_SHOW;
    DWORD flags = gQVHideConsoleWindows ? CREATE_NO_WINDOW : CREATE_NEW_CONSOLE;
    // CreateProcessW may write into its command line, hence the mutable string. Inheritance is on
    // for the standard handles, but it covers every inheritable handle, so callers first make
    // private the ends a child must not hold.
    return CreateProcessW(nullptr, x_line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                          &start, &r_info) != 0;
}

// Starts the command line with its input ended at once and its output and error into one pipe,
// whose reading end stays for the caller; false with the Windows error.
bool SpawnCollecting(std::wstring& x_line, Pipe& r_output, PROCESS_INFORMATION& r_info,
                     DWORD& r_error) {
    Pipe input;
    HANDLE error_copy = nullptr;
    // The reading end is made private so that only the engine holds it. The error stream gets its
    // own duplicate of the writing end, so a child that closes one of the two streams can still
    // write to the other.
    if (!input.Make() || !r_output.Make() ||
        !SetHandleInformation(r_output.read, HANDLE_FLAG_INHERIT, 0) ||
        !DuplicateHandle(GetCurrentProcess(), r_output.write, GetCurrentProcess(), &error_copy, 0,
                         TRUE, DUPLICATE_SAME_ACCESS)) {
        // Read before the Pipe destructors run, since their CloseHandle calls could replace the
        // error.
        r_error = GetLastError();
        return false;
    }
    bool started = Spawn(x_line, input.read, r_output.write, error_copy, r_info);
    if (!started) r_error = GetLastError();
    CloseHandle(error_copy);
    // The engine's copies of the writing end must go: while one stays open, reading the output
    // never reports its end, even after the child has exited.
    Pipe::Close(r_output.write);
    if (!started) return false;
    // Closing the thread handle does not stop the thread. The process handle stays open and is the
    // caller's to close.
    CloseHandle(r_info.hThread);
    return true;
}

// Bytes already held in the entry count as well as those still in the pipe. The peek neither
// blocks nor removes anything, and a failed peek, as on a broken pipe, counts as no data.
bool PipeHoldsData(const QVOpenProcess& entry) {
    if (entry.held != nullptr && QVDataGetLength(entry.held) != 0) return true;
    if (entry.read_handle == nullptr) return false;
    DWORD waiting = 0;
    return PeekNamedPipe(HANDLE(entry.read_handle->GetBuffer()), nullptr, 0, nullptr, &waiting,
                         nullptr) &&
           waiting > 0;
}

}  // namespace

// Both ways of starting leave the same state: input.write and output.read open, the process in
// info. The shared tail then files the child in the table and moves the ends its mode needs into
// the entry. Each early return lets the two Pipes close what is left.
DWORD QVWindowsStartProcess(QVStringRef name, QVStringRef document, uint32_t mode, bool elevate,
                            bool& r_declined) {
    r_declined = false;
    std::wstring line, extra;
    if (!Wide(name, line)) return ERROR_NOT_ENOUGH_MEMORY;
    if (document != nullptr && !QVStringIsEmpty(document)) {
        if (!Wide(document, extra)) return ERROR_NOT_ENOUGH_MEMORY;
        // A name of edit and a document of a b.txt give edit "a b.txt", so the blank inside the
        // document does not split it.
        line += L" \"" + extra + L"\"";
    }
    // Mode 5 does both, 3 only reads, 0 and 4 only write. With any other number neither end is
    // kept, and both close when the Pipes go out of scope.
    bool reads = mode == 3 || mode == 5;
    bool writes = mode == 0 || mode == 4 || mode == 5;
    // The engine's two ends: input.write and output.read.
    Pipe input, output;
    PROCESS_INFORMATION info = {};
    if (elevate) {
        HANDLE process = nullptr;
        DWORD id = 0;
        // The elevated start fills only the engine's ends, so the child's ends stay null and there
        // is no thread handle to close. ERROR_GEN_FAILURE stands in when no last error is set,
        // because returning 0 would read as success.
        if (!QVElevatedStartProcess(line, input.write, output.read, process, id, r_declined))
            return GetLastError() != 0 ? GetLastError() : ERROR_GEN_FAILURE;
        info.hProcess = process;
        info.dwProcessId = id;
    } else {
        HANDLE error_copy = nullptr;
        if (!input.Make() || !output.Make() ||
            !SetHandleInformation(input.write, HANDLE_FLAG_INHERIT, 0) ||
            !SetHandleInformation(output.read, HANDLE_FLAG_INHERIT, 0) ||
            !DuplicateHandle(GetCurrentProcess(), output.write, GetCurrentProcess(), &error_copy, 0,
                             TRUE, DUPLICATE_SAME_ACCESS))
            return GetLastError();
        bool started = Spawn(line, input.read, output.write, error_copy, info);
        // Saved before the CloseHandle calls, which could replace it.
        DWORD error = started ? 0 : GetLastError();
        CloseHandle(error_copy);
        // The child has its own copies by now. If the engine kept these, its reads would never see
        // the end of the output and its writes would not fail once the child is gone.
        Pipe::Close(input.read);
        Pipe::Close(output.write);
        if (!started) return error;
        CloseHandle(info.hThread);
    }
    uint32_t index;
    if (!QVOpenProcessesAppend(name, mode, index)) {
        // Without an entry nothing could collect or kill the child later, so it is ended here.
        TerminateProcess(info.hProcess, 0);
        CloseHandle(info.hProcess);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    QVOpenProcess& entry = gQVOpenProcesses[index];
    entry.process_id = int32_t(info.dwProcessId);
    // The entry owns the process handle from here on; collecting or killing the child closes it.
    entry.native = info.hProcess;
    // The side the mode does not use closes now: the child sees the end of its input at once.
    if (writes) {
        // The end changes owner only when the file object exists: nulling it stops the Pipe from
        // closing it. If the allocation fails, the Pipe still closes the handle.
        entry.write_handle = new (std::nothrow) QVWindowsFileHandle(input.write, true, false, true);
        if (entry.write_handle != nullptr) input.write = nullptr;
    }
    if (reads) {
        entry.read_handle = new (std::nothrow) QVWindowsFileHandle(output.read, true, false, true);
        if (entry.read_handle != nullptr) output.read = nullptr;
    }
    return 0;
}

// Polls without blocking: the wait has a timeout of 0, and a running child answers false. Once
// native is null the stored flag answers, so repeated calls are harmless.
bool QVPlatformCollectChild(QVOpenProcess& x_entry) {
    if (x_entry.native == nullptr) return x_entry.ended;
    if (WaitForSingleObject(HANDLE(x_entry.native), 0) == WAIT_TIMEOUT) return false;
    DWORD code = 0;
    GetExitCodeProcess(HANDLE(x_entry.native), &code);
    // The unsigned code is kept as a signed number, so 0xFFFFFFFF reads as -1.
    x_entry.exit_code = int32_t(code);
    CloseHandle(HANDLE(x_entry.native));
    x_entry.native = nullptr;
    // Windows reuses process ids, so a stale one could later name a stranger.
    x_entry.process_id = 0;
    x_entry.ended = true;
    return true;
}

// With entry 0 running, entry 1 ended but unread and entry 2 ended, the visit skips 0 and returns
// at 1; 2 is collected only after the output of 1 has been taken.
void QVWindowsCheckProcesses(void) {
    for (uint32_t i = 0; i < gQVOpenProcessCount; ++i) {
        QVOpenProcess& entry = gQVOpenProcesses[i];
        if (entry.native == nullptr) continue;
        if (WaitForSingleObject(HANDLE(entry.native), 0) == WAIT_TIMEOUT) continue;
        // Output still waiting: this entry and the later ones are looked at next time.
        if (PipeHoldsData(entry)) return;
        (void)QVPlatformCollectChild(entry);  // it ended: collected
        SwitchToThread();
    }
}

void QVWindowsKill(int32_t process_id) {
    for (uint32_t i = 0; i < gQVOpenProcessCount; ++i) {
        QVOpenProcess& entry = gQVOpenProcesses[i];
        // Ended entries have id 0 and no handle, so the handle check keeps an id of 0 from
        // matching one of them.
        if (entry.process_id != process_id || entry.native == nullptr) continue;
        // Done while the process handle is still open, because the reader's pause and ended checks
        // wait on such a handle.
        QVProcessReaderStop(entry);
        TerminateProcess(HANDLE(entry.native), 0);
        CloseHandle(HANDLE(entry.native));
        entry.native = nullptr;
        entry.process_id = 0;
        entry.ended = true;
        return;
    }
}

void QVWindowsKillAll(void) {
    for (uint32_t i = 0; i < gQVOpenProcessCount; ++i) {
        QVOpenProcess& entry = gQVOpenProcesses[i];
        if (entry.native == nullptr) continue;
        // Only children tied to the engine by a pipe are terminated. One started without either
        // pipe runs on, since closing its process handle does not end it.
        if (entry.read_handle != nullptr || entry.write_handle != nullptr)
            TerminateProcess(HANDLE(entry.native), 0);
        QVProcessReaderStop(entry);
        // The pipes close only after the reader has been stopped, so it is not left reading a
        // closed handle.
        QVOpenProcessClosePipes(entry);
        CloseHandle(HANDLE(entry.native));
        entry.native = nullptr;
        entry.process_id = 0;
        entry.ended = true;
    }
}

bool QVPlatformStartShellChild(QVStringRef command, QVOpenProcess& x_entry, int32_t& r_error) {
    r_error = 0;
    std::wstring shell, text;
    if (!Wide(gQVShellCommand, shell) || !Wide(command, text)) {
        r_error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    // A command of dir "a b" becomes /C "dir "a b"" after the shell's name; cmd.exe then strips
    // the outermost pair and keeps the inner quotes.
    std::wstring line = shell + L" /C \"" + text + L"\"";
    Pipe output;
    PROCESS_INFORMATION info = {};
    DWORD error = 0;
    if (!SpawnCollecting(line, output, info, error)) {
        r_error = int32_t(error);
        return false;
    }
    x_entry.process_id = int32_t(info.dwProcessId);
    x_entry.native = info.hProcess;
    x_entry.read_handle = new (std::nothrow) QVWindowsFileHandle(output.read, true, false, true);
    if (x_entry.read_handle == nullptr) {
        r_error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    // The file object owns the handle now; nulling it keeps the Pipe from closing it on return.
    output.read = nullptr;
    return true;
}

// Answers the bytes read, 0 when nothing waits yet, and -1 when the pipe has ended or failed. It
// peeks first because ReadFile on an empty pipe would block until the child writes.
int32_t QVPlatformPipeReadWaiting(void* pipe, void* buffer, uint32_t capacity) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(HANDLE(pipe), nullptr, 0, nullptr, &waiting, nullptr)) return -1;
    if (waiting == 0) return 0;
    DWORD got = 0;
    // With 5000 bytes waiting and a capacity of 4096, this reads 4096 and leaves 904 for the next
    // call. The capacity must be above 0, as a read of no bytes answers -1.
    if (!ReadFile(HANDLE(pipe), buffer, waiting < capacity ? waiting : capacity, &got, nullptr) ||
        got == 0)
        return -1;
    return int32_t(got);
}

// A missing handle counts as ended, and so does a wait that fails, so a polling caller does not
// wait forever on a bad handle.
bool QVPlatformChildEnded(int32_t, void* native) {
    return native == nullptr || WaitForSingleObject(HANDLE(native), 0) != WAIT_TIMEOUT;
}

void QVPlatformReaderPause(void*, int32_t, void* native) {
    // Waiting on the process instead of sleeping ends the pause as soon as the child exits.
    if (native != nullptr)
        WaitForSingleObject(HANDLE(native), 100);
    else
        Sleep(100);
}

// Closes the handle as well, but cannot null the caller's copy, which must not be used again.
void QVPlatformTerminateChild(int32_t, void* native) {
    if (native == nullptr) return;
    TerminateProcess(HANDLE(native), 0);
    CloseHandle(HANDLE(native));
}

// True with a null text means the target was opened, true with a text names the failure, and false
// means a code outside the lists below.
bool QVWindowsShellOpen(QVStringRef target, const char*& r_text) {
    r_text = nullptr;
    std::wstring wide;
    if (!Wide(target, wide)) {
        r_text = "no memory";
        return true;
    }
    // The returned HINSTANCE is no real handle, only a number to compare, hence the cast.
    auto code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code >= 32) return true;
    switch (code) {
        case 0:
        case SE_ERR_OOM:
            r_text = "no memory";
            return true;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case SE_ERR_ACCESSDENIED:
        case ERROR_BAD_FORMAT:
        case SE_ERR_SHARE:
            r_text = "can't open file";
            return true;
        case SE_ERR_ASSOCINCOMPLETE:
        case SE_ERR_NOASSOC:
            r_text = "no association";
            return true;
        case SE_ERR_DDETIMEOUT:
        case SE_ERR_DDEFAIL:
        case SE_ERR_DDEBUSY:
            r_text = "request failed";
            return true;
        default:
            return false;
    }
}

namespace {

// The first conversion call counts the units and the second fills them. The length is passed
// explicitly, so no terminator is counted; since a length of 0 is an error for the call, empty
// text returns early.
std::wstring WideOfUtf8(const std::string& text) {
    if (text.empty()) return std::wstring();
    int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(count > 0 ? count : 0), L'\0');
    if (count > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), count);
    return wide;
}

// One argument quoted so that the child's command-line parsing gives it back unchanged:
// backslashes are doubled only before a quote or the closing quote.
void AppendQuoted(const std::wstring& argument, std::wstring& x_line) {
    if (!x_line.empty()) x_line += L' ';
    // An empty argument must be quoted, or it would vanish from the line and shift those after it.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        x_line += argument;
        return;
    }
    x_line += L'"';
    size_t backslashes = 0;
    for (wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        // For a\"b the one backslash before the quote becomes 1 * 2 + 1 = 3, which the child reads
        // as one backslash and a literal quote. Before any other character the backslashes stay as
        // they are.
        x_line.append(unit == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        x_line += unit;
    }
    x_line.append(backslashes * 2, L'\\');
    x_line += L'"';
}

std::string ErrorText(DWORD code) {
    wchar_t* text = nullptr;
    DWORD count = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    // Line breaks are dropped so the message fits on one line, and each unit outside ASCII becomes
    // a question mark.
    for (DWORD i = 0; i < count; ++i)
        if (text[i] != L'\r' && text[i] != L'\n') result += text[i] < 0x80 ? char(text[i]) : '?';
    // FormatMessageW allocated the buffer itself, and such a buffer is released with LocalFree.
    if (text != nullptr) LocalFree(text);
    if (result.empty()) result = "error " + std::to_string(code);
    return result;
}

}  // namespace

bool QVRunProgram(const std::vector<std::string>& arguments, QVProgramRun& r_run) {
    r_run = QVProgramRun();
    std::wstring line;
    for (const std::string& argument : arguments)
        AppendQuoted(WideOfUtf8(argument), line);
    Pipe output;
    PROCESS_INFORMATION info = {};
    // Serves the empty argument list, where nothing is started and no call sets an error.
    DWORD error = ERROR_FILE_NOT_FOUND;
    if (arguments.empty() || !SpawnCollecting(line, output, info, error)) {
        r_run.failure = ErrorText(error);
        return false;
    }
    char buffer[16384];
    DWORD got = 0;
    // The output is drained before the wait: a child that fills the pipe blocks until someone
    // reads, so waiting first could hang both. The loop ends when the last writing end closes,
    // including any a grandchild inherited.
    while (ReadFile(output.read, buffer, sizeof buffer, &got, nullptr) && got != 0)
        r_run.output.append(buffer, got);
    // A child can close its output before it exits, and until then its exit code would read as
    // STILL_ACTIVE.
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    r_run.exit_status = int32_t(code);
    return true;
}
