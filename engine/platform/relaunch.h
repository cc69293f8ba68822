// The single-instance hand-over's records, the same on every system: the 56-byte instance
// record a pid file holds, the pid file's name, and the arguments a hand-over text carries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Little-endian, written to the pid file as it is.
struct QVInstanceRecord {
    // The program file's volume serial and file index (high, low) and a zero word, else the MD5
    // of its path.
    uint32_t program[4];
    // The MD5 of the main stack's name.
    uint32_t application[4];
    uint32_t time;
    uint32_t process_id;
    // The hidden display window, 0 without a display.
    uint64_t window;
    // 0 in the file; the process opened for a running instance in the list of them.
    uint64_t process;
};
static_assert(sizeof(QVInstanceRecord) == 56, "the pid file holds 56 bytes");

// The folder under the per-user application data folder that holds the pid files.
constexpr const char kQVRelaunchFolderName[] = "._Tessaly_.";

// "._" the eight identity words "_" the process id ".pid", in lower-case hexadecimal.
std::string QVRelaunchPidFileName(const QVInstanceRecord& record);
// The same with "????????" for the process id: the files of every instance of this identity.
std::string QVRelaunchPidFilePattern(const QVInstanceRecord& record);
// The arguments of a hand-over text: every "\" made "/", white space between arguments, a
// double-quoted run one argument without its quotes, empty arguments dropped.
std::vector<std::u16string> QVRelaunchSplitArguments(std::u16string text);
