// Child processes on POSIX: the process name is a command line split into arguments and run
// without a shell; output and error share one pipe, input is a second one.
#include "engine/platform/posix/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/open_processes.h"
#include "engine/platform/posix/file_handle.h"
#include "engine/platform/run_program.h"
#include "engine/platform/script_environment.h"
#include "engine/platform/shell.h"
#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "foundation/string_convert.h"

// POSIX leaves this declaration to the program. Spawn passes it on, so children inherit the
// engine's environment.
extern char** environ;

namespace {

// r_text changes only when both conversions succeed. Assigning to it can throw, so the callers
// here run this inside qv_system::Guarded.
bool Utf8Of(const std::u16string& units, std::string& r_text) {
    QVStringRef string;
    if (!qv_system::FromUnits(units, string)) return false;
    char* bytes = nullptr;
    bool ok = QVStringConvertToUTF8String(string, bytes);
    QVValueRelease(string);
    if (!ok) return false;
    r_text = bytes;
    QVMemoryDeallocate(bytes);
    return true;
}

// A writer to a child that has gone gets an error, not the signal that ends the engine.
void IgnoreBrokenPipes() {
    // The signal's disposition belongs to the whole process, so setting it once is enough.
    static bool done = false;
    if (done) return;
    signal(SIGPIPE, SIG_IGN);
    done = true;
}

// Owns both ends: ends[0] reads, ends[1] writes, and -1 marks an end that is closed or given away.
// Code that hands an end to a file handle must set it to -1, or the destructor closes the
// descriptor under its new owner.
struct Pipe {
    int ends[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of the children. The copies that dup2 makes in
    // Spawn lack the flag, so the child keeps just its standard streams.
    bool Make() { return pipe2(ends, O_CLOEXEC) == 0; }
    void Close(int which) {
        if (ends[which] >= 0) close(ends[which]);
        ends[which] = -1;
    }
    ~Pipe() {
        Close(0);
        Close(1);
    }
};

// Starts the arguments with the child's input from in_fd (or nothing) and its output and
// error into out_fd (or nothing); 0 or an errno value.
int Spawn(const std::vector<std::string>& arguments, int in_fd, int out_fd, pid_t& r_pid) {
    // Without arguments argv[0] would be null, and there is no program to look for.
    if (arguments.empty()) return ENOENT;
    std::vector<char*> argv;
    // The pointers lead into the strings of the arguments, which outlive the spawn call; the list
    // must end with a null.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
    if (in_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
        posix_spawn_file_actions_adddup2(&actions, out_fd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // The actions run in the order they were added, so descriptor 1 is already open when it is
        // copied to 2.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // Looks the program up in PATH when its name has no slash. The error comes back as the result,
    // not in errno.
    int status = posix_spawnp(&r_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// Output can wait in two places: in the data the entry already holds and in the pipe itself.
// FIONREAD counts the pipe's bytes without taking them.
bool HoldsUnread(const QVOpenProcess& entry) {
    if (entry.held != nullptr && QVDataGetLength(entry.held) != 0) return true;
    if (entry.read_handle == nullptr) return false;
    int descriptor = int(reinterpret_cast<intptr_t>(entry.read_handle->GetBuffer()));
    int waiting = 0;
    return ioctl(descriptor, FIONREAD, &waiting) == 0 && waiting > 0;
}

// Follows the shells' convention: a child that exits with 3 gives 3, one killed by signal 9 gives
// 137.
int32_t ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

}  // namespace

int QVPosixStartProcess(QVStringRef name, QVStringRef document, uint32_t mode) {
    std::u16string line;
    std::vector<std::u16string> units;
    std::vector<std::string> arguments;
    if (!qv_system::Units(name, line) || !qv_system::SplitCommandLine(line, units)) return ENOMEM;
    if (document != nullptr && !QVStringIsEmpty(document)) {
        std::u16string extra;
        if (!qv_system::Units(document, extra)) return ENOMEM;
        // Added after the split, so a document named "my notes.txt" stays one argument.
        units.push_back(extra);
    }
    if (!qv_system::Guarded([&] {
            for (const std::u16string& argument : units) {
                arguments.emplace_back();
                if (!Utf8Of(argument, arguments.back())) return false;
            }
            return true;
        }))
        return ENOMEM;
    // Mode 3 only reads, 0 and 4 only write, 5 does both. In another mode the child gets no pipe
    // and its streams go to /dev/null.
    bool reads = mode == 3 || mode == 5;
    bool writes = mode == 0 || mode == 4 || mode == 5;
    Pipe input, output;
    if ((writes && !input.Make()) || (reads && !output.Make())) return errno;
    IgnoreBrokenPipes();
    pid_t pid = 0;
    int status = Spawn(arguments, writes ? input.ends[0] : -1, reads ? output.ends[1] : -1, pid);
    if (status != 0) return status;
    uint32_t index;
    if (!QVOpenProcessesAppend(name, mode, index)) {
        // The child already runs, but without an entry nothing would ever collect it: it is killed
        // and waited for here, so no zombie remains.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return ENOMEM;
    }
    QVOpenProcess& entry = gQVOpenProcesses[index];
    entry.process_id = int32_t(pid);
    if (reads) {
        // The handle takes over the engine's end only once it exists. The child's ends stay in the
        // Pipe objects and close on return; if the engine kept the write end of the output, its
        // reader would never see the end.
        entry.read_handle = new (std::nothrow) QVPosixFileHandle(output.ends[0], true, false, true);
        if (entry.read_handle != nullptr) output.ends[0] = -1;
    }
    if (writes) {
        entry.write_handle = new (std::nothrow) QVPosixFileHandle(input.ends[1], true, false, true);
        if (entry.write_handle != nullptr) input.ends[1] = -1;
    }
    return 0;
}

bool QVPlatformCollectChild(QVOpenProcess& x_entry) {
    // An id of 0 means there is no child left to wait for, so the stored flag answers.
    if (x_entry.process_id == 0) return x_entry.ended;
    int status = 0;
    pid_t done = waitpid(pid_t(x_entry.process_id), &status, WNOHANG);
    if (done == 0) return false;
    // A failed wait, as for a child that was already collected, counts as ended with exit code 0.
    x_entry.exit_code = done > 0 ? ExitCode(status) : 0;
    x_entry.process_id = 0;
    x_entry.ended = true;
    return true;
}

void QVPosixCheckProcesses(void) {
    for (uint32_t i = 0; i < gQVOpenProcessCount; ++i) {
        QVOpenProcess& entry = gQVOpenProcesses[i];
        // This test looks without collecting, so the exit status is still there for
        // QVPlatformCollectChild.
        if (entry.process_id == 0 || !QVPlatformChildEnded(entry.process_id, nullptr)) continue;
        // Its output is read first: this entry and the later ones wait for the next visit.
        if (HoldsUnread(entry)) return;
        (void)QVPlatformCollectChild(entry);  // it ended: collected
        sched_yield();
    }
}

void QVPosixKill(int32_t process_id, int32_t signal_number) {
    // To kill, 0 and negative ids mean whole process groups. Collected entries have the id 0, so a
    // positive id can match only a child not yet collected.
    if (process_id <= 0) return;
    // Only children this engine started: any other id is left alone.
    for (uint32_t i = 0; i < gQVOpenProcessCount; ++i) {
        if (gQVOpenProcesses[i].process_id == process_id) {
            kill(pid_t(process_id), signal_number);
            QVProcessReaderStop(gQVOpenProcesses[i]);
            return;
        }
    }
}

void QVPosixKillAll(void) {
    for (uint32_t i = 0; i < gQVOpenProcessCount; ++i) {
        QVOpenProcess& entry = gQVOpenProcesses[i];
        if (entry.process_id == 0) continue;
        // Children without a pipe to the engine get no signal and may outlive it.
        if (entry.read_handle != nullptr || entry.write_handle != nullptr)
            kill(pid_t(entry.process_id), SIGTERM);
        // The reader stops before the pipes close, since a closed descriptor's number can be
        // reused for another file.
        QVProcessReaderStop(entry);
        QVOpenProcessClosePipes(entry);
        int status = 0;
        // Collected when it went at once; otherwise it is left to the system.
        if (waitpid(pid_t(entry.process_id), &status, WNOHANG) > 0) entry.process_id = 0;
        entry.ended = true;
    }
}

bool QVPlatformStartShellChild(QVStringRef command, QVOpenProcess& x_entry, int32_t& r_error) {
    r_error = 0;
    std::u16string shell_units, command_units;
    std::string shell_text, command_text;
    if (!qv_system::Units(gQVShellCommand, shell_units) ||
        !qv_system::Units(command, command_units) || !qv_system::Guarded([&] {
            return Utf8Of(shell_units, shell_text) && Utf8Of(command_units, command_text);
        })) {
        r_error = ENOMEM;
        return false;
    }
    Pipe output;
    if (!output.Make()) {
        r_error = errno;
        return false;
    }
    IgnoreBrokenPipes();
    pid_t pid = 0;
    // The command is one argument of the shell's "-c": nothing needs quoting.
    std::vector<std::string> arguments = {shell_text, "-c", command_text};
    int status = Spawn(arguments, -1, output.ends[1], pid);
    // While the engine holds a write end of its own, the pipe never reports that every writer has
    // gone.
    output.Close(1);
    if (status != 0) {
        r_error = status;
        return false;
    }
    // Stored before the handle is made: when that allocation fails, the entry still names the
    // running child.
    x_entry.process_id = int32_t(pid);
    x_entry.read_handle = new (std::nothrow) QVPosixFileHandle(output.ends[0], true, false, true);
    if (x_entry.read_handle == nullptr) {
        r_error = ENOMEM;
        return false;
    }
    output.ends[0] = -1;
    return true;
}

// Gives the number of bytes read, 0 when nothing waits yet, or -1 when the pipe has ended or
// failed. It asks for no more than is waiting, so the read does not block.
int32_t QVPlatformPipeReadWaiting(void* pipe, void* buffer, uint32_t capacity) {
    int descriptor = int(reinterpret_cast<intptr_t>(pipe));
    int waiting = 0;
    if (ioctl(descriptor, FIONREAD, &waiting) != 0) return -1;
    if (waiting <= 0) {
        // Nothing waits: a pipe every writer closed has ended.
        pollfd check = {descriptor, POLLIN, 0};
        // The count is taken again because the child may write and close between the first count
        // and the poll. Those bytes then give 0 here, and the next call reads them.
        if (poll(&check, 1, 0) > 0 && (check.revents & (POLLHUP | POLLERR)) != 0 &&
            ioctl(descriptor, FIONREAD, &waiting) == 0 && waiting <= 0)
            return -1;
        return 0;
    }
    // With 5000 bytes waiting and room for 4096, 4096 are read and 904 stay for the next call.
    ssize_t got =
        read(descriptor, buffer, uint32_t(waiting) < capacity ? size_t(waiting) : capacity);
    return got > 0 ? int32_t(got) : -1;
}

bool QVPlatformChildEnded(int32_t process_id, void*) {
    if (process_id <= 0) return true;
    // WNOWAIT leaves the child to be collected by the table's scan.
    siginfo_t info = {};
    // A failed call means there is no such child to wait for, which counts as ended.
    if (waitid(P_PID, id_t(process_id), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
    // With WNOHANG the call also succeeds while the child runs, and si_pid then stays 0.
    return info.si_pid != 0;
}

void QVPlatformReaderPause(void* pipe, int32_t, void*) {
    pollfd check = {int(reinterpret_cast<intptr_t>(pipe)), POLLIN, 0};
    // Waits at most 100 ms, less when data or a hang-up arrives. The result is not needed: the
    // next read finds out which it was.
    poll(&check, 1, 100);
}

void QVPlatformTerminateChild(int32_t process_id, void*) {
    if (process_id <= 0) return;
    kill(pid_t(process_id), SIGKILL);
    // SIGKILL cannot be caught, so the wait is for a child on its way out. Only an interrupted
    // wait is repeated; another error ends the loop.
    while (waitpid(pid_t(process_id), nullptr, 0) < 0 && errno == EINTR) {
    }
}

int QVPosixLaunch(QVStringRef target) {
    std::u16string units;
    std::string text;
    if (!qv_system::Units(target, units) ||
        !qv_system::Guarded([&] { return Utf8Of(units, text); }))
        return ENOMEM;
    pid_t pid = 0;
    std::vector<std::string> arguments = {"xdg-open", text};
    int status = Spawn(arguments, -1, -1, pid);
    if (status != 0) return -1;
    // The opener hands the document on and ends; one that lingers is left running.
    for (int round = 0; round < 100; ++round) {
        int wait_status = 0;
        pid_t done = waitpid(pid, &wait_status, WNOHANG);
        if (done == pid) return ExitCode(wait_status);
        if (done < 0) return 0;
        // 100 rounds of 50 ms hold the caller for about 5 s at most; after that the launch counts
        // as a success.
        usleep(50000);
    }
    return 0;
}

bool QVRunProgram(const std::vector<std::string>& arguments, QVProgramRun& r_run) {
    // Clears what an earlier run left, since the output below is appended.
    r_run = QVProgramRun();
    Pipe output;
    if (!output.Make()) {
        r_run.failure = std::strerror(errno);
        return false;
    }
    pid_t pid = 0;
    int status = Spawn(arguments, -1, output.ends[1], pid);
    output.Close(1);
    if (status != 0) {
        r_run.failure = std::strerror(status);
        return false;
    }
    char buffer[16384];
    for (;;) {
        // The output is read to its end before the child is waited for. The other way round, a
        // child that fills the pipe would block in its write and never exit. The end comes only
        // because the engine's write end was closed above.
        ssize_t got = read(output.ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        r_run.output.append(buffer, size_t(got));
    }
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    r_run.exit_status = ExitCode(wait_status);
    // True means that the program ran; whether it succeeded is in exit_status.
    return true;
}

// No other scripting language is installed where this system runs.
QVScriptEnvironment* QVPlatformCreateScriptEnvironment(QVStringRef) {
    return nullptr;
}

QVScriptEnvironment* QVPlatformCreateUntrustedScriptEnvironment(QVStringRef) {
    return nullptr;
}
