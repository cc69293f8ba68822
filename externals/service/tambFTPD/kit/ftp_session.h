// One client's conversation with the FTP kit, for the commands that need no data connection:
// logging in, moving between folders, and the site command. The answers are the reply lines
// the server sends.
#pragma once

#include <cstdint>
#include <string>

#include "externals/service/tambFTPD/kit/ftp_command.h"

// What the server asks of the one who embeds it.
class ZFSessionHost {
public:
    virtual ~ZFSessionHost() = default;
    // 1 or more accepts the login, anything else refuses it.
    virtual int32_t Authenticate(const std::string& account, const std::string& password) = 0;
    // A SITE command: false when no callback takes the word, else the reply code and text.
    virtual bool Site(const std::string& word, const std::string& argument, int32_t& r_code,
                      std::string& r_text) = 0;
};

struct ZFSessionOptions {
    // --noanonymous: "anonymous" and "ftp" may not log in.
    bool no_anonymous = false;
};

class ZFSession {
public:
    ZFSession(ZFSessionHost& host, const std::string& root, ZFSessionOptions options)
        : host_(host), root_(root), options_(options) {}

    // The reply to one command line, CR LF ended (several lines for FEAT).
    std::string Answer(std::string_view line);

    bool LoggedIn() const { return logged_in_; }
    bool Ended() const { return ended_; }
    // The current folder, in the served folder's own terms.
    const std::string& Current() const { return current_; }

private:
    std::string ChangeFolder(const std::string& argument);

    ZFSessionHost& host_;
    std::string root_;
    ZFSessionOptions options_;
    std::string account_;
    bool have_account_ = false;
    bool logged_in_ = false;
    bool ended_ = false;
    std::string current_ = "/";
};
