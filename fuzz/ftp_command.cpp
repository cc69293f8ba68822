// The FTP kit's command lines and client paths: any bytes parse without a fault, a verb is two
// to four upper-case letters, and a resolved path is absolute with no part that climbs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "externals/service/tambFTPD/kit/ftp_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ZFCommand command = ZFParseCommand(text);
    if (command.status == ZFCommandStatus::kOk) {
        if (command.verb.size() < 2 || command.verb.size() > 4) std::abort();
        for (char c : command.verb)
            if (c < 'A' || c > 'Z') std::abort();
    }
    // The first line is the current folder, the rest the path.
    size_t split = text.find('\n');
    std::string_view current = split == std::string_view::npos ? "/" : text.substr(0, split);
    std::string_view path = split == std::string_view::npos ? text : text.substr(split + 1);
    std::string resolved = ZFResolvePath(current, path);
    if (resolved.empty()) return 0;
    if (resolved.front() != '/') std::abort();
    std::string parts = resolved + "/";
    if (parts.find("/../") != std::string::npos || parts.find("/./") != std::string::npos ||
        (resolved != "/" && parts.find("//") != std::string::npos))
        std::abort();
    return 0;
}
