// What the program entry asks of the operating system: the stacks the engine runs on, the
// parent's console, the start-up error shown without a console, and the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef void (*QVStackBody)(void* context);

extern "C" {

// Runs the body on a fiber of the calling thread with a stack of that reserve in bytes (64 KiB
// of it committed at first) and returns once the body has ended; the fiber is deleted from
// here, never from itself. The calling thread becomes a fiber first where the system asks it
// (Windows). False when no such stack can be made.
[[nodiscard]] bool QVPlatformRunOnStack(uint32_t reserve, QVStackBody body, void* context);
// Attaches to the console of the process that started this one, when it has one, so that a
// program without a console of its own still writes to its standard streams (Windows).
void QVAttachParentConsole(void);
// Shows the start-up error where there are no standard streams (a message box on Windows;
// the standard error stream elsewhere).
void QVPlatformShowStartupError(const char* caption, const char* text);
// The program's instance (Windows), for window classes and resources.
extern void* gQVInstance;
// Before anything else runs: the instance kept, and no system error boxes for missing drives.
void QVPlatformProcessStart(void* instance);
// Once the foundation runs, and after it finished: the thread's OLE and its text-services
// manager (Windows; their failures are ignored).
void QVPlatformServicesStart(void);
void QVPlatformServicesFinish(void);

// Whether the 8-bit command line hands the process to the elevated runner: "-elevated-slave"
// and the eight hexadecimal digits of the requesting thread's id, nothing more.
[[nodiscard]] bool QVPlatformIsElevatedRunnerLine(const char* line);
// The elevated runner's main with the entry's own arguments; its exit code.
int32_t QVElevatedRunnerMain(void* instance, void* previous, char* line, int32_t show);

}  // extern "C"

// Where the arguments begin in a command line: after the program name (quoted up to its
// closing quote, else up to the first white space), one character and the white space after
// it, but never past the end of the line.
template <typename Char>
size_t QVCommandLineTailOffset(const Char* line, size_t length) {
    auto blank = [](Char unit) {
        return unit == Char(' ') || (unit >= Char('\t') && unit <= Char('\r'));
    };
    size_t at = 0;
    if (length > 0 && line[0] == Char('"')) {
        at = 1;
        while (at < length && line[at] != Char('"'))
            ++at;
        if (at < length) ++at;
    } else {
        while (at < length && !blank(line[at]))
            ++at;
    }
    if (at < length) ++at;
    while (at < length && blank(line[at]))
        ++at;
    return at;
}

// The program's own path, then its command-line arguments, as native texts, on a system whose
// programs receive one command line (Windows): every "\" of it becomes "/" before it is split.
// r_tail is what follows the program name. False when the system cannot give them.
[[nodiscard]] bool QVPlatformCopyArguments(std::vector<std::string>& r_arguments,
                                           std::string& r_tail);
