// Child processes with two extra pipes on POSIX systems.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "foundation/system/child_process.h"

// Runs a child process that reads commands on descriptor 3 and writes answers on descriptor 4,
// with further helpers for finding programs and for temporary folders. QVSPipedChildStart fills a
// QVSPipedChild with the process id and the parent's two pipe ends, which the pipe functions then
// use. QVSPipedChildWait and QVSPipedChildKill reap the process and set the id to -1, so a number
// the system may reuse is not signalled later. Neither closes the pipes; that takes a call of
// QVSPipedChildClosePipes.
extern char** environ;

namespace {

void CloseDescriptor(int descriptor) {
    if (descriptor >= 0) close(descriptor);
}

// A pipe whose ends sit above the descriptors the child is given (0 to 4), so placing them at 3
// and 4 in the child never clobbers the other end, and closes on exec in the parent.
bool MakeHighPipe(int r_ends[2], uint32_t& r_error) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        r_error = uint32_t(errno);
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        // Takes the lowest free descriptor from 10 upwards. The original end is closed whether or
        // not this works, and errno is read before that close can change it.
        r_ends[i] = fcntl(ends[i], F_DUPFD_CLOEXEC, 10);
        if (r_ends[i] < 0) r_error = uint32_t(errno);
        close(ends[i]);
    }
    if (r_ends[0] >= 0 && r_ends[1] >= 0) return true;
    // One of the two duplicates may exist; CloseDescriptor passes over the negative one.
    CloseDescriptor(r_ends[0]);
    CloseDescriptor(r_ends[1]);
    return false;
}

// Unlike the wall clock, this one does not jump when the time is set, so deadlines stay right.
double MonotonicSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool ReapIfEnded(QVSPipedChild& child) {
    if (child.id <= 0) return true;
    int status = 0;
    pid_t reaped = waitpid(pid_t(child.id), &status, WNOHANG);
    // ECHILD means there is no such child left to wait for, for example because it was reaped
    // elsewhere. Counting it as ended keeps QVSPipedChildWait from polling until its deadline.
    if (reaped == pid_t(child.id) || (reaped < 0 && errno == ECHILD)) {
        child.id = -1;
        return true;
    }
    return false;
}

bool DeleteTreeAt(int parent, const char* name, int depth) {
    // Deeper than any folder the browser's cache makes: a loop of bind mounts stops here.
    if (depth > 64) return false;
    // Files and symbolic links go in this one call. A folder makes it fail with EISDIR on Linux or
    // EPERM by POSIX, and only those two lead on to the descent; an entry already gone counts as
    // deleted.
    if (unlinkat(parent, name, 0) == 0) return true;
    if (errno != EISDIR && errno != EPERM) return errno == ENOENT;
    // O_NOFOLLOW refuses a symbolic link put in the folder's place since the call above, so the
    // descent does not follow it out of the tree.
    int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    // On success the listing owns the descriptor and closedir closes it; only the failure branch
    // has to close it directly.
    DIR* listing = fdopendir(folder);
    if (listing == nullptr) {
        close(folder);
        return false;
    }
    bool all = true;
    while (dirent* entry = readdir(listing)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        // A failed entry is remembered but does not stop the loop, so as much as possible is
        // deleted.
        if (!DeleteTreeAt(dirfd(listing), entry->d_name, depth + 1)) all = false;
    }
    closedir(listing);
    if (unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) all = false;
    return all;
}

}  // namespace

bool QVSPipedChildStart(const std::string& executable, const std::vector<std::string>& arguments,
                        QVSPipedChild& r_child, uint32_t& r_error) {
    r_error = 0;
    int commands[2] = {-1, -1};
    int answers[2] = {-1, -1};
    if (!MakeHighPipe(commands, r_error)) return false;
    if (!MakeHighPipe(answers, r_error)) {
        CloseDescriptor(commands[0]);
        CloseDescriptor(commands[1]);
        return false;
    }
    std::vector<char*> argv;
    // The array borrows its pointers from executable and arguments, which must stay unchanged
    // until the spawn returns. The first word is the executable's path, and a null pointer ends
    // the list.
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The child performs these actions in the order they are added. Descriptor 1 must be open
    // before 2 is copied from it. The copies at 3 and 4 do not inherit close-on-exec, so they
    // survive into the new program while the high originals close.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
    posix_spawn_file_actions_adddup2(&actions, answers[1], 4);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 5);
#endif
    // A group of its own: a forced end reaches the processes the child starts, and a
    // terminal's interrupt meant for us does not reach the child first.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Ignored and blocked signals carry over into a new program. The child therefore gets
    // SIGPIPE's default action and an empty mask, whatever the parent has set.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t id = -1;
    int failed = posix_spawn(&id, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child has its own copies. If the parent kept answers[1] open, it would not see the end
    // of the answers when the child exits; if it kept commands[0], a write to a dead child would
    // not fail with EPIPE.
    close(commands[0]);
    close(answers[1]);
    if (failed != 0) {
        // posix_spawn returns its error number instead of setting errno.
        r_error = uint32_t(failed);
        close(commands[1]);
        close(answers[0]);
        return false;
    }
    r_child.id = id;
    r_child.to_child = commands[1];
    r_child.from_child = answers[0];
    return true;
}

bool QVSPipedChildWait(QVSPipedChild& child, uint32_t timeout_ms) {
    double deadline = MonotonicSeconds() + timeout_ms / 1000.0;
    for (;;) {
        // The child is tested before the deadline, so a timeout of 0 still notices one that has
        // ended. With 12 ms the tests fall at about 0, 5, 10 and 15 ms, and the last gives up.
        if (ReapIfEnded(child)) return true;
        if (MonotonicSeconds() >= deadline) return false;
        timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void QVSPipedChildKill(QVSPipedChild& child) {
    if (child.id <= 0) return;
    // The negative number addresses the process group, which bears the child's id because the
    // spawn asked for group 0. The child alone is the fallback.
    if (kill(-pid_t(child.id), SIGKILL) != 0) kill(pid_t(child.id), SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this waits without a limit; reaping keeps the child from
    // remaining a zombie.
    while (waitpid(pid_t(child.id), &status, 0) < 0 && errno == EINTR) {
    }
    child.id = -1;
}

// The -1 values make a repeated call harmless. Closing to_child also gives the child an end of
// file on its commands.
void QVSPipedChildClosePipes(QVSPipedChild& child) {
    CloseDescriptor(int(child.to_child));
    CloseDescriptor(int(child.from_child));
    child.to_child = -1;
    child.from_child = -1;
}

bool QVSPipeWriteAll(intptr_t pipe, const void* bytes, size_t count, uint32_t& r_error) {
    // SIGPIPE is held back for this thread while it writes, and one it caused is taken out of
    // the pending set, so a reader that went away is an answer, not the end of the program.
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    bool was_pending = false;
    sigset_t pending;
    if (sigpending(&pending) == 0) was_pending = sigismember(&pending, SIGPIPE) == 1;
    auto next = static_cast<const char*>(bytes);
    bool written = true;
    r_error = 0;
    while (count > 0) {
        ssize_t done = write(int(pipe), next, count);
        if (done < 0) {
            if (errno == EINTR) continue;
            r_error = uint32_t(errno);
            written = false;
            break;
        }
        // A pipe may take only part of the data: of 70000 bytes, 65536 may go first and 4464 on
        // the next pass.
        next += done;
        count -= size_t(done);
    }
    // A SIGPIPE that was pending before the call is not ours and stays. The zero timeout keeps
    // this from blocking if none is there.
    if (!written && r_error == EPIPE && !was_pending) {
        timespec zero = {0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    // The mask is restored only after the signal was taken out, since unblocking it earlier would
    // deliver it.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

// Gives 1 when a read will not block, 0 on a timeout and -1 on failure. A closed far end also
// counts as ready, and QVSPipeRead then returns 0.
int QVSPipeWaitReadable(intptr_t pipe, uint32_t timeout_ms) {
    pollfd watched = {int(pipe), POLLIN, 0};
    for (;;) {
        int ready = poll(&watched, 1, int(timeout_ms));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return -1;
        return ready > 0 ? 1 : 0;
    }
}

int64_t QVSPipeRead(intptr_t pipe, void* buffer, size_t capacity) {
    for (;;) {
        ssize_t done = read(int(pipe), buffer, capacity);
        if (done < 0 && errno == EINTR) continue;
        return int64_t(done);
    }
}

bool QVSProcessIsSuperuser(void) {
    return geteuid() == 0;
}

bool QVSProgramFolder(std::string& r_folder) {
    std::string path(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink adds no NUL and does not report a cut-off, so a completely filled buffer is treated
    // as a failure.
    if (length <= 0 || size_t(length) >= path.size()) return false;
    path.resize(size_t(length));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    // "/usr/bin/app" gives "/usr/bin"; for "/app" the slash is at 0 and one character is kept,
    // giving "/".
    r_folder = path.substr(0, slash == 0 ? 1 : slash);
    return true;
}

bool QVSFileIsExecutable(const std::string& path) {
    struct stat facts;
    // Folders have execute permission too, so the regular-file test is needed besides access.
    if (stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return false;
    return access(path.c_str(), X_OK) == 0;
}

bool QVSExecutableFindOnPath(const std::string& name, std::string& r_path) {
    if (name.empty() || name.find('/') != std::string::npos) return false;
    const char* search = getenv("PATH");
    if (search == nullptr) return false;
    std::string folders(search);
    size_t start = 0;
    // The bound includes the size itself: for "/bin:" the last pass starts at 5, finds an empty
    // entry and moves start to 6.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry means the current folder, which is never searched for a program that
        // we run on the user's behalf.
        if (end > start) {
            std::string candidate = folders.substr(start, end - start) + "/" + name;
            // Relative entries are skipped like empty ones, so the result does not depend on the
            // current folder.
            if (candidate[0] == '/' && QVSFileIsExecutable(candidate)) {
                r_path = candidate;
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

bool QVSTemporaryFolderCreate(const char* prefix, std::string& r_path, uint32_t& r_error) {
    const char* base = getenv("TMPDIR");
    if (base == nullptr || base[0] != '/') base = "/tmp";
    std::string pattern = std::string(base) + "/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen name over the X's in pattern and creates the folder for this user
    // only.
    if (mkdtemp(pattern.data()) == nullptr) {
        r_error = uint32_t(errno);
        return false;
    }
    r_path = pattern;
    return true;
}

bool QVSFolderDeleteTree(const std::string& path) {
    if (path.empty()) return false;
    return DeleteTreeAt(AT_FDCWD, path.c_str(), 0);
}
