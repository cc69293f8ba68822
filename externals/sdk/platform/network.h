// TCP sockets for the servers externals run: listening, accepting, reading and writing. The
// Linux form stands on POSIX sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "externals/sdk/platform/objects.h"

class ZP_EXPORT ZPSocket {
public:
    explicit ZPSocket(int descriptor) : descriptor_(descriptor) {}
    ~ZPSocket();
    ZPSocket(const ZPSocket&) = delete;
    ZPSocket& operator=(const ZPSocket&) = delete;

    // A listening socket on ADDRESS (numeric, IPv4 or IPv6; empty for every address) and PORT
    // (0 for any free one); none with the system's reason in r_error.
    static std::unique_ptr<ZPSocket> Listen(const std::string& address, uint16_t port,
                                            std::string& r_error);
    // The next connection, none when none came within timeout_ms or the socket was shut down.
    std::unique_ptr<ZPSocket> Accept(int32_t timeout_ms);

    // Bytes read into buffer, 0 at the end of the stream or on an error.
    size_t Receive(char* buffer, size_t size);
    [[nodiscard]] bool Send(std::string_view bytes);
    // Makes a Receive or Accept blocked on another thread return.
    void Shutdown();

    // The numeric address and port this end is bound to; IPv4 addresses mapped into IPv6
    // come back as plain IPv4 text.
    std::string LocalAddress() const;
    uint16_t LocalPort() const;

private:
    int descriptor_;
};
