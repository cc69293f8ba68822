// The FTP kit's reading of what a client sends: one command line split into its verb and
// argument, and a client's path turned into a path inside the served folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longer lines are refused whole: a client cannot make the server hold more than this.
constexpr size_t kZFMaxCommandLine = 4096;

enum class ZFCommandStatus { kOk, kEmpty, kTooLong, kBadVerb };

struct ZFCommand {
    ZFCommandStatus status = ZFCommandStatus::kEmpty;
    // Upper-cased, two to four letters.
    std::string verb;
    // Everything after the one space that follows the verb, as sent.
    std::string argument;
};

// One line as received, with or without its CR LF (or a bare LF).
ZFCommand ZFParseCommand(std::string_view line);

// The path the client names, resolved against its current folder (both in the served folder's
// own terms, beginning with "/"): "." and empty parts dropped, ".." going up but never above
// "/". The answer begins with "/" and has no trailing "/" except for the root itself; a path
// holding a zero byte answers empty (no such path).
std::string ZFResolvePath(std::string_view current, std::string_view path);

// The file a resolved path names under the served folder, with every symbolic link on the way
// followed: false when that leaves the folder (or the folder itself cannot be read). A file
// that does not exist yet (STOR, MKD) is judged by the folders above it.
[[nodiscard]] bool ZFFileInsideRoot(const std::string& root, const std::string& resolved,
                                    std::string& r_file);
