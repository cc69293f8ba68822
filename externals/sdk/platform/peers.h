// STAND-IN(phone-platform): the game centre's peer sessions: the nearby peers the scenario's
// events bring ("at MS peer ID|NAME state|request|data|connectfail ...", "at MS session fail
// TEXT"), this device as peers.self ("ID|NAME"), and the sends, recorded as "peer send IDS HEX".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "externals/sdk/platform/objects.h"

struct ZPEvent;
class ZPGKSession;

// Peer connection states.
enum : int32_t {
    kZPGKPeerAvailable = 0,
    kZPGKPeerUnavailable = 1,
    kZPGKPeerConnected = 2,
    kZPGKPeerDisconnected = 3,
    kZPGKPeerConnecting = 4,
};

class ZP_EXPORT ZPGKSessionDelegate {
public:
    virtual ~ZPGKSessionDelegate() = default;
    virtual void PeerDidChangeState(ZPGKSession& session, const std::string& peer,
                                    int32_t state) = 0;
    virtual void DidReceiveConnectionRequest(ZPGKSession& session, const std::string& peer) = 0;
    virtual void ConnectionWithPeerFailed(ZPGKSession& session, const std::string& peer,
                                          const std::string& error) = 0;
    virtual void DidFail(ZPGKSession& session, const std::string& error) = 0;
};

class ZP_EXPORT ZPGKDataReceiver {
public:
    virtual ~ZPGKDataReceiver() = default;
    virtual void ReceiveData(const std::string& data, const std::string& peer, ZPGKSession& session,
                             void* context) = 0;
};

// Callbacks come later, on the main run loop, to the delegate set at that time.
class ZP_EXPORT ZPGKSession final : public ZPObject {
public:
    enum : int32_t { kModeServer = 0, kModeClient = 1, kModePeer = 2 };
    // None for the session identifier or display name takes the platform's default.
    static ZPGKSession* Make(const std::string* session_id, const std::string* display_name,
                             int32_t mode);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<session>"; }

    void SetDelegate(ZPGKSessionDelegate* delegate) { delegate_ = delegate; }
    void SetDataReceiveHandler(ZPGKDataReceiver* receiver, void* context) {
        receiver_ = receiver;
        context_ = context;
    }
    void SetAvailable(bool available);
    bool IsAvailable() const { return available_; }
    const std::string& PeerID() const { return self_id_; }

    void ConnectToPeer(const std::string& peer, double timeout);
    [[nodiscard]] bool AcceptConnectionFromPeer(const std::string& peer);
    // False when a peer is not connected; the data goes to those that are.
    [[nodiscard]] bool SendData(const std::string& data, const std::vector<std::string>& peers,
                                int32_t mode);
    [[nodiscard]] bool SendDataToAllPeers(const std::string& data, int32_t mode);
    void DisconnectFromAllPeers();
    std::vector<std::string> PeersWithConnectionState(int32_t state) const;
    // Empty for a peer the session does not know.
    std::string DisplayNameForPeer(const std::string& peer) const;

    // The simulator's side: a scenario event for this session.
    void Deliver(const ZPEvent& event);

protected:
    ~ZPGKSession() override;

private:
    struct Peer {
        std::string id;
        std::string name;
        int32_t state = kZPGKPeerAvailable;
    };
    Peer& Known(const std::string& id, const std::string& name);
    void ChangeState(const std::string& peer, int32_t state);

    ZPGKSessionDelegate* delegate_ = nullptr;
    ZPGKDataReceiver* receiver_ = nullptr;
    void* context_ = nullptr;
    bool available_ = false;
    std::string self_id_;
    std::string self_name_;
    std::vector<Peer> peers_;
};

// A scenario event of the verb "peer" or "session", from the simulator.
ZP_EXPORT void ZPPeerSessionEvent(const ZPEvent& event);
