#include "externals/service/tambFTPD/kit/ftp_session.h"

#include <initializer_list>
#include <string_view>

#include "externals/sdk/platform/files.h"

namespace {

// What a client sent and a reply repeats cannot end the reply line early. (The text comes in
// pieces, not joined by operator+, which gcc 12 at -O2 warns of wrongly.)
std::string Reply(int32_t code, std::initializer_list<std::string_view> pieces) {
    std::string line = std::to_string(code);
    line.push_back(' ');
    for (std::string_view piece : pieces)
        for (char c : piece)
            if (c != '\r' && c != '\n') line.push_back(c);
    line.append("\r\n");
    return line;
}

// Replies quote a path with its double quotes doubled.
std::string Quoted(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    quoted.push_back('"');
    return quoted;
}

}  // namespace

std::string ZFSession::ChangeFolder(const std::string& argument) {
    std::string resolved = ZFResolvePath(current_, argument);
    std::string file;
    // The file is the canonical one, its links followed already.
    ZPFileInfo info;
    if (resolved.empty() || !ZFFileInsideRoot(root_, resolved, file) ||
        !ZPFiles::Info(file, info) || !info.folder)
        return Reply(550, {"No such directory"});
    current_ = resolved;
    return Reply(250, {"OK. Current directory is ", current_});
}

std::string ZFSession::Answer(std::string_view line) {
    ZFCommand command = ZFParseCommand(line);
    switch (command.status) {
        case ZFCommandStatus::kEmpty:
        case ZFCommandStatus::kBadVerb:
            return Reply(500, {"Unknown command"});
        case ZFCommandStatus::kTooLong:
            return Reply(500, {"Line too long"});
        case ZFCommandStatus::kOk:
            break;
    }
    const std::string& verb = command.verb;
    const std::string& argument = command.argument;
    if (verb == "QUIT") {
        ended_ = true;
        return Reply(221, {"Goodbye"});
    }
    if (verb == "NOOP") return Reply(200, {"Zzz..."});
    if (verb == "SYST") return Reply(215, {"UNIX Type: L8"});
    if (verb == "FEAT")
        return "211-Extensions supported:\r\n EPSV\r\n PASV\r\n SIZE\r\n211 End.\r\n";
    if (verb == "USER") {
        logged_in_ = false;
        account_ = argument;
        have_account_ = true;
        return Reply(331, {"User ", argument, " OK. Password required"});
    }
    if (verb == "PASS") {
        if (!have_account_) return Reply(503, {"Login with USER first"});
        have_account_ = false;
        bool anonymous = account_ == "anonymous" || account_ == "ftp";
        if ((anonymous && options_.no_anonymous) || host_.Authenticate(account_, argument) < 1)
            return Reply(530, {"Login authentication failed"});
        logged_in_ = true;
        current_.assign(1, '/');  // (not = "/": gcc 12 warns of that wrongly at -O2)
        return Reply(230, {"OK. Current directory is /"});
    }
    if (!logged_in_) return Reply(530, {"You aren't logged in"});
    if (verb == "PWD") return Reply(257, {Quoted(current_), " is your current location"});
    if (verb == "CWD") return ChangeFolder(argument.empty() ? "/" : argument);
    if (verb == "CDUP") return ChangeFolder("..");
    if (verb == "TYPE") {
        if (argument == "A" || argument == "a" || argument == "I" || argument == "i" ||
            argument == "L 8")
            return Reply(200, {"TYPE is now ", argument});
        return Reply(504, {"Unknown TYPE: ", argument});
    }
    if (verb == "SITE") {
        size_t space = argument.find(' ');
        std::string word = argument.substr(0, space);
        for (char& c : word)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        std::string rest = space == std::string::npos ? "" : argument.substr(space + 1);
        int32_t code = 0;
        std::string text;
        if (!host_.Site(word, rest, code, text)) return Reply(500, {"SITE: Unknown command"});
        return Reply(code, {text});
    }
    return Reply(502, {"Command not implemented"});
}
