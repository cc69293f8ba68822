// tambGK: the platform's game centre: the local player's authentication, friends and players,
// scores, achievements and challenges reported by message, the modal leaderboard and
// achievement views (the script waits until the user closes them), banners, and the nearby
// peer sessions.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/gamecenter.h"
#include "externals/sdk/platform/peers.h"
#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_interface.h"
#include "externals/sdk/xj_stub.h"

namespace {

// The platform's string of native text; the empty string when it has no form.
ZPString* MakeString(const std::string& utf8) {
    // The string is autoreleased, so a caller must have a pool in place and must not release it.
    // The posting methods push a pool around each message for this reason.
    ZPString* string = ZPString::MakeUtf8(utf8.data(), utf8.size());
    if (string == nullptr) string = ZPString::MakeUtf8("", 0);
    if (string != nullptr) string->Autorelease();
    return string;
}

// Script text (native) as the platform's UTF-8.
std::string Utf8(const char* native) {
    // Unlike the string from MakeString, this one is owned here and released by hand, after its
    // text has been copied out. Text that cannot be converted becomes the empty string.
    ZPString* string = ZPString::MakeNative(native, strlen(native));
    if (string == nullptr) return "";
    std::string text = string->Utf8();
    string->Release();
    return text;
}

std::vector<std::string> Lines(const char* native) {
    return XJSplitText(Utf8(native), '\n');
}

// Newlines go only between entries: "a" and "b" give "a\nb", one entry stands alone, and an empty
// list gives the empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i == 0 ? "" : "\n") + lines[i];
    return out;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char* text = nullptr;
    // vasprintf allocates a buffer of the size needed, so long names are not cut off. A negative
    // length reports failure and yields the empty string.
    int length = vasprintf(&text, format, arguments);
    va_end(arguments);
    std::string out = length >= 0 ? std::string(text, static_cast<size_t>(length)) : "";
    free(text);
    return out;
}

// All three tests must pass: the class exists, the system is at least 4.1, and the machine is not
// one of the three listed models. The machine name is compared exactly, so "iPod1,1" is refused
// even on a system that is new enough.
bool gameCenterAvailable() {
    if (!ZPGameCenter::ClassExists("GKLocalPlayer")) return false;
    if (!ZPDevice::VersionAtLeast("4.1")) return false;
    std::string machine = ZPDevice::Machine();
    return machine != "iPhone1,1" && machine != "iPhone1,2" && machine != "iPod1,1";
}

// A message's target: the calling script object, held until the completion has posted.
class Caller {
public:
    // If there is no calling object, object_ keeps its null and the posting code sends nothing.
    // Copying is forbidden because two copies would release the same reference twice; sharing goes
    // through CallerRef.
    Caller() { (void)XJContextMe(&object_); }
    ~Caller() {
        if (object_ != nullptr) (void)XJObjectRelease(object_);
    }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;
    XJObjectRef Object() const { return object_; }

private:
    XJObjectRef object_ = nullptr;
};
using CallerRef = std::shared_ptr<Caller>;

// Call this while the script's call is still running, not inside a completion, since it reads the
// current context. The completion captures the returned pointer, and the script object is released
// when the last copy of that pointer goes.
CallerRef TakeCaller() {
    return std::make_shared<Caller>();
}

// Posts a message of one string to the caller.
void PostText(const CallerRef& caller, const char* message, const std::string& text) {
    if (caller->Object() == nullptr) return;
    // The pool takes the autoreleased string from MakeString, so it must stay open until the post
    // has returned.
    ZPPoolPush();
    (void)XJObjectPost(caller->Object(), message, "S", MakeString(text));
    ZPPoolPop();
}

// One player is one line of tab-separated fields: id, alias, the word true or false, and display
// name. Scripts take the fields by position, so their order is part of the interface.
std::string PlayerLine(const ZPGKPlayer& player) {
    return Format("%s\t%s\t%s\t%s", player.player_id.c_str(), player.alias.c_str(),
                  player.is_friend ? "true" : "false", player.display_name.c_str());
}

// The fields are player, category, value, context, date, rank and formatted text. The casts to
// long long match %lld on every platform, and the signed cast of the context shows a context
// reported as -1 as "-1" again.
std::string ScoreLine(const ZPGKScore& score) {
    return Format("%s\t%s\t%lld\t%lld\t%f\t%d\t%s", score.player_id.c_str(), score.category.c_str(),
                  static_cast<long long>(score.value), static_cast<long long>(score.context),
                  score.date, score.rank, score.formatted.c_str());
}

// Both numbers are printed with six decimals, so a percentage of 50 appears as "50.000000".
std::string AchievementLine(const ZPGKAchievement& achievement) {
    return Format("%s\t%f\t%f", achievement.identifier.c_str(), achievement.percent,
                  achievement.last_reported);
}

// Holds the signed-in player and turns script requests into platform calls whose answers come back
// as messages. Answers to a load request go to the object that made the request, whereas sign-in
// changes and selected challenges go to m_target, the object that first asked for authentication.
// The modal views share m_wait: ShowView runs it and the finish callback breaks it.
class com_tamb_GK_PlayerController final : public ZPGKChallengeDelegate,
                                           public ZPGameCenterControllerDelegate {
public:
    explicit com_tamb_GK_PlayerController(XJWaitRef wait) { initWithWait(wait); }
    ~com_tamb_GK_PlayerController() override {
        // The platform holds this object as challenge delegate and inside the authentication
        // handler. Both ties are cut before the references are released, so that no later event
        // uses a deleted controller.
        ZPGameCenter::SetChallengeDelegate(nullptr);
        ZPGameCenter::ForgetAuthenticationHandler();
        if (m_wait != nullptr) (void)XJWaitRelease(m_wait);
        if (m_target != nullptr) (void)XJObjectRelease(m_target);
    }
    com_tamb_GK_PlayerController(const com_tamb_GK_PlayerController&) = delete;
    com_tamb_GK_PlayerController& operator=(const com_tamb_GK_PlayerController&) = delete;

    const std::string& currentPlayerID() const { return m_currentPlayerID; }
    void setCurrentPlayerID(const std::string& player) { m_currentPlayerID = player; }

    // Not being signed in ends the call silently, with neither exception nor message, and so does
    // a failed load. A player without friends does get a message, with empty text.
    void retrieveFriends() {
        if (!Check()) return;
        CallerRef caller = TakeCaller();
        if (!ZPGameCenter::IsAuthenticated()) return;
        ZPGameCenter::LoadFriends(
            [caller](const std::vector<std::string>* friends, const std::string&) {
                if (friends != nullptr) PostText(caller, "tambGKFriends", Joined(*friends));
            });
    }

    void retrievePlayers(const std::vector<std::string>& identifiers) {
        if (!Check()) return;
        CallerRef caller = TakeCaller();
        ZPGameCenter::LoadPlayers(
            identifiers, [caller](const std::vector<ZPGKPlayer>* players, const std::string&) {
                // A failed load and an empty result are treated alike: nothing is posted.
                if (players == nullptr || players->empty()) return;
                std::vector<std::string> lines;
                for (const ZPGKPlayer& player : *players)
                    lines.push_back(PlayerLine(player));
                PostText(caller, "tambGKPlayers", Joined(lines));
            });
    }

    void reportScore(int32_t score, const std::string& category, bool update, int32_t context) {
        if (!Check()) return;
        ZPGKScore report;
        report.category = category;
        report.value = static_cast<int64_t>(score);
        // Going through int64_t extends the sign, so -1 becomes the 64-bit pattern of all ones,
        // and ScoreLine turns it back into -1.
        report.context = static_cast<uint64_t>(static_cast<int64_t>(context));
        ZPGameCenter::ReportScore(report, update, [](const std::string&) {});
    }

    void showLeaderboard(const std::string& category, int32_t time_scope) {
        if (!Check()) return;
        // Capturing by reference works because ShowView runs the configuring code to its end
        // before it presents the view, while category and time_scope still exist.
        ShowView([&](ZPGameCenterViewController& view) {
            view.leaderboard_category = category;
            view.leaderboard_time_scope = time_scope;
            view.view_state = ZPGameCenterViewController::kLeaderboards;
        });
    }

    void retrieveScores(const std::string& category, int32_t time_scope, int32_t player_scope,
                        int32_t from, int32_t to, const std::vector<std::string>* players) {
        if (!Check()) return;
        CallerRef caller = TakeCaller();
        ZPGKLeaderboardRequest request;
        // A null pointer means that no players were named, and the request then rests on its
        // scopes. With a list, has_players tells the platform to use the named players.
        if (players != nullptr) {
            request.has_players = true;
            request.players = *players;
        }
        request.player_scope = player_scope;
        request.time_scope = time_scope;
        request.category = category;
        request.location = static_cast<uint32_t>(from);
        request.length = static_cast<uint32_t>(to);
        ZPGameCenter::LoadScores(
            request, [caller](const std::vector<ZPGKScore>* scores, const std::string& error) {
                // Error and scores are not exclusive. If the platform delivers both, the script
                // gets tambGKError first and tambGKScores after it; with an error alone the scores
                // are null and only the first is sent.
                if (!error.empty()) PostText(caller, "tambGKError", error);
                if (scores == nullptr) return;
                std::vector<std::string> lines;
                for (const ZPGKScore& score : *scores)
                    lines.push_back(ScoreLine(score));
                PostText(caller, "tambGKScores", Joined(lines));
            });
    }

    void showAchievements() {
        if (!Check()) return;
        ShowView([](ZPGameCenterViewController& view) {
            view.view_state = ZPGameCenterViewController::kAchievements;
        });
    }

    void reportAchievement(const std::string& identifier, float percent, bool show_banner) {
        if (!Check()) return;
        if (identifier.empty()) return;
        bool banner = show_banner;
        // On systems before 5.0 a null pointer is passed, which leaves the banner choice out of
        // the call altogether instead of sending false.
        const bool* flag = ZPDevice::VersionAtLeast("5.0") ? &banner : nullptr;
        ZPGameCenter::ReportAchievement(identifier, percent, flag, [](const std::string&) {});
    }

    void retrieveAchievements() {
        if (!Check()) return;
        CallerRef caller = TakeCaller();
        ZPGameCenter::LoadAchievements(
            [caller](const std::vector<ZPGKAchievement>* list, const std::string& error) {
                // As with scores, an error does not stop a list that came with it from being
                // posted. An empty list still sends tambGKAchievements, with empty text.
                if (!error.empty()) PostText(caller, "tambGKError", error);
                if (list == nullptr) return;
                std::vector<std::string> lines;
                for (const ZPGKAchievement& achievement : *list)
                    lines.push_back(AchievementLine(achievement));
                PostText(caller, "tambGKAchievements", Joined(lines));
            });
    }

    void retrieveChallenges() {
        if (!Check()) return;
        // Availability of the game centre is not enough, since challenges need a class of their
        // own. Where that is absent the request ends without an exception.
        if (!ZPGameCenter::ClassExists("GKChallengeEventHandler")) return;
        CallerRef caller = TakeCaller();
        ZPGameCenter::LoadReceivedChallenges([caller](const std::vector<ZPGKChallenge>* list,
                                                      const std::string& error) {
            if (!error.empty()) PostText(caller, "tambGKError", error);
            if (list == nullptr || caller->Object() == nullptr) return;
            // The two kinds have different fields, so they are collected apart and sent as the two
            // parameters of one message. Two score challenges and no achievement challenge give
            // two lines in the first parameter and empty text in the second.
            std::vector<std::string> scores, achievements;
            for (const ZPGKChallenge& challenge : *list) {
                if (challenge.kind == ZPGKChallengeKind::kScore)
                    scores.push_back(Format("%s\t%f\t%s\t%lld\t%lld",
                                            challenge.issuing_player.c_str(), challenge.issue_date,
                                            challenge.score.category.c_str(),
                                            static_cast<long long>(challenge.score.value),
                                            static_cast<long long>(challenge.score.context)));
                else
                    achievements.push_back(Format(
                        "%s\t%f\t%s\t%f", challenge.issuing_player.c_str(), challenge.issue_date,
                        challenge.achievement.identifier.c_str(), challenge.achievement.percent));
            }
            ZPPoolPush();
            (void)XJObjectPost(caller->Object(), "tambGKChallenges", "SS",
                               MakeString(Joined(scores)), MakeString(Joined(achievements)));
            ZPPoolPop();
        });
    }

    // ---- Delegates ----

    void GameCenterViewControllerDidFinish(ZPGameCenterViewController&) override {
        (void)XJWaitBreak(m_wait);
    }

    // The user picks a challenge outside any script call, so there is no calling object to take
    // and m_target receives the message. The letters of the signature must follow the arguments
    // one by one: S for a string, r for a real number, i for an integer.
    void LocalPlayerDidSelectChallenge(const ZPGKChallenge& challenge) override {
        if (!gameCenterAvailable() || m_target == nullptr) return;
        ZPPoolPush();
        if (challenge.kind == ZPGKChallengeKind::kScore)
            (void)XJObjectPost(m_target, "tambGKScoreChallenge", "SrSii",
                               MakeString(challenge.issuing_player), challenge.issue_date,
                               MakeString(challenge.score.category),
                               static_cast<int32_t>(challenge.score.value),
                               static_cast<int32_t>(challenge.score.context));
        else
            (void)XJObjectPost(m_target, "tambGKAchievementChallenge", "SrSr",
                               MakeString(challenge.issuing_player), challenge.issue_date,
                               MakeString(challenge.achievement.identifier),
                               challenge.achievement.percent);
        ZPPoolPop();
    }

private:
    void initWithWait(XJWaitRef wait) {
        (void)XJContextMe(&m_target);
        // The controller takes its own reference to the wait, and tambGKAuthenticateLocalPlayer
        // releases the one it created. The destructor gives this one back.
        m_wait = wait;
        (void)XJWaitRetain(m_wait);
        if (!gameCenterAvailable()) {
            // The object still exists after this exception, without an authentication handler. Its
            // request methods begin with Check, which raises the same error again.
            XJExceptionRaise("Game Center unavailable");
            return;
        }
        // The platform calls this again whenever the player signs in or out.
        ZPGameCenter::Authenticate([this](const std::string& error) { authenticated(error); });
    }

    // Runs on each change of sign-in state. While nobody is signed in, the script gets the error
    // text as a parameter, or a message without parameters if there is none.
    void authenticated(const std::string& error) {
        if (!ZPGameCenter::IsAuthenticated()) {
            if (m_target == nullptr) return;
            ZPPoolPush();
            if (!error.empty())
                (void)XJObjectPost(m_target, "tambGKLocalPlayerNotAuthenticated", "S",
                                   MakeString(error));
            else
                (void)XJObjectPost(m_target, "tambGKLocalPlayerNotAuthenticated", "");
            ZPPoolPop();
            return;
        }
        ZPGKPlayer player = ZPGameCenter::LocalPlayer();
        // The platform may report the same player repeatedly. Reports of A, A and B in turn post
        // tambGKLocalPlayerAuthenticated twice, once for A and once for B.
        if (!m_currentPlayerID.empty() && m_currentPlayerID == player.player_id) return;
        setCurrentPlayerID(player.player_id);
        // The delegate is set only once a player is known, and only where the challenge class
        // exists. This comes before the test of m_target, so it does not depend on there being an
        // object to post to.
        if (ZPGameCenter::ClassExists("GKChallengeEventHandler"))
            ZPGameCenter::SetChallengeDelegate(this);
        if (m_target == nullptr) return;
        ZPPoolPush();
        (void)XJObjectPost(m_target, "tambGKLocalPlayerAuthenticated", "SSbS",
                           MakeString(player.player_id), MakeString(player.alias),
                           player.underage ? 1 : 0, MakeString(player.display_name));
        ZPPoolPop();
    }

    // Raises and returns false, so each request method can simply return. It tests whether the
    // game centre is available, not whether the player is signed in.
    bool Check() {
        if (gameCenterAvailable()) return true;
        XJExceptionRaise("Game Center unavailable");
        return false;
    }

    // Steps 2 to 8 of a modal view, the script waiting on the engine thread meanwhile.
    void ShowView(const std::function<void(ZPGameCenterViewController&)>& configure) {
        // Must be called off the system thread: XJWaitRun blocks its caller until the finish
        // callback breaks the wait, and the view needs the system thread to go on running
        // meanwhile. The stubs of both view commands therefore pass false.
        ZPGameCenterViewController* view = nullptr;
        (void)XJRunFunctionOnSystemThread([&] {
            if (ZPGameCenter::ClassExists("GKGameCenterViewController"))
                view = ZPGameCenterViewController::Make();
        });
        // Without the view class nothing has been presented and the wait has not been touched, so
        // the command just returns.
        if (view == nullptr) return;
        (void)XJRunFunctionOnSystemThread([&] {
            // The delegate has to be in place before the view is presented, because its finish
            // callback is the one thing here that breaks the wait.
            view->delegate = this;
            configure(*view);
        });
        (void)XJInterfacePresentModalViewController(view, true);
        (void)XJWaitRun(m_wait);
        (void)XJInterfaceDismissModalViewController(view, true);
        (void)XJRunFunctionOnSystemThread([&] {
            // The delegate is cleared before the reference is given up, so a view that lives a
            // little longer cannot call back. The reset that follows readies m_wait for the next
            // view, since the same wait serves them all.
            view->delegate = nullptr;
            view->Release();
        });
        (void)XJWaitReset(m_wait);
    }

    XJWaitRef m_wait = nullptr;
    // A reference held for the controller's whole life, or null if the context had no object;
    // messages to it are then skipped.
    XJObjectRef m_target = nullptr;
    // The id of the last player announced as signed in, empty until the first; authenticated
    // compares against it to drop repeated reports.
    std::string m_currentPlayerID;
};

// ---- Peer sessions ----

const char* const kStateWords[] = {"Available", "Unavailable", "Connected", "Disconnected",
                                   "Connecting"};

// Owns one peer session and passes its events on as messages to me, the object that started it.
// Construction makes the session and opens it; destruction detaches and releases it. If the game
// centre is unavailable the object exists with a null session, so code that uses the session tests
// it first, through Check or directly.
class com_tamb_GK_PeerController final : public ZPGKSessionDelegate, public ZPGKDataReceiver {
public:
    com_tamb_GK_PeerController() { init(); }
    ~com_tamb_GK_PeerController() override {
        if (me != nullptr) (void)XJObjectRelease(me);
        if (m_session != nullptr) {
            // The session holds this object both as delegate and as data receiver. Both are
            // removed before Release, because the session may live on if something else still
            // refers to it.
            m_session->SetDelegate(nullptr);
            m_session->SetDataReceiveHandler(nullptr, nullptr);
            m_session->Release();
        }
    }
    com_tamb_GK_PeerController(const com_tamb_GK_PeerController&) = delete;
    com_tamb_GK_PeerController& operator=(const com_tamb_GK_PeerController&) = delete;

    ZPGKSession* session() const { return m_session; }

    void stopPeer() {
        if (!Check()) return;
        m_session->DisconnectFromAllPeers();
        m_session->SetAvailable(true);
    }
    // On failure r_peers is left as it was. tambGKGetPeers passes in an empty string and ignores
    // the return value, so the script then gets empty text.
    bool getPeers(int32_t state, std::string& r_peers) {
        if (!Check()) return false;
        r_peers = Joined(m_session->PeersWithConnectionState(state));
        return true;
    }
    void sendToPeers(const std::vector<std::string>& peers, const std::string& data) {
        if (!Check()) return;
        (void)m_session->SendData(data, peers, 0);
    }
    void sendToAllPeers(const std::string& data) {
        if (!Check()) return;
        (void)m_session->SendDataToAllPeers(data, 0);
    }

    void ReceiveData(const std::string& data, const std::string& peer, ZPGKSession&,
                     void*) override {
        if (me == nullptr) return;
        ZPPoolPush();
        // The bytes are wrapped with their length and sent as a data parameter, the D in "SD", so
        // zero bytes inside the data survive. If wrapping fails, no message is sent.
        ZPData* bytes = ZPData::Make(data.data(), data.size());
        if (bytes != nullptr) {
            bytes->Autorelease();
            (void)XJObjectPost(me, "tambGKDataReceived", "SD", MakeString(peer), bytes);
        }
        ZPPoolPop();
    }
    void PeerDidChangeState(ZPGKSession&, const std::string& peer, int32_t state) override {
        // The state is used as an index into kStateWords, which has five entries, so anything
        // outside 0 to 4 is dropped. State 2, for example, is posted as "Connected".
        if (state < 0 || state > 4 || me == nullptr) return;
        ZPPoolPush();
        (void)XJObjectPost(me, "tambGKPeerChangedState", "SS", MakeString(peer),
                           MakeString(kStateWords[state]));
        ZPPoolPop();
    }
    void DidReceiveConnectionRequest(ZPGKSession& session, const std::string& peer) override {
        (void)session.AcceptConnectionFromPeer(peer);
    }
    void ConnectionWithPeerFailed(ZPGKSession&, const std::string& peer,
                                  const std::string& error) override {
        if (me == nullptr) return;
        ZPPoolPush();
        (void)XJObjectPost(me, "tambGKConnectionWithPeerFailed", "SS", MakeString(peer),
                           MakeString(error));
        ZPPoolPop();
    }
    void DidFail(ZPGKSession&, const std::string& error) override {
        if (me == nullptr) return;
        ZPPoolPush();
        (void)XJObjectPost(me, "tambGKSessionFailed", "S", MakeString(error));
        ZPPoolPop();
    }

private:
    void init() {
        (void)XJContextMe(&me);
        if (!gameCenterAvailable()) {
            XJExceptionRaise("Game Center unavailable");
            return;
        }
        m_session = ZPGKSession::Make(nullptr, nullptr, ZPGKSession::kModePeer);
        // Delegate and data receiver are installed before the session becomes available, so that
        // no early event arrives without a receiver.
        m_session->SetDelegate(this);
        m_session->SetDataReceiveHandler(this, nullptr);
        m_session->SetAvailable(true);
    }
    // Only an unavailable game centre raises an exception here. A null session alone makes the
    // method return false without one.
    bool Check() {
        if (gameCenterAvailable() && m_session != nullptr) return true;
        if (!gameCenterAvailable()) XJExceptionRaise("Game Center unavailable");
        return false;
    }

    ZPGKSession* m_session = nullptr;
    XJObjectRef me = nullptr;
};

// Both pointers own their objects. Null means not started, and code that deletes an object sets
// its pointer back to null.
struct GameState {
    com_tamb_GK_PlayerController* playerController = nullptr;
    com_tamb_GK_PeerController* sPeerController = nullptr;
};

GameState& State() {
    // A static inside the function is built on the first call, so handlers need no set-up by
    // tambGKStartup.
    static GameState state;
    return state;
}

// The pointer is set as soon as tambGKAuthenticateLocalPlayer has built the controller, before the
// platform has reported a player. A non-null result therefore does not mean that somebody is
// signed in.
com_tamb_GK_PlayerController* Controller() {
    com_tamb_GK_PlayerController* controller = State().playerController;
    if (controller == nullptr) XJExceptionRaise("local player not authenticated yet");
    return controller;
}

// Raises when tambGKStartPeer has not been called or tambGKStopPeer has ended the session; callers
// must test for null before going on.
com_tamb_GK_PeerController* Peers() {
    com_tamb_GK_PeerController* controller = State().sPeerController;
    if (controller == nullptr) XJExceptionRaise("peer not started yet");
    return controller;
}

// ---- The handlers ----

bool tambGKIsGameCenterAvailable() {
    return gameCenterAvailable();
}

void tambGKAuthenticateLocalPlayer() {
    // A second call does nothing, so the object that called first stays the target of the sign-in
    // messages.
    if (State().playerController != nullptr) return;
    XJWaitRef wait = nullptr;
    if (XJWaitCreate(0, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return;
    }
    (void)XJRunFunctionOnSystemThread(
        [wait] { State().playerController = new com_tamb_GK_PlayerController(wait); });
    // The controller holds its own reference.
    (void)XJWaitRelease(wait);
}

void tambGKLoadFriends() {
    if (auto* controller = Controller()) controller->retrieveFriends();
}

void tambGKLoadPlayers(const char* pPlayerIDs) {
    auto* controller = Controller();
    // Controller comes first, so a missing controller raises even when the list is empty. An empty
    // list with a controller present is ignored.
    if (controller == nullptr || *pPlayerIDs == '\0') return;
    controller->retrievePlayers(Lines(pPlayerIDs));
}

void tambGKPostScore(const char* pCategory, int32_t pScore, int32_t pSetDefaultLeaderboard,
                     int32_t pContext) {
    if (auto* controller = Controller())
        controller->reportScore(pScore, Utf8(pCategory), pSetDefaultLeaderboard != 0, pContext);
}

void tambGKShowLeaderboard(const char* pCategory, int32_t pTimeScope) {
    if (auto* controller = Controller()) controller->showLeaderboard(Utf8(pCategory), pTimeScope);
}

void tambGKLoadScores(const char* pCategory, int32_t pTimeScope, int32_t pPlayerScope,
                      int32_t pFrom, int32_t pTo, const char* pPlayerIDs) {
    auto* controller = Controller();
    if (controller == nullptr) return;
    std::vector<std::string> players;
    // Blank text must not be split into a list, because a list of any kind switches the request to
    // named players. The vector only has to live through the call, since retrieveScores copies it
    // into the request.
    if (*pPlayerIDs != '\0') players = Lines(pPlayerIDs);
    controller->retrieveScores(Utf8(pCategory), pTimeScope, pPlayerScope, pFrom, pTo,
                               *pPlayerIDs != '\0' ? &players : nullptr);
}

void tambGKPostAchievement(const char* pAchievement, ZPNumber* pPercentComplete,
                           int32_t pShowBanner) {
    if (auto* controller = Controller())
        controller->reportAchievement(
            Utf8(pAchievement), static_cast<float>(pPercentComplete->Real()), pShowBanner != 0);
}

void tambGKShowAchievements() {
    if (auto* controller = Controller()) controller->showAchievements();
}

void tambGKLoadAchievements() {
    if (auto* controller = Controller()) controller->retrieveAchievements();
}

void tambGKLoadChallenges() {
    if (auto* controller = Controller()) controller->retrieveChallenges();
}

// Works without a controller, so a banner can be shown before authentication. The completion keeps
// the calling object alive until tambGKBannerShown has been posted.
void tambGKShowBanner(const char* pTitle, const char* pMessage) {
    CallerRef caller = TakeCaller();
    ZPGameCenter::ShowBanner(Utf8(pTitle), Utf8(pMessage), [caller] {
        if (caller->Object() != nullptr)
            (void)XJObjectPost(caller->Object(), "tambGKBannerShown", "");
    });
}

void tambGKStartPeer() {
    // Starting again while a controller exists changes nothing, and messages keep going to the
    // object that started it.
    if (State().sPeerController == nullptr)
        State().sPeerController = new com_tamb_GK_PeerController;
}

void tambGKSendToPeers(const char* pPeers, ZPData* pData) {
    if (auto* controller = Peers()) controller->sendToPeers(Lines(pPeers), pData->Bytes());
}

void tambGKSendToAllPeers(ZPData* pData) {
    if (auto* controller = Peers()) controller->sendToAllPeers(pData->Bytes());
}

void tambGKConnectToPeer(const char* pPeer) {
    auto* controller = Peers();
    // The controller can exist without a session if the game centre was unavailable when it was
    // made, and this call uses the session directly, without Check.
    if (controller == nullptr || controller->session() == nullptr) return;
    controller->session()->ConnectToPeer(Utf8(pPeer), 10.0);
}

void tambGKStopPeer() {
    com_tamb_GK_PeerController* controller = State().sPeerController;
    // Having nothing to stop is no error here, which lets tambGKShutdown call this
    // unconditionally.
    if (controller == nullptr) return;
    controller->stopPeer();
    delete controller;
    // Clearing the pointer lets tambGKStartPeer build a new controller and keeps Peers from
    // handing out the deleted one.
    State().sPeerController = nullptr;
}

std::string tambGKGetPeers(int32_t pConnectionState) {
    std::string peers;
    // Without a controller the exception has already been raised by Peers, and the empty string is
    // only a valid value to return.
    if (auto* controller = Peers()) (void)controller->getPeers(pConnectionState, peers);
    return peers;
}

std::string tambGKDisplayNameForPeer(const char* pPeer) {
    auto* controller = Peers();
    if (controller == nullptr || controller->session() == nullptr) return "";
    return controller->session()->DisplayNameForPeer(Utf8(pPeer));
}

// ---- The stubs ----

const XJEnumWord kBooleanWords[] = {{"true", 1}, {"false", 0}};
const XJEnum kBooleans = {kBooleanWords, 2};
const XJEnumWord kScopeWords[] = {{"today", 0}, {"week", 1}, {"all time", 2}};
const XJEnum kScopes = {kScopeWords, 3};
// The numbers equal the positions in kStateWords, so a state that a script asks for and the state
// reported by message mean the same: "connected" is 2 here and entry 2 there.
const XJEnumWord kStateEnumWords[] = {
    {"available", 0}, {"unavailable", 1}, {"connected", 2}, {"disconnectd", 3}, {"connecting", 4}};
const XJEnum kStates = {kStateEnumWords, 5};

// In this and the following macros the third field marks an optional parameter, the fourth is its
// default number, the fifth its default text and the sixth its list of words.
#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }
// The default is empty text rather than null, so tambGKLoadScores can look at the first character
// of pPlayerIDs without a null test.
#define OPTIONAL_TEXT(name) \
    { name, XJParamType::kCString, true, 0, "", nullptr }
#define INT(name) \
    { name, XJParamType::kInt, false, 0, nullptr, nullptr }
#define OPTIONAL_INT(name, value) \
    { name, XJParamType::kInt, true, value, nullptr, nullptr }
// The default is given as the number, not the word: value 2 with kScopes stands for "all time".
#define WORD(name, words, value) \
    { name, XJParamType::kEnum, true, value, nullptr, &words }
#define DATA(name) \
    { name, XJParamType::kObjcData, false, 0, nullptr, nullptr }

const XJParam kPlayersParams[] = {TEXT("pPlayerIDs")};
// The order must match the args indexes in the stub: args[1] is the score, args[2] the word turned
// into 0 or 1, args[3] the context.
const XJParam kPostScoreParams[] = {TEXT("pCategory"), INT("pScore"),
                                    WORD("pSetDefaultLeaderboard", kBooleans, 0),
                                    OPTIONAL_INT("pContext", 0)};
const XJParam kLeaderboardParams[] = {TEXT("pCategory"), WORD("pTimeScope", kScopes, 2)};
const XJParam kScoresParams[] = {
    TEXT("pCategory"),        WORD("pTimeScope", kScopes, 2), WORD("pPlayerScope", kScopes, 0),
    OPTIONAL_INT("pFrom", 1), OPTIONAL_INT("pTo", 10),        OPTIONAL_TEXT("pPlayerIDs")};
const XJParam kAchievementParams[] = {
    TEXT("pAchievement"),
    {"pPercentComplete", XJParamType::kObjcNumber, false, 0, nullptr, nullptr},
    WORD("pShowBanner", kBooleans, 1)};
const XJParam kBannerParams[] = {TEXT("pTitle"), TEXT("pMessage")};
const XJParam kSendParams[] = {TEXT("pPeers"), DATA("pData")};
const XJParam kSendAllParams[] = {DATA("pData")};
const XJParam kPeerParams[] = {TEXT("pPeer")};
// Written out in full because WORD makes its parameter optional, and this one has to be given.
const XJParam kStateParams[] = {
    {"pConnectionState", XJParamType::kEnum, false, 0, nullptr, &kStates}};

// Shared by the commands without parameters. In the other declarations the count must equal the
// length of the array beside it.
const XJHandlerDecl kNone = {nullptr, 0, XJResultType::kNone, nullptr};
const XJHandlerDecl kAvailable = {nullptr, 0, XJResultType::kBool, nullptr};
const XJHandlerDecl kPlayers = {kPlayersParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kPostScore = {kPostScoreParams, 4, XJResultType::kNone, nullptr};
const XJHandlerDecl kLeaderboard = {kLeaderboardParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kScores = {kScoresParams, 6, XJResultType::kNone, nullptr};
const XJHandlerDecl kAchievement = {kAchievementParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kBanner = {kBannerParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kSend = {kSendParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kSendAll = {kSendAllParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kPeer = {kPeerParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kGetPeers = {kStateParams, 1, XJResultType::kCString, nullptr};
const XJHandlerDecl kDisplayName = {kPeerParams, 1, XJResultType::kCString, nullptr};

// A string result is heap memory the stub frees.
#define TEXT_FUNCTION(NAME, DECL, COUNT, CALL)       \
    void do_handler__##NAME(XJStubCall* call) {      \
        XJArg args[COUNT + 1];                       \
        if (!XJStubBegin(*call, DECL, args)) return; \
        XJArg value;                                 \
        value.text = strdup(CALL.c_str());           \
        XJStubEnd(*call, DECL, args, &value);        \
    }
// The cast relies on the parameter being declared with DATA, so it may be used only at such
// positions.
#define DATA_ARG(i) static_cast<ZPData*>(args[i].object)

void do_handler__tambGKIsGameCenterAvailable(XJStubCall* call) {
    // There are no parameters, but an array needs at least one element; TEXT_FUNCTION adds one to
    // its count as well.
    XJArg args[1];
    if (!XJStubBegin(*call, kAvailable, args)) return;
    XJArg value;
    value.boolean = tambGKIsGameCenterAvailable();
    XJStubEnd(*call, kAvailable, args, &value);
}
XJ_STUB_COMMAND(tambGKAuthenticateLocalPlayer, kNone, 0, tambGKAuthenticateLocalPlayer())
XJ_STUB_COMMAND(tambGKLoadFriends, kNone, 0, tambGKLoadFriends())
XJ_STUB_COMMAND(tambGKLoadPlayers, kPlayers, 1, tambGKLoadPlayers(args[0].text))
XJ_STUB_COMMAND(tambGKPostScore, kPostScore, 4,
                tambGKPostScore(args[0].text, args[1].integer, args[2].integer, args[3].integer))
XJ_STUB_COMMAND(tambGKShowLeaderboard, kLeaderboard, 2,
                tambGKShowLeaderboard(args[0].text, args[1].integer))
XJ_STUB_COMMAND(tambGKLoadScores, kScores, 6,
                tambGKLoadScores(args[0].text, args[1].integer, args[2].integer, args[3].integer,
                                 args[4].integer, args[5].text))
XJ_STUB_COMMAND(tambGKPostAchievement, kAchievement, 3,
                tambGKPostAchievement(args[0].text, static_cast<ZPNumber*>(args[1].object),
                                      args[2].integer))
XJ_STUB_COMMAND(tambGKShowAchievements, kNone, 0, tambGKShowAchievements())
XJ_STUB_COMMAND(tambGKLoadAchievements, kNone, 0, tambGKLoadAchievements())
XJ_STUB_COMMAND(tambGKLoadChallenges, kNone, 0, tambGKLoadChallenges())
XJ_STUB_COMMAND(tambGKShowBanner, kBanner, 2, tambGKShowBanner(args[0].text, args[1].text))
XJ_STUB_COMMAND(tambGKStartPeer, kNone, 0, tambGKStartPeer())
XJ_STUB_COMMAND(tambGKSendToPeers, kSend, 2, tambGKSendToPeers(args[0].text, DATA_ARG(1)))
XJ_STUB_COMMAND(tambGKSendToAllPeers, kSendAll, 1, tambGKSendToAllPeers(DATA_ARG(0)))
XJ_STUB_COMMAND(tambGKConnectToPeer, kPeer, 1, tambGKConnectToPeer(args[0].text))
XJ_STUB_COMMAND(tambGKStopPeer, kNone, 0, tambGKStopPeer())
TEXT_FUNCTION(tambGKGetPeers, kGetPeers, 1, tambGKGetPeers(args[0].integer))
TEXT_FUNCTION(tambGKDisplayNameForPeer, kDisplayName, 1, tambGKDisplayNameForPeer(args[0].text))

#define STUB(NAME, SYSTEM_THREAD)                                                    \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, SYSTEM_THREAD);   \
    }
STUB(tambGKIsGameCenterAvailable, true)
// Authentication and the two modal views keep the engine thread, which waits in the views.
STUB(tambGKAuthenticateLocalPlayer, false)
STUB(tambGKLoadFriends, true)
STUB(tambGKLoadPlayers, true)
STUB(tambGKPostScore, true)
STUB(tambGKShowLeaderboard, false)
STUB(tambGKLoadScores, true)
STUB(tambGKPostAchievement, true)
STUB(tambGKShowAchievements, false)
STUB(tambGKLoadAchievements, true)
STUB(tambGKLoadChallenges, true)
STUB(tambGKShowBanner, true)
STUB(tambGKStartPeer, true)
STUB(tambGKSendToPeers, true)
STUB(tambGKSendToAllPeers, true)
STUB(tambGKConnectToPeer, true)
STUB(tambGKStopPeer, true)
STUB(tambGKGetPeers, true)
STUB(tambGKDisplayNameForPeer, true)

#define ROW(KIND, NAME) \
    { kQVExternalHandler##KIND, #NAME, handler__##NAME }
const QVExternalHandler kQVExternalHandlers[] = {
    ROW(Function, tambGKIsGameCenterAvailable),
    ROW(Command, tambGKAuthenticateLocalPlayer),
    ROW(Command, tambGKLoadFriends),
    ROW(Command, tambGKLoadPlayers),
    ROW(Command, tambGKPostScore),
    ROW(Command, tambGKShowLeaderboard),
    ROW(Command, tambGKLoadScores),
    ROW(Command, tambGKPostAchievement),
    ROW(Command, tambGKShowAchievements),
    ROW(Command, tambGKLoadAchievements),
    ROW(Command, tambGKLoadChallenges),
    ROW(Command, tambGKShowBanner),
    ROW(Command, tambGKStartPeer),
    ROW(Command, tambGKSendToPeers),
    ROW(Command, tambGKSendToAllPeers),
    ROW(Command, tambGKConnectToPeer),
    ROW(Command, tambGKStopPeer),
    ROW(Function, tambGKGetPeers),
    ROW(Function, tambGKDisplayNameForPeer),
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambGKStartup(void) {
    return true;
}

void tambGKShutdown(void) {
    // The state is static and outlives this call, so both pointers end up null and the handlers
    // could start afresh afterwards. Deleting the player controller also withdraws its handlers
    // from the platform.
    GameState& state = State();
    delete state.playerController;
    state.playerController = nullptr;
    tambGKStopPeer();
}

XJ_DEFINE_EXTERNAL(tambGK, kQVExternalHandlers)
