// The FTP kit's server: a listening socket, one thread per client, and the commands that need
// a data connection (passive only) on top of the session's conversation.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "externals/sdk/platform/network.h"
#include "externals/service/tambFTPD/kit/ftp_session.h"

// What the server tells the one who embeds it, besides what a session asks.
class ZFServerHost : public ZFSessionHost {
public:
    virtual void LoggedIn() = 0;
    virtual void LoggedOut() = 0;
    // Priorities are syslog's (3 error, 6 information).
    virtual void Log(int32_t priority, const std::string& message) = 0;
};

struct ZFServerOptions {
    ZFSessionOptions session;
    // --allowdotfiles: names beginning with "." are listed.
    bool dot_files = false;
    // Empty for every address.
    std::string address;
    uint16_t port = 21;
};

// The settings of an argument vector; options the kit does not know are ignored.
ZFServerOptions ZFParseArguments(int argc, const char* const* argv);
// "ADDRESS,PORT" (or a bare ",PORT" for every address); false leaves the options as they were.
[[nodiscard]] bool ZFParseBind(const std::string& text, ZFServerOptions& r_options);

class ZFServer {
public:
    ZFServer(ZFServerHost& host, std::string root, ZFServerOptions options);
    ~ZFServer();

    // Serves until Shutdown; false (at once, with a log line) when the socket cannot listen.
    [[nodiscard]] bool Run();
    // From any thread: Run returns once every client's thread has ended.
    void Shutdown();

private:
    struct Client;
    void Serve(Client& client);

    ZFServerHost& host_;
    std::string root_;
    ZFServerOptions options_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::list<std::unique_ptr<Client>> clients_;
};
