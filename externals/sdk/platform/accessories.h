// STAND-IN(phone-platform): external accessories. The accessories of the scenario (accessory
// NAME|PROTOCOL,...; connected and disconnected by its events), the sessions an app opens on one
// of an accessory's protocols and their two streams. A session's streams are one end of a Unix
// socket pair whose other end is the simulated accessory: it sends what the scenario's events
// say, reads everything the session writes (recorded as "accessory received NAME|PROTOCOL
// HEX"), and ends or breaks the stream when told. The output stream holds 4096 bytes that the
// accessory has not read yet; a write takes what fits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/objects.h"

struct ZPEvent;

struct ZPEAAccessory {
    uint32_t connection_id = 0;
    std::string name;
    std::vector<std::string> protocols;
    bool connected = true;
};
using ZPEAAccessoryRef = std::shared_ptr<ZPEAAccessory>;

class ZP_EXPORT ZPEAAccessoryObserver {
public:
    virtual ~ZPEAAccessoryObserver() = default;
    virtual void AccessoryDidConnect(const ZPEAAccessoryRef& accessory) = 0;
    virtual void AccessoryDidDisconnect(const ZPEAAccessoryRef& accessory) = 0;
};

// The notifications reach observers on the main run loop once local notifications are
// registered.
class ZP_EXPORT ZPEAAccessoryManager {
public:
    static std::vector<ZPEAAccessoryRef> ConnectedAccessories();
    static void RegisterForLocalNotifications();
    static void AddObserver(ZPEAAccessoryObserver* observer);
    static void RemoveObserver(ZPEAAccessoryObserver* observer);
};

enum class ZPStreamEvent : uint8_t {
    kOpenCompleted,
    kHasBytesAvailable,
    kHasSpaceAvailable,
    kErrorOccurred,
    kEndEncountered
};

class ZPStream;
class ZP_EXPORT ZPStreamDelegate {
public:
    virtual ~ZPStreamDelegate() = default;
    virtual void HandleEvent(ZPStream& stream, ZPStreamEvent event) = 0;
};

struct ZPEALink;

// One of a session's streams. Events come on the main run loop while the stream is open.
class ZP_EXPORT ZPStream {
public:
    ZPStream(std::shared_ptr<ZPEALink> link, bool input) : link_(std::move(link)), input_(input) {}
    ZPStream(const ZPStream&) = delete;
    ZPStream& operator=(const ZPStream&) = delete;
    void SetDelegate(ZPStreamDelegate* delegate);
    void Open();
    void Close();
    bool IsInput() const { return input_; }
    // The error the stream reported, empty without one.
    std::string Error() const;

    // Input: false when nothing can be read now. Read gives the count read, 0 at the end and
    // -1 on an error.
    bool HasBytesAvailable() const;
    int64_t Read(char* buffer, size_t size);
    // Output: the count the stream took (0 when it is full), -1 on an error.
    bool HasSpaceAvailable() const;
    int64_t Write(const char* bytes, size_t size);

private:
    std::shared_ptr<ZPEALink> link_;
    bool input_;
};

class ZP_EXPORT ZPEASession {
public:
    // None when the accessory is not connected or has no such protocol.
    static std::unique_ptr<ZPEASession> Make(const ZPEAAccessoryRef& accessory,
                                             const std::string& protocol);
    ~ZPEASession();
    ZPStream& InputStream() { return input_; }
    ZPStream& OutputStream() { return output_; }

    explicit ZPEASession(std::shared_ptr<ZPEALink> link);

private:
    std::shared_ptr<ZPEALink> link_;
    ZPStream input_;
    ZPStream output_;
};

// The scenario's facts and events of accessories; a reason when a line is refused.
ZP_EXPORT std::string ZPAccessoryCheckFact(const std::string& value);
ZP_EXPORT std::string ZPAccessoryParseEvent(const std::string& rest, ZPEvent& event);
ZP_EXPORT void ZPAccessoryEvent(const ZPEvent& event);
ZP_EXPORT void ZPAccessoryReset();
