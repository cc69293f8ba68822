/*
 * Simulates accessories and an app's sessions with them, each session being a socket pair with
 * both ends in this process. Facts and scenario events fill one shared World, and
 * ZPEASession::Make joins an accessory and a protocol into a ZPEALink. The session's streams own
 * that link, while the World and posted calls hold it weakly. Stream calls and events only change
 * the link's state and post a check; ZPEALink::Check then moves the accessory's bytes and tells
 * the stream delegates. No lock guards this state, so calls must not come from several threads at
 * once.
 */
#include "externals/sdk/platform/accessories.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "externals/sdk/platform/bluetooth.h"
#include "externals/sdk/platform/runloop.h"
#include "externals/sdk/platform/simulator.h"

// What the session has written and the accessory has not read yet, at most.
constexpr size_t kOutputCapacity = 4096;
// Longer receptions are recorded by their length and hash.
constexpr size_t kRecordedBytes = 256;
// What one send event may hold.
constexpr size_t kMaxSend = 64u << 20;

// Both ends of one session. An event goes out only while its stream is open and armed: sending it
// disarms the stream, and the next Read or Write arms it again, so a delegate that does nothing is
// not called over and over.
struct ZPEALink : std::enable_shared_from_this<ZPEALink> {
    // NAME|PROTOCOL, the form in which scenario events address a session.
    std::string key;
    // The connection id rather than the name, so a later accessory of the same name does not match
    // this link.
    uint32_t accessory = 0;
    int session_fd = -1;
    int accessory_fd = -1;
    // Input, then output.
    ZPStreamDelegate* delegates[2] = {nullptr, nullptr};
    ZPStream* streams[2] = {nullptr, nullptr};
    bool open[2] = {false, false};
    bool armed[2] = {false, false};
    // Set once the input's end has been delivered; it keeps the end from being reported twice.
    bool ended = false;
    std::string error;
    // The accessory's side: bytes still to send, the end it was told to make, what it read.
    std::string outgoing;
    bool close_wanted = false;
    bool shut = false;
    std::string received;
    // Bytes the session has written that the accessory has not yet read. This count, not the
    // socket's buffer, decides whether there is space.
    size_t in_flight = 0;
    // True while a check waits in the run loop, so that many calls in one turn share a single
    // check.
    bool check_posted = false;

    void PostCheck();
    void Check();
    void Flush();
    void Deliver(int which, ZPStreamEvent event);
    void CloseDescriptors();
    ~ZPEALink() { CloseDescriptors(); }
};

namespace {

// Empty pieces are kept: "a,,b" gives three pieces and an empty text gives one empty piece.
// ZPAccessoryCheckFact relies on this to refuse "NAME|A,".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

struct World {
    bool read = false;
    uint32_t next_id = 1;
    std::vector<ZPEAAccessoryRef> accessories;
    std::vector<ZPEAAccessoryObserver*> observers;
    bool registered = false;
    // Weak, so that being listed here does not keep a finished session's descriptors open;
    // LiveLinks clears the expired ones.
    std::vector<std::weak_ptr<ZPEALink>> links;
};

World& TheWorld() {
    static World world;
    return world;
}

// Expects a value that ZPAccessoryCheckFact accepts: "Meter|a.b,c.d" gives the name Meter and two
// protocols. Each call takes a fresh id, so connecting the same name again makes a new accessory.
ZPEAAccessoryRef AccessoryOf(const std::string& value, World& world) {
    size_t bar = value.find('|');
    auto accessory = std::make_shared<ZPEAAccessory>();
    accessory->connection_id = world.next_id++;
    accessory->name = value.substr(0, bar);
    accessory->protocols = Split(value.substr(bar + 1), ',');
    return accessory;
}

// Reads the accessory facts on first use, one accessory a line, and not again until
// ZPAccessoryReset. Code that needs the accessory list must come through here rather than
// TheWorld.
World& Accessories() {
    World& world = TheWorld();
    if (world.read) return world;
    world.read = true;
    ZPSimulator* simulator = ZPSimulator::Current();
    std::string text = simulator != nullptr ? simulator->Fact("accessory") : "";
    if (!text.empty())
        for (const std::string& line : Split(text, '\n'))
            world.accessories.push_back(AccessoryOf(line, world));
    return world;
}

// Returns owning pointers, so the links stay alive while the caller walks them, whatever happens
// to their sessions meanwhile.
std::vector<std::shared_ptr<ZPEALink>> LiveLinks() {
    std::vector<std::shared_ptr<ZPEALink>> live;
    auto& links = TheWorld().links;
    links.erase(std::remove_if(links.begin(), links.end(),
                               [](const std::weak_ptr<ZPEALink>& link) { return link.expired(); }),
                links.end());
    for (const auto& weak : links)
        if (auto link = weak.lock()) live.push_back(link);
    return live;
}

void Notify(const ZPEAAccessoryRef& accessory, bool connected) {
    // Registration counts at the time of the change; registering later does not bring earlier
    // changes back.
    if (!TheWorld().registered) return;
    ZPRunLoopPerform([accessory, connected] {
        // Walks a copy, because an observer may add or remove observers from its handler, which
        // would invalidate the loop over the real list.
        for (ZPEAAccessoryObserver* observer : std::vector(TheWorld().observers)) {
            if (connected)
                observer->AccessoryDidConnect(accessory);
            else
                observer->AccessoryDidDisconnect(accessory);
        }
    });
}

}  // namespace

// ---- The link between a session and the accessory ----

void ZPEALink::PostCheck() {
    if (check_posted) return;
    check_posted = true;
    // Held weakly, so a waiting check does not prolong a link whose session is gone; it then does
    // nothing.
    std::weak_ptr<ZPEALink> weak = shared_from_this();
    ZPRunLoopPerform([weak] {
        if (auto link = weak.lock()) {
            // Cleared before Check runs, because Check may post the next one itself. Cleared
            // afterwards, that post would be swallowed and a reception might never be flushed.
            link->check_posted = false;
            link->Check();
        }
    });
}

void ZPEALink::Flush() {
    if (received.empty()) return;
    // A long reception is recorded by its length and its FNV-1a hash, not byte by byte.
    if (received.size() <= kRecordedBytes) {
        ZPRecord("accessory received " + key + " " + ZPHexOf(received));
    } else {
        uint64_t hash = 14695981039346656037ull;
        for (unsigned char byte : received)
            hash = (hash ^ byte) * 1099511628211ull;
        char text[17];
        snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(hash));
        ZPRecord("accessory received " + key + " " + std::to_string(received.size()) +
                 " bytes, fnv1a " + text);
    }
    received.clear();
}

void ZPEALink::Deliver(int which, ZPStreamEvent event) {
    // Events posted earlier may arrive after a Close or after the session's end; they are dropped
    // here.
    if (!open[which] || delegates[which] == nullptr || streams[which] == nullptr) return;
    // The delegate's handler may close the streams, or end the session.
    delegates[which]->HandleEvent(*streams[which], event);
}

void ZPEALink::CloseDescriptors() {
    // Makes closing repeatable: Close, the session's destructor and the link's destructor may each
    // come here, but the descriptors are closed once.
    if (session_fd < 0) return;
    // What the accessory has read but not yet recorded would otherwise be lost with the link.
    Flush();
    close(session_fd);
    close(accessory_fd);
    session_fd = accessory_fd = -1;
}

// One turn of the link: the accessory reads, then sends, then ends its side if told to, and only
// then do the delegates hear of it. Their handlers may close everything, so session_fd is tested
// again after a delivery.
void ZPEALink::Check() {
    if (session_fd < 0) return;
    // Keeps the link alive to the end of this function, even if a handler destroys the session.
    std::shared_ptr<ZPEALink> self = shared_from_this();
    // The accessory reads all it can, and a quiet turn ends what it received.
    char buffer[65536];
    size_t got = 0;
    for (;;) {
        ssize_t n = recv(accessory_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) break;
        received.append(buffer, static_cast<size_t>(n));
        got += static_cast<size_t>(n);
    }
    // Stops at zero instead of wrapping round: with 4096 in flight, reading 1000 leaves 3096 and
    // reading 4096 or more leaves 0.
    in_flight = got >= in_flight ? 0 : in_flight - got;
    // Bytes that arrive over several turns are thus recorded as one reception, ended by the first
    // turn that brings none.
    if (got == 0) Flush();
    while (!outgoing.empty()) {
        ssize_t n =
            send(accessory_fd, outgoing.data(), outgoing.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        // A full socket leaves the rest in outgoing for a later check; the session's Read posts
        // one once it has made room.
        if (n <= 0) break;
        outgoing.erase(0, static_cast<size_t>(n));
    }
    // Waits until outgoing is empty, so a close that follows a send does not cut the bytes short.
    // Only the sending direction is shut, and the accessory can still read what the session
    // writes.
    if (outgoing.empty() && close_wanted && !shut) {
        shutdown(accessory_fd, SHUT_WR);
        shut = true;
    }
    if (open[0] && armed[0] && !ended) {
        char byte = 0;
        // Peeks, so the byte stays for the session's own Read. A result of 0 means that the
        // accessory has shut its side and all it sent has been read.
        ssize_t n = recv(session_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            armed[0] = false;
            Deliver(0, ZPStreamEvent::kHasBytesAvailable);
        } else if (n == 0) {
            ended = true;
            Deliver(0, ZPStreamEvent::kEndEncountered);
        }
    }
    // The input's handler above may have closed the descriptors or filled the output, so the state
    // is read afresh.
    if (session_fd >= 0 && open[1] && armed[1] && in_flight < kOutputCapacity) {
        armed[1] = false;
        Deliver(1, ZPStreamEvent::kHasSpaceAvailable);
    }
    // Guarantees the following turn, the one that may find nothing more and flush the reception.
    if (got > 0 && session_fd >= 0) PostCheck();
}

// ---- Streams ----

void ZPStream::SetDelegate(ZPStreamDelegate* delegate) {
    // The delegate is not owned. It must outlive the stream's use of it or be cleared, which Close
    // does.
    link_->delegates[input_ ? 0 : 1] = delegate;
}

void ZPStream::Open() {
    int which = input_ ? 0 : 1;
    ZPEALink& link = *link_;
    // Does nothing on a stream already open, or once the descriptors are closed, so a session
    // cannot be reopened after both its streams have closed.
    if (link.session_fd < 0 || link.open[which]) return;
    link.open[which] = true;
    link.armed[which] = true;
    std::weak_ptr<ZPEALink> weak = link_;
    ZPRunLoopPerform([weak, which] {
        auto held = weak.lock();
        if (held == nullptr) return;
        held->Deliver(which, ZPStreamEvent::kOpenCompleted);
        // The open handler may have closed the stream, in which case there is nothing left to
        // check.
        if (held->session_fd >= 0) held->PostCheck();
    });
}

void ZPStream::Close() {
    int which = input_ ? 0 : 1;
    link_->open[which] = false;
    link_->delegates[which] = nullptr;
    // A stream that was never opened counts as closed, so closing the only open one ends the
    // connection.
    if (!link_->open[0] && !link_->open[1]) link_->CloseDescriptors();
}

std::string ZPStream::Error() const {
    return link_->error;
}

bool ZPStream::HasBytesAvailable() const {
    if (!input_ || link_->session_fd < 0 || !link_->open[0]) return false;
    char byte = 0;
    return recv(link_->session_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// Gives -1 on an output stream or a closed one, and otherwise recv's own result without waiting: 0
// at the accessory's end, -1 when no bytes are there.
int64_t ZPStream::Read(char* buffer, size_t size) {
    if (!input_ || link_->session_fd < 0 || !link_->open[0]) return -1;
    ssize_t n = recv(link_->session_fd, buffer, size, MSG_DONTWAIT);
    // Arms the input again, so that bytes still waiting after this read bring another event.
    link_->armed[0] = true;
    link_->PostCheck();
    return n;
}

bool ZPStream::HasSpaceAvailable() const {
    return !input_ && link_->session_fd >= 0 && link_->open[1] &&
           link_->in_flight < kOutputCapacity;
}

int64_t ZPStream::Write(const char* bytes, size_t size) {
    if (input_ || link_->session_fd < 0 || !link_->open[1]) return -1;
    // Takes only what fits: with 4000 bytes in flight, a write of 500 takes 96. The inner min
    // keeps the subtraction from going below zero.
    size_t take = std::min(size, kOutputCapacity - std::min(kOutputCapacity, link_->in_flight));
    link_->armed[1] = true;
    link_->PostCheck();
    // A full output is no error. The stream has just been armed, so the space event comes once the
    // accessory has read.
    if (take == 0) return 0;
    ssize_t n = send(link_->session_fd, bytes, take, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    link_->in_flight += static_cast<size_t>(n);
    return n;
}

// ---- Sessions ----

ZPEASession::ZPEASession(std::shared_ptr<ZPEALink> link)
    : link_(link), input_(link, true), output_(link, false) {
    // The link points back at this session's own members, so the destructor must clear these
    // pointers before the members go.
    link_->streams[0] = &input_;
    link_->streams[1] = &output_;
}

ZPEASession::~ZPEASession() {
    input_.Close();
    output_.Close();
    link_->streams[0] = link_->streams[1] = nullptr;
    ZPRecord("accessory session end " + link_->key);
}

std::unique_ptr<ZPEASession> ZPEASession::Make(const ZPEAAccessoryRef& accessory,
                                               const std::string& protocol) {
    // Null when the accessory is missing or disconnected, or does not offer exactly this protocol.
    if (accessory == nullptr || !accessory->connected ||
        std::find(accessory->protocols.begin(), accessory->protocols.end(), protocol) ==
            accessory->protocols.end())
        return nullptr;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return nullptr;
    int size = static_cast<int>(kOutputCapacity);
    (void)setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    auto link = std::make_shared<ZPEALink>();
    link->key = accessory->name + "|" + protocol;
    link->accessory = accessory->connection_id;
    link->session_fd = fds[0];
    link->accessory_fd = fds[1];
    TheWorld().links.push_back(link);
    ZPRecord("accessory session " + link->key);
    return std::make_unique<ZPEASession>(link);
}

// ---- The accessory manager ----

std::vector<ZPEAAccessoryRef> ZPEAAccessoryManager::ConnectedAccessories() {
    std::vector<ZPEAAccessoryRef> connected;
    for (const ZPEAAccessoryRef& accessory : Accessories().accessories)
        if (accessory->connected) connected.push_back(accessory);
    return connected;
}

void ZPEAAccessoryManager::RegisterForLocalNotifications() {
    (void)Accessories();
    TheWorld().registered = true;
}

void ZPEAAccessoryManager::AddObserver(ZPEAAccessoryObserver* observer) {
    TheWorld().observers.push_back(observer);
}

void ZPEAAccessoryManager::RemoveObserver(ZPEAAccessoryObserver* observer) {
    auto& observers = TheWorld().observers;
    // Removes every entry for this observer, as AddObserver does not look for duplicates.
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

// ---- The scenario ----

std::string ZPAccessoryCheckFact(const std::string& value) {
    size_t bar = value.find('|');
    // Needs a name before the bar and something after it. An empty answer means the value is good;
    // otherwise the answer is the expected form.
    bool good = bar != std::string::npos && bar > 0 && bar + 1 < value.size();
    if (good)
        for (const std::string& protocol : Split(value.substr(bar + 1), ','))
            good = good && !protocol.empty() && protocol.find('|') == std::string::npos;
    return good ? "" : "NAME|PROTOCOL,PROTOCOL...";
}

// Fills event.words for ZPAccessoryEvent and returns an empty text, or returns the expected form
// and leaves the event alone. The words are the kind and target, with hex and count added for
// send, close and error.
std::string ZPAccessoryParseEvent(const std::string& rest, ZPEvent& event) {
    size_t blank = rest.find(' ');
    std::string what = rest.substr(0, blank);
    std::string target = blank == std::string::npos ? "" : rest.substr(blank + 1);
    while (!target.empty() && target.front() == ' ')
        target.erase(0, 1);
    if (what == "connect") {
        if (!ZPAccessoryCheckFact(target).empty()) return "connect NAME|PROTOCOLS";
        event.words = {what, target};
        return "";
    }
    if (what == "disconnect") {
        if (target.empty()) return "disconnect NAME";
        event.words = {what, target};
        return "";
    }
    if (what != "send" && what != "close" && what != "error")
        return "connect, disconnect, send, close or error";
    std::string count = "1";
    std::string hex;
    if (what == "send") {
        // NAME|PROTOCOL HEX, the bytes given N times with "*N" after them.
        std::vector<std::string> words = Split(target, ' ');
        if (words.size() >= 2 && words.back().size() > 1 && words.back()[0] == '*') {
            count = words.back().substr(1);
            words.pop_back();
            // The whole text after the star must be a number from 1 to 16777216, so "*3x" and "*0"
            // are refused. With the 64 MiB limit below, 4 bytes may be repeated 16777216 times but
            // 5 may not.
            char* end = nullptr;
            long n = strtol(count.c_str(), &end, 10);
            if (*end != '\0' || n < 1 || n > (1 << 24)) return "send NAME|PROTOCOL HEX [*N]";
        }
        std::string bytes;
        if (words.size() < 2 || !ZPBytesOfHex(words.back(), bytes) || bytes.empty())
            return "send NAME|PROTOCOL HEX [*N]";
        // What one event sends is held in memory whole.
        if (bytes.size() * strtoul(count.c_str(), nullptr, 10) > kMaxSend)
            return "send: at most 64 MiB at a time";
        hex = words.back();
        words.pop_back();
        // A name may contain blanks, so the hex is taken from the end and all words before it are
        // joined again into the target.
        target.clear();
        for (const std::string& word : words)
            target += (target.empty() ? "" : " ") + word;
    }
    size_t bar = target.find('|');
    if (bar == std::string::npos || bar == 0 || bar + 1 == target.size())
        return what + " NAME|PROTOCOL";
    event.words = {what, target, hex, count};
    return "";
}

// Expects words that ZPAccessoryParseEvent has checked, since they are indexed here without
// further tests.
void ZPAccessoryEvent(const ZPEvent& event) {
    World& world = Accessories();
    const std::string& what = event.words[0];
    if (what == "connect") {
        ZPEAAccessoryRef accessory = AccessoryOf(event.words[1], world);
        world.accessories.push_back(accessory);
        Notify(accessory, true);
        return;
    }
    if (what == "disconnect") {
        for (const ZPEAAccessoryRef& accessory : world.accessories) {
            if (!accessory->connected || accessory->name != event.words[1]) continue;
            // The accessory stays in the list, only marked, and its sessions get an orderly end:
            // bytes still in outgoing go out before the input reports its end.
            accessory->connected = false;
            for (const auto& link : LiveLinks())
                if (link->accessory == accessory->connection_id) {
                    link->close_wanted = true;
                    link->PostCheck();
                }
            Notify(accessory, false);
        }
        return;
    }
    for (const auto& link : LiveLinks()) {
        // Every open session with this key takes the event; with none open, it has no effect.
        if (link->key != event.words[1] || link->session_fd < 0) continue;
        if (what == "send") {
            std::string bytes;
            (void)ZPBytesOfHex(event.words[2], bytes);
            long count = strtol(event.words[3].c_str(), nullptr, 10);
            for (long i = 0; i < count; ++i)
                link->outgoing += bytes;
            link->PostCheck();
        } else if (what == "close") {
            link->close_wanted = true;
            link->PostCheck();
        } else if (link->error.empty()) {
            // The first error stays for ZPStream::Error, and later error events on the link are
            // ignored. Only the input stream's delegate is told.
            link->error = "The accessory reported an error";
            std::weak_ptr<ZPEALink> weak = link;
            ZPRunLoopPerform([weak] {
                if (auto held = weak.lock()) held->Deliver(0, ZPStreamEvent::kErrorOccurred);
            });
        }
    }
}

void ZPAccessoryReset() {
    World& world = TheWorld();
    // Empties the lists and starts the ids at 1 again, and the next use reads the facts anew.
    // Sessions still held keep their links, but events no longer find them.
    world = World{};
}
