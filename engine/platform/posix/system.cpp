// The POSIX form of the operating-system interface. Native paths are the engine's own "/"
// paths, so the conversions are the identity and relative paths resolve against the current
// folder; the calls take the paths as UTF-8.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/platform/environment.h"
#include "engine/platform/open_processes.h"
#include "engine/platform/posix/file_handle.h"
#include "engine/platform/posix/processes.h"
#include "engine/platform/shell.h"
#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "engine/platform/text_convert.h"
#include "foundation/auto_ref.h"
#include "foundation/list.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"

using qv_system::Guarded;

namespace {

// ---- Text -----------------------------------------------------------------------------------

// A path as a zero-terminated UTF-8 text, owned.
struct Utf8 {
    // Null until Make fills it, and freed with the object, so a pointer taken from it must not
    // outlive the Utf8. OpenDevice tests for null to see whether it got a control string.
    char* text = nullptr;
    Utf8() = default;
    // A copy would make two objects free the same text.
    Utf8(const Utf8&) = delete;
    Utf8& operator=(const Utf8&) = delete;
    ~Utf8() { QVMemoryDeallocate(text); }
    // A null string fails here, before any system call, so callers return false without recording
    // a new errno. Use one object per text: nothing here frees an earlier one before Make writes
    // again.
    bool Make(QVStringRef string) {
        return string != nullptr && QVStringConvertToUTF8String(string, text);
    }
};

bool FromBytes(const char* bytes, QVStringRef& r_string) {
    size_t length = std::strlen(bytes);
    // Linux names are plain bytes and need not be valid UTF-8. When this conversion fails, its
    // error is cleared and the bytes are read as native characters, so the second attempt does not
    // start with an error pending.
    if (QVStringCreateWithBytes(bytes, length, kQVStringEncodingUTF8, false, r_string)) return true;
    QVErrorReset();
    return QVStringCreateWithNativeChars(bytes, length, r_string);
}

bool Empty(QVStringRef& r_string) {
    // The answer for "nothing there" where the call itself succeeded, as in GetDevices or an
    // unknown name in GetSpecialFolder.
    return QVStringCreateWithChars(nullptr, 0, r_string);
}

// ---- Clock and timer ------------------------------------------------------------------------

uint32_t MonotonicTick() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Worked out in 64 bits before it is cut down: 12 s and 345678901 ns give 12345.
    uint64_t ms = uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
    // Keeps the low 32 bits, so the tick starts over after 4294967296 ms, about 49.7 days. Ticks
    // should be compared by unsigned difference, not by size.
    uint32_t tick = uint32_t(ms);
    return tick == 0 ? 1 : tick;  // 0 stands for "no base tick"
}

double WallClock() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The integer division drops everything below a millisecond: 1234567 ns counts as 0.001 s.
    return double(now.tv_sec) + double(now.tv_nsec / 1000000) / 1000.0;
}

// The abort-check heartbeat: a thread that raises the flag once a period until it is told to
// stop.
class PeriodicTimer {
public:
    // True from a successful Start until Stop has joined the thread.
    bool Running() const { return thread_.joinable(); }

    void Start(uint32_t period_ms) {
        // Start needs Running() to be false, since assigning over a joinable std::thread ends the
        // program. Resetting the flag allows a restart after Stop, and needs no lock because no
        // thread is there to read it yet.
        stop_ = false;
        try {
            thread_ = std::thread([this, period_ms] {
                std::unique_lock<std::mutex> lock(mutex_);
                while (!stop_) {
                    // The wait gives up the mutex while it sleeps, which lets Stop in. With the
                    // condition given, a spurious wake-up goes back to sleep: true means stop,
                    // false means that a full period has passed.
                    if (wake_.wait_for(lock, std::chrono::milliseconds(period_ms),
                                       [this] { return stop_; }))
                        break;
                    // Raising a flag that is still up changes nothing, so periods nobody reacted
                    // to do not pile up.
                    gQVSystemAbortCheck.store(true);
                }
            });
        } catch (...) {
            // No thread: the abort check simply does not run.
        }
    }

    void Stop() {
        // Makes a second Stop harmless: Finalize calls it and the destructor calls it again.
        if (!thread_.joinable()) return;
        {
            // The flag changes under the mutex so that it cannot slip in between the thread's test
            // and its sleep, which would lose the notification and make the join wait out a
            // period. The block ends before the join, because the thread needs the mutex to leave
            // its wait.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Destroying a std::thread that is still joinable would end the program.
    ~PeriodicTimer() { Stop(); }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_ as long as the thread runs.
    bool stop_ = false;
};

// ---- Folders --------------------------------------------------------------------------------

bool StatPath(QVStringRef path, struct stat& r_info, bool follow = true) {
    Utf8 bytes;
    if (QVStringIsEmpty(path) || !bytes.Make(path)) return false;
    // With follow false a symbolic link is examined itself, so a link whose target is gone still
    // counts as present. LongFilePath relies on this.
    return (follow ? stat(bytes.text, &r_info) : lstat(bytes.text, &r_info)) == 0;
}

// A path without one trailing "/", the root excepted.
bool WithoutTrailingSlash(QVStringRef path, QVStringRef& r_path) {
    uint32_t length = QVStringGetLength(path);
    // "/tmp/" becomes "/tmp", "/" stays, and "/a//" loses only one slash and becomes "/a/".
    if (length > 1 && QVStringGetCharAtIndex(path, length - 1) == u'/')
        return QVStringCopySubstring(path, QVRange{0, length - 1}, r_path);
    // The unchanged path gets its own reference, so the caller releases the result the same way in
    // both cases.
    r_path = QVValueRetain(path);
    return true;
}

bool EnvironmentFolder(const char* name, QVStringRef& r_path) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, which lets the callers go on to their
    // fallback.
    return value != nullptr && *value != '\0' && FromBytes(value, r_path);
}

// $HOME followed by a relative folder.
bool HomeFolder(const char* below, QVStringRef& r_path) {
    QVAutoStringRef home;
    if (!EnvironmentFolder("HOME", home.Out())) return false;
    // Without a folder below it the result is the home folder itself; with HOME=/home/u, ".config"
    // gives "/home/u/.config".
    if (below == nullptr) {
        r_path = home.Take();
        return true;
    }
    return QVStringFormat(r_path, "%@/%s", home.Get(), below);
}

// The folder an XDG user-dirs entry names ("XDG_DESKTOP_DIR="$HOME/Desktop""), if any.
bool XdgUserFolder(const char* key, QVStringRef& r_path) {
    QVAutoStringRef config, file;
    // The settings file lies in XDG_CONFIG_HOME, or in ~/.config when that is not set.
    if (!EnvironmentFolder("XDG_CONFIG_HOME", config.Out()) && !HomeFolder(".config", config.Out()))
        return false;
    if (!QVStringFormat(file.Out(), "%@/user-dirs.dirs", config.Get())) return false;
    Utf8 name;
    if (!name.Make(file)) return false;
    FILE* stream = std::fopen(name.text, "r");
    if (stream == nullptr) return false;
    char line[1024];
    bool found = false;
    size_t key_length = std::strlen(key);
    while (!found && std::fgets(line, sizeof line, stream) != nullptr) {
        // The "=" must follow the key directly, so a longer key that begins the same way does not
        // match. Reading line[key_length] is in bounds: after an equal prefix it is at worst the
        // terminating zero.
        if (std::strncmp(line, key, key_length) != 0 || line[key_length] != '=') continue;
        char* value = line + key_length + 1;
        size_t length = std::strcspn(value, "\r\n");
        value[length] = '\0';
        // The value "$HOME/Desktop" with its quotes is 15 characters: the last one becomes the end
        // of the text and the pointer moves past the first. The minimum of 2 keeps a single quote
        // from serving as both.
        if (length >= 2 && value[0] == '"' && value[length - 1] == '"') {
            value[length - 1] = '\0';
            value += 1;
        }
        // Only paths below $HOME or absolute ones are taken; for other values the search goes on.
        // A bare "$HOME/" gives the home folder with a trailing slash, which GetSpecialFolder
        // removes.
        if (std::strncmp(value, "$HOME/", 6) == 0) {
            found = HomeFolder(value + 6, r_path);
        } else if (value[0] == '/') {
            found = FromBytes(value, r_path);
        }
    }
    std::fclose(stream);
    return found;
}

bool ProgramFolder(QVStringRef& r_path) {
    QVAutoRef<QVSLibraryRef> program;
    QVAutoStringRef path;
    // Any function of this binary would do: the library system is asked which loaded image holds
    // the address, and that image's path gives the folder.
    if (!QVSLibraryCreateWithAddress(reinterpret_cast<const void*>(&MonotonicTick),
                                     program.Out()) ||
        !QVSLibraryCopyPath(program, path.Out()))
        return false;
    uint32_t length = QVStringGetLength(path);
    uint32_t end = length;
    // Walks back until end lies just behind the last "/". For "/opt/x/engine" end is 7 and the
    // result is "/opt/x".
    while (end > 0 && QVStringGetCharAtIndex(path, end - 1) != u'/')
        --end;
    // Without any "/" the path is handed back whole.
    if (end == 0) {
        r_path = path.Take();
        return true;
    }
    // Drops the slash itself, except for a program directly in the root: for "/engine" end is 1,
    // and the one character "/" is kept.
    return QVStringCopySubstring(path, QVRange{0, end > 1 ? end - 1 : 1}, r_path);
}

// The Linux place of a named folder: false when it has none.
bool SpecialFolderPath(int32_t id, QVStringRef& r_path) {
    // The user's own XDG choice comes before the fixed folder under $HOME. When neither can be
    // formed the answer is false, which GetSpecialFolder turns into an empty path.
    switch (id) {
        case 0:
            return XdgUserFolder("XDG_DESKTOP_DIR", r_path) || HomeFolder("Desktop", r_path);
        case 5:
            return XdgUserFolder("XDG_DOCUMENTS_DIR", r_path) || HomeFolder("Documents", r_path);
        case 26:
            return EnvironmentFolder("XDG_DATA_HOME", r_path) || HomeFolder(".local/share", r_path);
        // Built on the folder of case 26, so it follows XDG_DATA_HOME as well; without that
        // variable it is ~/.local/share/fonts.
        case 20: {
            QVAutoStringRef support;
            return SpecialFolderPath(26, support.Out()) &&
                   QVStringFormat(r_path, "%@/fonts", support.Get());
        }
        case 40:
            return HomeFolder(nullptr, r_path);
        default:
            return false;
    }
}

uint32_t ClampTime(time_t seconds) {
    // Times before 1970 become 0 and times too large for 32 bits stop at 4294967295 instead of
    // wrapping round to an early date.
    return seconds < 0 ? 0 : seconds > time_t(UINT32_MAX) ? UINT32_MAX : uint32_t(seconds);
}

// ---- Serial settings ------------------------------------------------------------------------

speed_t BaudConstant(long baud) {
    // termios speeds are codes, not the numbers themselves, so each rate needs its own case. B0 is
    // no usable rate, since setting it hangs up the line, and so it can stand for "not supported".
    switch (baud) {
        case 110:
            return B110;
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return B0;
    }
}

// Applies a "baud=9600 parity=N data=8 stop=1" control string to the terminal settings.
bool ApplyControlString(const char* text, termios& x_settings) {
    // Raw mode gives 8 data bits, no parity, no echo and no line editing, and the items of the
    // text are laid over that. Speed and stop bits are not part of raw mode, so without "baud" or
    // "stop" the line keeps what it had.
    cfmakeraw(&x_settings);
    // CLOCAL ignores the modem's carrier line, so a device that does not drive it can still be
    // used; CREAD switches the receiver on.
    x_settings.c_cflag |= CLOCAL | CREAD;
    const char* p = text;
    while (*p != '\0') {
        while (*p == ' ' || *p == '\t' || *p == ',')
            ++p;
        if (*p == '\0') break;
        const char* key = p;
        while (*p != '\0' && *p != '=' && *p != ' ')
            ++p;
        // A word without "=" spoils the whole string. On any false the settings may be half
        // changed, so the caller must throw them away.
        if (*p != '=') return false;
        size_t key_length = size_t(p - key);
        const char* value = ++p;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != ',')
            ++p;
        size_t value_length = size_t(p - value);
        // Also guarantees that value[0], which the items below look at, belongs to this value.
        if (value_length == 0) return false;
        // Compares length as well as letters, because the key is not zero-terminated within the
        // text. Case does not matter.
        auto is = [&](const char* name) {
            return std::strlen(name) == key_length && strncasecmp(key, name, key_length) == 0;
        };
        // Setting bit 0x20 makes an ASCII letter lower case: 'N' (0x4E) becomes 'n' (0x6E).
        char first = char(value[0] | 0x20);
        if (is("baud")) {
            speed_t speed = BaudConstant(std::strtol(value, nullptr, 10));
            // Refused before it reaches the settings, where B0 would ask for a hang-up.
            if (speed == B0) return false;
            cfsetispeed(&x_settings, speed);
            cfsetospeed(&x_settings, speed);
        } else if (is("parity")) {
            // Both bits go first, so "n" needs nothing more and a repeated item replaces the
            // earlier one. Odd parity needs PARENB too, as PARODD only chooses the kind.
            x_settings.c_cflag &= ~tcflag_t(PARENB | PARODD);
            if (first == 'e')
                x_settings.c_cflag |= PARENB;
            else if (first == 'o')
                x_settings.c_cflag |= PARENB | PARODD;
            else if (first != 'n')
                return false;
        } else if (is("data")) {
            static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
            if (value[0] < '5' || value[0] > '8' || value_length != 1) return false;
            // The size is a field of several bits, so the old one is cleared before the new one
            // goes in. For "8" the index is 3, which is CS8.
            x_settings.c_cflag = (x_settings.c_cflag & ~tcflag_t(CSIZE)) | kSizes[value[0] - '5'];
        } else if (is("stop")) {
            if (value[0] == '2')
                x_settings.c_cflag |= CSTOPB;
            else if (value[0] == '1')
                x_settings.c_cflag &= ~tcflag_t(CSTOPB);
            else
                return false;
        } else if (is("xon") || is("to") || is("odsr") || is("octs") || is("dtr") || is("rts") ||
                   is("idsr")) {
            // Handshake settings the terminal driver has no counterpart for are accepted.
        } else {
            // An unknown key is an error, so a misspelt setting is noticed instead of being
            // dropped.
            return false;
        }
    }
    // Reads return at once with what has arrived.
    x_settings.c_cc[VMIN] = 0;
    x_settings.c_cc[VTIME] = 0;
    return true;
}

// ---- The system object ----------------------------------------------------------------------

class QVPosixSystem : public QVSystemInterface {
public:
    void* QueryService(uint32_t) override { return nullptr; }

    bool Initialize() override {
        // Classification and collation follow the user; numbers never do.
        std::setlocale(LC_CTYPE, "");
        std::setlocale(LC_COLLATE, "");
        // In a locale with a decimal comma, the C library would write and read 3,14 instead of
        // 3.14.
        std::setlocale(LC_NUMERIC, "C");
        input_ = OpenStdFile(kQVStdInput);
        output_ = OpenStdFile(kQVStdOutput);
        error_ = OpenStdFile(kQVStdError);
        qv_system::ClockReset(clock_, MonotonicTick, WallClock);
        // Only a missing command is filled in; one that is already set stays. Finalize puts the
        // variable back to null, so a later Initialize creates it anew.
        if (gQVShellCommand == nullptr && !QVStringCreateWithCString("/bin/sh", gQVShellCommand))
            return false;
        return true;
    }

    void Finalize() override {
        // The thread goes first, so the abort flag is no longer raised while the rest is taken
        // down.
        timer_.Stop();
        // The loop runs over the addresses of the members, so QVIOClose is given the member itself
        // and not a copy of it.
        for (QVIOHandle** handle : {&input_, &output_, &error_})
            QVIOClose(*handle);
        QVValueRelease(gQVShellCommand);
        gQVShellCommand = nullptr;
    }

    void Debug(QVStringRef text) override {
        Utf8 bytes;
        if (bytes.Make(text)) std::fprintf(stderr, "%s\n", bytes.text);
    }

    double GetCurrentTime() override {
        return qv_system::ClockRead(clock_, MonotonicTick, WallClock);
    }

    bool GetVersion(QVStringRef& r_version) override {
        struct utsname names;
        if (uname(&names) != 0) return QVStringFormat(r_version, "Linux");
        return QVStringFormat(r_version, "Linux %s", names.release);
    }

    bool GetMachine(QVStringRef& r_machine) override { return QVSInfoGetArchitecture(r_machine); }

    bool GetAddress(QVStringRef& r_address) override {
        // The array has one zeroed byte more than gethostname is told of, so a name that is cut
        // off still ends in a zero.
        char host[65] = {};
        QVAutoStringRef program;
        if (gethostname(host, 64) != 0) return QVStringFormat(r_address, "unknown");
        QVAutoRef<QVSLibraryRef> library;
        if (QVSLibraryCreateWithAddress(reinterpret_cast<const void*>(&MonotonicTick),
                                        library.Out()))
            (void)QVSLibraryCopyPath(library, program.Out());  // no path: the host alone
        // A path that could not be found is not a failure of this call, so the error left behind
        // is cleared and the text ends after the colon.
        if (program == nullptr) QVErrorReset();
        return QVStringFormat(r_address, "%s:%@", host,
                              program != nullptr ? program.Get() : kQVEmptyString);
    }

    uint32_t GetProcessId() override { return QVSystemGetProcessId(); }

    void SetPeriodicTimer(double seconds) override {
        if (gQVNoUserInterface) return;
        if (seconds == 0) {
            timer_.Stop();
            return;
        }
        // A running timer keeps its period; to change it, stop it with 0 first. This also upholds
        // the condition that Start needs.
        if (timer_.Running()) return;
        double period = seconds * 1000;
        // The period is held between 1 ms and 86400000 ms, one day: 0.05 s gives 50 ms, and 0.0001
        // s gives 1 ms instead of a thread that never rests.
        timer_.Start(period < 1 ? 1 : period > 86400000 ? 86400000 : uint32_t(period));
    }

    void Sleep(double seconds) override {
        if (seconds <= 0) return;
        timespec wait;
        wait.tv_sec = time_t(seconds);
        // What is left after the whole seconds, in nanoseconds: 1.25 s is split into 1 and
        // 250000000.
        wait.tv_nsec = long((seconds - double(wait.tv_sec)) * 1e9);
        // nanosleep stores the time still to go in the same variable, so after a signal the loop
        // sleeps only the rest and the full time is kept.
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    }

    bool SetEnv(QVStringRef name, QVStringRef value) override {
        return QVSystemSetEnvironmentVariable(name, value);
    }

    bool GetEnv(QVStringRef name, QVStringRef& r_value) override {
        return QVSystemGetEnvironmentVariable(name, r_value);
    }

    bool CreateFolder(QVStringRef path) override {
        // The process umask takes its bits away from 0777, so with 022 the folder gets 0755.
        return Call(path, [](const char* p) { return mkdir(p, 0777) == 0; });
    }
    bool DeleteFolder(QVStringRef path) override {
        return Call(path, [](const char* p) { return rmdir(p) == 0; });
    }
    bool DeleteFile(QVStringRef path) override {
        // For a symbolic link this removes the link, not the file it points to.
        return Call(path, [](const char* p) { return unlink(p) == 0; });
    }

    bool RenameFile(QVStringRef old_path, QVStringRef new_path) override {
        Utf8 from, to;
        // An existing file under the new name is replaced in one step. Between two file systems
        // rename fails, and nothing here falls back to copying.
        return from.Make(old_path) && to.Make(new_path) && Check(rename(from.text, to.text) == 0);
    }
    bool BackupFile(QVStringRef old_path, QVStringRef new_path) override {
        return RenameFile(old_path, new_path);
    }
    bool UnbackupFile(QVStringRef old_path, QVStringRef new_path) override {
        QVAutoStringRef from, to;
        // Unlike BackupFile this goes through QVFileRename, which is why both paths are first
        // turned into the engine's form.
        return QVPathFromNative(old_path, from.Out()) && QVPathFromNative(new_path, to.Out()) &&
               QVFileRename(from, to);
    }

    bool CreateAlias(QVStringRef target, QVStringRef alias) override {
        Utf8 from, to;
        // The target is stored as written, so a relative one is later read from the alias's folder
        // and not from the current one. The target need not exist.
        return from.Make(target) && to.Make(alias) && Check(symlink(from.text, to.text) == 0);
    }

    // Aliases are symbolic links: anything else resolves to nothing.
    bool ResolveAlias(QVStringRef alias, QVStringRef& r_target) override {
        QVAutoStringRef resolved;
        Utf8 bytes;
        struct stat info;
        // lstat looks at the link itself; stat would follow it and never report a link. A path
        // that is no link fails quietly, without a result text.
        if (!ResolvePath(alias, resolved.Out()) || !bytes.Make(resolved) ||
            lstat(bytes.text, &info) != 0 || !S_ISLNK(info.st_mode))
            return false;
        // Follows the whole chain of links to its end, so it fails when the final target is
        // missing. With a null buffer the result comes from malloc and goes back through free.
        char* target = realpath(bytes.text, nullptr);
        if (target == nullptr) {
            errno_ = errno;
            QVSystemSetResultText("can't get");
            return false;
        }
        bool ok = FromBytes(target, r_target);
        std::free(target);
        return ok;
    }

    bool GetCurrentFolder(QVStringRef& r_path) override {
        // With a null buffer and size 0 the C library allocates as much as the path needs, so
        // there is no length limit here; the result must be freed.
        char* folder = getcwd(nullptr, 0);
        if (folder == nullptr) return Check(false);
        bool ok = FromBytes(folder, r_path);
        std::free(folder);
        return ok;
    }

    bool SetCurrentFolder(QVStringRef path) override {
        // The current folder belongs to the whole process, so relative paths on every thread
        // change their meaning with it.
        return Call(path, [](const char* p) { return chdir(p) == 0; });
    }

    bool GetSpecialFolder(QVStringRef name, QVStringRef& r_path) override {
        std::u16string text;
        if (!qv_system::Units(name, text)) return false;
        QVAutoStringRef found;
        bool known = false;
        // The prefix test and the exact length together make a comparison for equality without
        // regard to case: "Temporary" matches, "temporaryfiles" does not.
        if (qv_system::StartsWithCaseless(text, u"temporary") && text.size() == 9) {
            known = EnvironmentFolder("TMPDIR", found.Out()) || QVStringFormat(found.Out(), "/tmp");
        } else if ((qv_system::StartsWithCaseless(text, u"engine") && text.size() == 6) ||
                   (qv_system::StartsWithCaseless(text, u"resources") && text.size() == 9)) {
            known = ProgramFolder(found.Out());
        } else {
            int32_t id;
            known = qv_system::SpecialFolderId(text, id) && SpecialFolderPath(id, found.Out());
        }
        if (!known) {
            // An unknown name is answered with success and an empty path, so errors left by the
            // failed lookups must not stay pending.
            QVErrorReset();
            return Empty(r_path);
        }
        // An existing folder is returned as an absolute path. One that does not exist yet fails
        // here; its error is cleared and the path is given as it was found.
        if (LongFilePath(found, r_path)) return true;
        QVErrorReset();
        return WithoutTrailingSlash(found, r_path);
    }

    bool GetFreeDiskSpace(double& r_bytes) override {
        struct statvfs info;
        if (statvfs(".", &info) != 0) return Check(false);
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Multiplying as
        // double avoids an integer overflow on large disks.
        r_bytes = double(info.f_bavail) * double(info.f_frsize);
        return true;
    }

    bool GetDevices(QVStringRef& r_devices) override { return Empty(r_devices); }
    bool GetDrives(QVStringRef& r_drives) override { return QVStringFormat(r_drives, "/"); }

    bool FileExists(QVStringRef path) override {
        struct stat info;
        QVAutoStringRef bare;
        // The slash is cut off first because stat refuses "file/" for a plain file. Whatever
        // exists and is not a folder counts as a file, devices included; a link is judged by its
        // target.
        return !QVStringIsEmpty(path) && WithoutTrailingSlash(path, bare.Out()) &&
               StatPath(bare, info) && !S_ISDIR(info.st_mode);
    }

    bool FolderExists(QVStringRef path) override {
        struct stat info;
        QVAutoStringRef bare;
        return !QVStringIsEmpty(path) && WithoutTrailingSlash(path, bare.Out()) &&
               StatPath(bare, info) && S_ISDIR(info.st_mode);
    }

    bool FileIsReadOnly(QVStringRef path) override {
        struct stat info;
        Utf8 bytes;
        if (!StatPath(path, info) || !bytes.Make(path)) return false;
        // A folder counts as read-only whatever its permissions are, while a path that does not
        // exist does not.
        return S_ISDIR(info.st_mode) || access(bytes.text, W_OK) != 0;
    }

    void ProbeFile(QVStringRef path, QVFileProbe& r_probe) override {
        uint32_t length = QVStringGetLength(path);
        // A trailing "/" is read differently by the single questions.
        if (length == 0 || QVStringGetCharAtIndex(path, length - 1) == u'/')
            return QVSystemInterface::ProbeFile(path, r_probe);
        // Cleared first, so a path that cannot be examined reports false for all three. One stat
        // serves every answer, and they match FileExists, FolderExists and FileIsReadOnly.
        r_probe = QVFileProbe{};
        struct stat info;
        Utf8 bytes;
        if (!bytes.Make(path) || stat(bytes.text, &info) != 0) return;
        r_probe.is_folder = S_ISDIR(info.st_mode);
        r_probe.is_file = !r_probe.is_folder;
        r_probe.is_read_only = r_probe.is_folder || access(bytes.text, W_OK) != 0;
    }

    bool ChangePermissions(QVStringRef path, uint16_t mode) override {
        // The mask keeps the permission bits with setuid, setgid and sticky, and drops anything
        // above them.
        return Call(path, [mode](const char* p) { return chmod(p, mode_t(mode & 07777)) == 0; });
    }

    uint16_t SetUmask(uint16_t mask) override { return uint16_t(umask(mode_t(mask & 0777))); }

    // Read without changing it: setting it to 0 and back would race other threads' files.
    uint16_t GetUmask() override {
        if (FILE* stream = std::fopen("/proc/self/status", "r")) {
            char line[256];
            unsigned mask = 0;
            bool found = false;
            // The line holds the mask in octal, and the blank in the pattern also matches the tab
            // after the colon: "0022" is read as 18.
            while (!found && std::fgets(line, sizeof line, stream) != nullptr)
                found = std::sscanf(line, "Umask: %o", &mask) == 1;
            std::fclose(stream);
            if (found) return uint16_t(mask & 0777);
        }
        // Reached when /proc is not mounted or has no such line.
        return QVSystemInterface::GetUmask();
    }

    QVIOHandle* OpenFile(QVStringRef path, uint32_t mode) override {
        return OpenFileAllowingMap(path, mode, false);
    }

    QVIOHandle* OpenFileAllowingMap(QVStringRef path, uint32_t mode, bool may_map) override {
        Utf8 bytes;
        if (!bytes.Make(path)) return nullptr;
        QVIOHandle* handle = QVPosixOpenFile(bytes.text, mode, may_map, false);
        // Copied at once, before another library call can change errno.
        if (handle == nullptr) errno_ = errno;
        return handle;
    }

    QVIOHandle* OpenNewFile(QVStringRef path, uint16_t permissions, bool& r_applied) override {
        // Set before the first return, so a failed open never claims that the permissions were
        // applied.
        r_applied = false;
        Utf8 bytes;
        if (!bytes.Make(path)) return nullptr;
        QVIOHandle* handle = QVPosixCreateFile(bytes.text, permissions, r_applied);
        if (handle == nullptr) errno_ = errno;
        return handle;
    }

    QVIOHandle* OpenStdFile(int32_t which) override {
        int descriptor = which == kQVStdInput ? 0 : which == kQVStdOutput ? 1 : 2;
        // Numbers other than the three known ones are turned away here, so the 2 chosen above is
        // used for the error stream alone.
        if (which != kQVStdInput && which != kQVStdOutput && which != kQVStdError) return nullptr;
        return new (std::nothrow) QVPosixFileHandle(descriptor, true, which == kQVStdInput, false);
    }

    QVIOHandle* OpenDevice(QVStringRef path, uint32_t mode) override {
        Utf8 bytes;
        if (!bytes.Make(path)) return nullptr;
        QVIOHandle* handle = QVPosixOpenFile(bytes.text, mode, true, true);
        if (handle == nullptr) {
            errno_ = errno;
            return nullptr;
        }
        // For this handle the buffer pointer carries the descriptor number; it is not an address
        // to read from.
        int descriptor = int(reinterpret_cast<intptr_t>(handle->GetBuffer()));
        if (!isatty(descriptor)) return handle;
        // A terminal is a serial line: it gets the serial control string.
        Utf8 control;
        // If the conversion fails, the text stays null and the default settings below are used.
        if (gQVSerialControlString != nullptr) control.Make(gQVSerialControlString);
        termios settings;
        // Reads the current settings, changes the copy and writes it back, so the line is not
        // touched when the control string is refused.
        if (tcgetattr(descriptor, &settings) != 0 ||
            !ApplyControlString(
                control.text != nullptr ? control.text : "baud=9600 parity=N data=8 stop=1",
                settings) ||
            tcsetattr(descriptor, TCSANOW, &settings) != 0) {
            // Saved before Close, which may change errno. The handle is closed here because the
            // caller gets only null.
            errno_ = errno;
            QVSystemSetResultText("SetCommState error");
            handle->Close();
            return nullptr;
        }
        return handle;
    }

    bool GetTemporaryFileName(QVStringRef& r_path) override {
        QVAutoStringRef name, folder, pattern;
        // Asks for the folder by its name, so TMPDIR is respected just as for a script that asks
        // for "temporary".
        if (!QVStringCreateWithCString("temporary", name.Out()) ||
            !GetSpecialFolder(name, folder.Out()) ||
            !QVStringFormat(pattern.Out(), "%@/tmpXXXXXX", folder.Get()))
            return false;
        Utf8 bytes;
        if (!bytes.Make(pattern)) return false;
        // Made here, exclusively: nobody else can take the name before the caller uses it.
        int descriptor = mkstemp(bytes.text);
        // A failure here still returns true with an empty path; the reason is kept in errno_.
        if (descriptor < 0) {
            errno_ = errno;
            return Empty(r_path);
        }
        // Only the descriptor is closed. The empty file stays behind to hold the name, so the
        // caller receives the path of a file that exists.
        close(descriptor);
        // mkstemp wrote the chosen letters over the X's in this buffer, so the name is read from
        // here and not from pattern.
        return FromBytes(bytes.text, r_path);
    }

    bool ListFolderEntries(QVStringRef folder, QVSystemFolderEntryCallback callback,
                           void* context) override {
        QVAutoStringRef current;
        if (folder == nullptr) {
            if (!GetCurrentFolder(current.Out())) return false;
            // current keeps the reference until the function returns, so folder stays valid while
            // it is in use.
            folder = current;
        }
        Utf8 bytes;
        if (!bytes.Make(folder)) return false;
        DIR* listing = opendir(bytes.text);
        if (listing == nullptr) return Check(false);
        // Entries are looked up relative to the open folder, so the listing holds even if the
        // current folder changes meanwhile. The descriptor belongs to listing and goes with
        // closedir.
        int descriptor = dirfd(listing);
        bool ok = true;
        while (ok) {
            errno = 0;
            dirent* item = readdir(listing);
            if (item == nullptr) break;
            // Only the folder itself is left out; ".." is passed to the callback like any other
            // entry.
            if (std::strcmp(item->d_name, ".") == 0) continue;
            struct stat info;
            // The first call follows links, so a link to a folder is listed as a folder. The
            // second describes a link whose target is missing by the link itself.
            if (fstatat(descriptor, item->d_name, &info, 0) != 0 &&
                fstatat(descriptor, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;  // gone meanwhile
            QVAutoStringRef name;
            if (!FromBytes(item->d_name, name.Out())) {
                // Ends the listing with false, though the callback has already received the
                // entries before this one.
                ok = false;
                break;
            }
            // name is released at the end of each round, so a callback that wants to keep it must
            // take its own reference.
            QVSystemFolderEntry entry;
            entry.name = name;
            entry.data_size = uint64_t(info.st_size);
            entry.creation_time = ClampTime(info.st_ctime);
            entry.modification_time = ClampTime(info.st_mtime);
            entry.access_time = ClampTime(info.st_atime);
            entry.user_id = info.st_uid;
            entry.group_id = info.st_gid;
            entry.permissions = uint32_t(info.st_mode & 07777);
            entry.file_id = uint64_t(info.st_ino);
            entry.is_folder = S_ISDIR(info.st_mode);
            callback(context, entry);
        }
        closedir(listing);
        return ok;
    }

    bool PathToNative(QVStringRef path, QVStringRef& r_native) override {
        // Null is answered with the empty string, and the result is retained in either case, so
        // the caller always has one reference to release.
        r_native = QVValueRetain(path != nullptr ? path : kQVEmptyString);
        return true;
    }

    bool PathFromNative(QVStringRef native, QVStringRef& r_path) override {
        r_path = QVValueRetain(native != nullptr ? native : kQVEmptyString);
        return true;
    }

    bool ResolvePath(QVStringRef path, QVStringRef& r_path) override {
        return ResolveNativePath(path, r_path);
    }

    bool LongFilePath(QVStringRef path, QVStringRef& r_path) override {
        QVAutoStringRef resolved;
        struct stat info;
        // Checks only that the entry exists, without following a final link. Links and ".." within
        // the path stay as they are.
        if (!ResolveNativePath(path, resolved.Out()) || !StatPath(resolved, info, false))
            return Check(false);
        return WithoutTrailingSlash(resolved, r_path);
    }

    bool ShortFilePath(QVStringRef path, QVStringRef& r_path) override {
        return LongFilePath(path, r_path);
    }

    bool Shell(QVStringRef command, QVDataRef& r_output, int32_t& r_status) override {
        // An empty command means that there is no shell to run anything with.
        if (QVStringIsEmpty(gQVShellCommand)) return false;
        int32_t error = 0;
        if (QVShellRun(command, r_output, r_status, error) == kQVShellDone) return true;
        // An error of 0 says that no system call was to blame, so the last recorded errno is left
        // standing.
        if (error != 0) errno_ = error;
        return false;
    }

    bool TextConvert(const void* source, uint32_t source_length, void* destination,
                     uint32_t capacity, uint32_t& r_written, uint8_t source_charset,
                     uint8_t other_charset) override {
        r_written = 0;
        uint32_t code_page = QVLanguageAnsiCodePage(QVCharsetToKeyboardLanguage(other_charset));
        // Lengths on the Unicode side are in bytes and a unit takes two: 10 bytes of source are 5
        // units, and 5 units written are reported as 10 bytes.
        if (source_charset == kQVTextConvertUnicode)
            return QVUnicodeToCodePageBytes(code_page, static_cast<const char16_t*>(source),
                                            source_length / 2, static_cast<char*>(destination),
                                            capacity, r_written);
        uint32_t units = 0;
        bool converted =
            QVCodePageBytesToUnicode(code_page, static_cast<const char*>(source), source_length,
                                     static_cast<char16_t*>(destination), capacity / 2, units);
        r_written = units * 2;
        return converted;
    }

    bool ConvertToUnicode(uint32_t code, const void* bytes, uint32_t length, void* destination,
                          uint32_t& x_capacity, uint32_t& r_written) override {
        r_written = 0;
        uint32_t code_page = QVConversionCodePage(code);
        // Empty input, or a code without a code page, counts as done with nothing written.
        if (length == 0 || code_page == 0) return true;
        uint32_t units = 0;
        if (!QVCodePageBytesToUnicode(code_page, static_cast<const char*>(bytes), length,
                                      static_cast<char16_t*>(destination), x_capacity / 2, units)) {
            // On failure the size goes back in bytes through x_capacity: 8 units give 16.
            // r_written stays 0.
            x_capacity = units * 2;
            return false;
        }
        r_written = units * 2;
        return true;
    }

    void CheckProcesses() override { QVPosixCheckProcesses(); }

    // Gives the errno saved by the failed operation, not the live one, which later library calls
    // may have overwritten.
    uint32_t GetSystemError() override { return uint32_t(errno_); }

    // There is no elevated runner: an elevated start is a plain one.
    bool StartProcess(QVStringRef name, QVStringRef document, uint32_t mode, bool) override {
        int error = QVPosixStartProcess(name, document, mode);
        if (error == 0) {
            // Clears the result text, so that a "not opened" from an earlier attempt is not taken
            // for this one.
            QVSystemSetResultText(nullptr);
            return true;
        }
        errno_ = error;
        QVSystemSetResultText("not opened");
        return false;
    }
    void CloseProcess(uint32_t index) override {
        if (index >= gQVOpenProcessCount) return;
        // The reader stops before the pipes are closed, so it is not left reading from descriptors
        // that are gone.
        QVProcessReaderStop(gQVOpenProcesses[index]);
        QVOpenProcessClosePipes(gQVOpenProcesses[index]);
        // The entry keeps its place in the table and the count does not change, so the indexes of
        // the other processes stay valid.
        gQVOpenProcesses[index].mode = 1;
    }
    void Kill(int32_t process_id, int32_t signal) override { QVPosixKill(process_id, signal); }
    void KillAll() override { QVPosixKillAll(); }

    bool Poll(double seconds, int32_t descriptor) override {
        // With no descriptor to watch, the time is simply slept away and nothing is ever ready.
        if (descriptor < 0) {
            Sleep(seconds);
            return false;
        }
        pollfd wait = {descriptor, POLLIN, 0};
        // 0.25 s becomes 250 ms. To poll a negative timeout means waiting without limit, so -1 s
        // returns only on an event or a signal. Hang-ups and errors also count as ready.
        return poll(&wait, 1, int(seconds * 1000)) > 0;
    }

    bool IsInteractiveConsole(int32_t descriptor) override {
        struct stat info;
        // Terminals are character devices; input or output redirected to a file or a pipe is not,
        // and answers false.
        return fstat(descriptor, &info) == 0 && S_ISCHR(info.st_mode);
    }

    int32_t GetErrno() override { return errno_; }
    void SetErrno(int32_t value) override { errno_ = value; }

    void LaunchDocument(QVStringRef document) override {
        int code = QVPosixLaunch(document);
        // Success clears the text, 2 and 3 have their own messages, negative codes share the one
        // for 3, and the remaining codes read "request failed".
        QVSystemSetResultText(code == 0               ? nullptr
                              : code == 2             ? "can't open file"
                              : code < 0 || code == 3 ? "no association"
                                                      : "request failed");
    }
    void LaunchUrl(QVStringRef url) override { LaunchDocument(url); }

    void DoAlternateLanguage(QVStringRef, QVStringRef) override {
        QVSystemSetResultText("alternate language not found");
    }

    bool GetAlternateLanguages(QVStringRef& r_list) override { return Empty(r_list); }

    bool GetDNSServers(QVStringRef& r_list) override {
        // The name servers the resolver is configured with.
        QVAutoListRef list;
        if (!QVListCreateMutable('\n', list.Out())) return false;
        if (FILE* stream = std::fopen("/etc/resolv.conf", "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, stream) != nullptr) {
                char address[256];
                // The leading blank in the pattern allows indented lines, and 255 leaves room for
                // the closing zero in address. Comments and other settings do not match and are
                // passed over.
                if (std::sscanf(line, " nameserver %255s", address) == 1 &&
                    !QVListAppendNativeChars(list.InOut(), address, std::strlen(address))) {
                    std::fclose(stream);
                    return false;
                }
            }
            std::fclose(stream);
        }
        // Without the file the list is empty, and that is still a success.
        return QVListCopyAsString(list, r_list);
    }

    void ShowMessageDialog(QVStringRef title, QVStringRef message) override {
        Utf8 head, body;
        if (head.Make(title) && body.Make(message))
            std::fprintf(stderr, "%s: %s\n", head.text, body.text);
    }

    bool ResolveNativePath(QVStringRef path, QVStringRef& r_path) override {
        if (QVStringIsEmpty(path)) return GetCurrentFolder(r_path);
        if (QVStringGetCharAtIndex(path, 0) == u'/') {
            // An absolute path is returned as it is, so "." and ".." in it are not worked out.
            r_path = QVValueRetain(path);
            return true;
        }
        QVAutoStringRef folder;
        // GetCurrentFolder runs first, so folder has at least one character when its last one is
        // read. In the root "a" gives "/a" and not "//a"; in "/home/u" it gives "/home/u/a".
        return GetCurrentFolder(folder.Out()) &&
               QVStringFormat(r_path,
                              QVStringGetCharAtIndex(folder, QVStringGetLength(folder) - 1) == u'/'
                                  ? "%@%@"
                                  : "%@/%@",
                              folder.Get(), path);
    }

private:
    // Records errno as the last error when the call failed.
    bool Check(bool done) {
        // Must come directly after the system call, since anything in between could replace errno.
        if (!done) errno_ = errno;
        return done;
    }

    template <typename F>
    bool Call(QVStringRef path, F action) {
        Utf8 bytes;
        // The action runs only when the path could be converted, so a bad path returns false and
        // leaves errno_ alone.
        return bytes.Make(path) && Check(action(bytes.text));
    }

    qv_system::Clock clock_;
    PeriodicTimer timer_;
    // The three standard handles live from Initialize to Finalize.
    QVIOHandle* input_ = nullptr;
    QVIOHandle* output_ = nullptr;
    QVIOHandle* error_ = nullptr;
    // Holds the last recorded failure. A later success does not clear it, so it means something
    // only after a call that failed.
    int32_t errno_ = 0;
};

}  // namespace

QVSystemInterface* QVSystemCreatePlatform(void) {
    // Null when memory runs out; otherwise the caller owns the object. It is not ready for use
    // until Initialize has run.
    return new (std::nothrow) QVPosixSystem();
}
