#include "externals/service/tambFTPD/kit/ftp_command.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

ZFCommand ZFParseCommand(std::string_view line) {
    ZFCommand command;
    if (line.size() > kZFMaxCommandLine) {
        command.status = ZFCommandStatus::kTooLong;
        return command;
    }
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return command;
    size_t space = line.find(' ');
    std::string_view verb = line.substr(0, space);
    if (verb.size() < 2 || verb.size() > 4) {
        command.status = ZFCommandStatus::kBadVerb;
        return command;
    }
    std::string upper;
    for (char c : verb) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter) {
            command.status = ZFCommandStatus::kBadVerb;
            return command;
        }
        upper += char(c >= 'a' ? c - 'a' + 'A' : c);
    }
    command.verb = std::move(upper);
    if (space != std::string_view::npos) command.argument = std::string(line.substr(space + 1));
    command.status = ZFCommandStatus::kOk;
    return command;
}

std::string ZFResolvePath(std::string_view current, std::string_view path) {
    if (path.find('\0') != std::string_view::npos || current.find('\0') != std::string_view::npos)
        return "";
    std::vector<std::string_view> parts;
    auto walk = [&parts](std::string_view text) {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('/', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view part = text.substr(start, end - start);
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            start = end + 1;
        }
    };
    // An absolute path starts again at the root.
    if (path.empty() || path.front() != '/') walk(current);
    walk(path);
    std::string resolved;
    for (std::string_view part : parts) {
        resolved += '/';
        resolved += part;
    }
    return resolved.empty() ? "/" : resolved;
}

bool ZFFileInsideRoot(const std::string& root, const std::string& resolved, std::string& r_file) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path base = fs::canonical(root, error);
    if (error || resolved.empty() || resolved.front() != '/') return false;
    // weakly_canonical follows the links of the part that exists and keeps the rest as given;
    // the rest has no ".." left, so only links can lead out.
    fs::path file = fs::weakly_canonical(base / resolved.substr(1), error);
    if (error) return false;
    auto [at_base, at_file] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (at_base != base.end()) return false;
    r_file = file.string();
    return true;
}
