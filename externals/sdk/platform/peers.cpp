/*
 * Runs peer sessions against simulated neighbours: incoming events update a session's peer list
 * and reach its delegate or data receiver, while outgoing calls are written to the record. Live
 * sessions sit in one shared list that Make fills and the destructor trims, and ZPPeerSessionEvent
 * walks it to hand events to Deliver. Connecting and accepting finish later through ZPAfter, with
 * the session retained until then. The delegate learns of a new peer state through ChangeState,
 * which stores it first.
 */
#include "externals/sdk/platform/peers.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/simulator.h"

namespace {

// The live sessions, for the scenario's events; the engine thread alone touches them.
std::vector<ZPGKSession*>& Sessions() {
    // Allocated once and not destroyed, so a session that ends during process exit still finds the
    // list. The pointers hold no reference.
    static std::vector<ZPGKSession*>* const sessions = new std::vector<ZPGKSession*>;
    return *sessions;
}

void Note(const std::string& line) {
    ZPRecord("peer " + line);
}

// The unsigned loop variable matters: as a negative char, 0x80 would format as FFFFFF80 and be cut
// to "FF" by the three-byte buffer.
std::string Hex(const std::string& bytes) {
    std::string out;
    char pair[3];
    for (unsigned char c : bytes) {
        snprintf(pair, sizeof pair, "%02X", c);
        out += pair;
    }
    return out;
}

// Inverse of Hex: "4869" gives the two bytes "Hi". A last digit without a partner is dropped.
std::string Bytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string Join(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& item : list)
        out += (out.empty() ? "" : ",") + item;
    return out;
}

// How long an accepted or asked connection takes to complete.
constexpr uint64_t kConnectMs = 20;

}  // namespace

// The peers.self fact is split at its first bar: "A1|Desk" gives the id A1 and the name Desk.
// Without a bar the id is "self" and the name is the device's. A display name passed by the caller
// wins over both names, but does not affect the id.
ZPGKSession* ZPGKSession::Make(const std::string* session_id, const std::string* display_name,
                               int32_t mode) {
    auto* session = new ZPGKSession;
    std::string self;
    ZPSimulator* simulator = ZPSimulator::Current();
    if (simulator != nullptr) self = simulator->Fact("peers.self");
    size_t bar = self.find('|');
    session->self_id_ = bar != std::string::npos ? self.substr(0, bar) : "self";
    session->self_name_ = display_name != nullptr    ? *display_name
                          : bar != std::string::npos ? self.substr(bar + 1)
                                                     : ZPDevice::Name();
    Note("session " + (session_id != nullptr ? *session_id : std::string("default")) + " mode " +
         std::to_string(mode));
    Sessions().push_back(session);
    return session;
}

// The shared list holds bare pointers, so the session must leave it here or later events would
// reach freed memory.
ZPGKSession::~ZPGKSession() {
    auto& sessions = Sessions();
    sessions.erase(std::remove(sessions.begin(), sessions.end(), this), sessions.end());
    Note("session end");
}

void ZPGKSession::SetAvailable(bool available) {
    available_ = available;
    Note(std::string("available ") + (available ? "true" : "false"));
}

// Finds the peer or adds it as available. An empty name leaves a stored name alone, which lets
// callers that have only an id use this too. The reference points into peers_ and lasts only until
// the next peer is added.
ZPGKSession::Peer& ZPGKSession::Known(const std::string& id, const std::string& name) {
    for (Peer& peer : peers_)
        if (peer.id == id) {
            if (!name.empty()) peer.name = name;
            return peer;
        }
    peers_.push_back({id, name, kZPGKPeerAvailable});
    return peers_.back();
}

void ZPGKSession::ChangeState(const std::string& peer, int32_t state) {
    // Stored before the delegate is called, so a delegate that asks for the connected peers from
    // its callback sees the new state.
    Known(peer, "").state = state;
    if (delegate_ != nullptr) delegate_->PeerDidChangeState(*this, peer, state);
}

void ZPGKSession::ConnectToPeer(const std::string& peer, double timeout) {
    char seconds[32];
    snprintf(seconds, sizeof seconds, "%.1f", timeout);
    Note("connect " + peer + " timeout " + seconds);
    auto found =
        std::find_if(peers_.begin(), peers_.end(), [&](const Peer& p) { return p.id == peer; });
    // Decided once, at the time of the call: a peer that is unknown, or in any state but
    // available, leads to the failure callback even if it becomes available before the timeout
    // ends.
    bool reachable = found != peers_.end() && found->state == kZPGKPeerAvailable;
    // Balanced by the Release in whichever delayed callback is queued; it keeps `this` valid if
    // the caller lets go of the session meanwhile.
    Retain();
    if (reachable) {
        ZPAfter(kConnectMs, [this, peer] {
            ChangeState(peer, kZPGKPeerConnected);
            Release();
        });
        return;
    }
    // Seconds become whole milliseconds: a timeout of 2.5 waits 2500. The peer's stored state is
    // left as it was.
    ZPAfter(static_cast<uint64_t>(timeout * 1000), [this, peer] {
        if (delegate_ != nullptr)
            delegate_->ConnectionWithPeerFailed(*this, peer, "The operation timed out.");
        Release();
    });
}

// The peer need not have asked first, or even be known: ChangeState adds it when the delay ends.
// Until then it is not listed as connected.
bool ZPGKSession::AcceptConnectionFromPeer(const std::string& peer) {
    Note("accept " + peer);
    Retain();
    ZPAfter(kConnectMs, [this, peer] {
        ChangeState(peer, kZPGKPeerConnected);
        Release();
    });
    return true;
}

bool ZPGKSession::SendData(const std::string& data, const std::vector<std::string>& peers,
                           int32_t mode) {
    Note("send " + Join(peers) + " " + Hex(data) + (mode == 0 ? "" : " unreliable"));
    // An empty peer list yields true, so SendDataToAllPeers succeeds with nobody connected. One
    // unconnected peer makes the whole result false, though the record above already names the
    // full list.
    bool all = true;
    for (const std::string& peer : peers) {
        auto found =
            std::find_if(peers_.begin(), peers_.end(), [&](const Peer& p) { return p.id == peer; });
        all = all && found != peers_.end() && found->state == kZPGKPeerConnected;
    }
    return all;
}

bool ZPGKSession::SendDataToAllPeers(const std::string& data, int32_t mode) {
    return SendData(data, PeersWithConnectionState(kZPGKPeerConnected), mode);
}

// Changes the states directly, without ChangeState, so the delegate gets no callback. Peers still
// connecting are dropped too.
void ZPGKSession::DisconnectFromAllPeers() {
    Note("disconnect all");
    for (Peer& peer : peers_)
        if (peer.state == kZPGKPeerConnected || peer.state == kZPGKPeerConnecting)
            peer.state = kZPGKPeerDisconnected;
}

std::vector<std::string> ZPGKSession::PeersWithConnectionState(int32_t state) const {
    std::vector<std::string> out;
    for (const Peer& peer : peers_)
        if (peer.state == state) out.push_back(peer.id);
    return out;
}

std::string ZPGKSession::DisplayNameForPeer(const std::string& peer) const {
    if (peer == self_id_) return self_name_;
    for (const Peer& known : peers_)
        if (known.id == peer) return known.name;
    return "";
}

void ZPGKSession::Deliver(const ZPEvent& event) {
    // An unavailable session ignores the event completely, so peers announced in that time are not
    // added to its list.
    if (!available_) return;
    if (event.verb == "session") {
        if (delegate_ != nullptr && event.words.size() == 2)
            delegate_->DidFail(*this, event.words[1]);
        return;
    }
    if (event.words.size() < 3) return;
    const std::string& id = event.words[0];
    // Done for each peer event before its kind is examined, so even a data event introduces its
    // sender and refreshes a non-empty name.
    Known(id, event.words[1]);
    const std::string& what = event.words[2];
    std::string rest = event.words.size() > 3 ? event.words[3] : "";
    if (what == "state") {
        // The order must match the peer state constants, because the index is the state:
        // "connected" is at 2, kZPGKPeerConnected. A word not listed changes nothing.
        static const char* const kWords[] = {"available", "unavailable", "connected",
                                             "disconnected", "connecting"};
        for (int32_t state = 0; state < 5; ++state)
            if (rest == kWords[state]) ChangeState(id, state);
    } else if (what == "request") {
        Known(id, "").state = kZPGKPeerConnecting;
        if (delegate_ != nullptr) delegate_->DidReceiveConnectionRequest(*this, id);
    } else if (what == "data") {
        if (receiver_ != nullptr) receiver_->ReceiveData(Bytes(rest), id, *this, context_);
    } else if (what == "connectfail") {
        if (delegate_ != nullptr) delegate_->ConnectionWithPeerFailed(*this, id, rest);
    }
}

void ZPPeerSessionEvent(const ZPEvent& event) {
    // Each live session hears the event; one released by a callback is not reached.
    std::vector<ZPGKSession*> sessions = Sessions();
    for (ZPGKSession* session : sessions) {
        auto& live = Sessions();
        if (std::find(live.begin(), live.end(), session) == live.end()) continue;
        // Keeps the session alive until Deliver returns, even if its delegate gives up the last
        // other reference.
        session->Retain();
        session->Deliver(event);
        session->Release();
    }
}
