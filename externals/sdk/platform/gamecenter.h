// STAND-IN(phone-platform): the game centre: the local player and the players it knows, the
// leaderboards, achievements and received challenges the scenario sets (gamecenter.*), with the
// scores and achievements the run reports added, notification banners and the game centre's
// view. Completions run later on the main run loop; every request is written to the record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "externals/sdk/platform/views.h"

struct ZPEvent;

struct ZP_EXPORT ZPGKPlayer {
    std::string player_id;
    std::string alias;
    std::string display_name;
    bool underage = false;
    bool is_friend = false;
};

struct ZP_EXPORT ZPGKScore {
    std::string player_id;
    std::string category;
    int64_t value = 0;
    uint64_t context = 0;
    // Seconds since 1970.
    double date = 0;
    int32_t rank = 0;
    std::string formatted;
};

struct ZP_EXPORT ZPGKAchievement {
    std::string identifier;
    double percent = 0;
    double last_reported = 0;
};

enum class ZPGKChallengeKind : uint8_t { kScore, kAchievement };

struct ZP_EXPORT ZPGKChallenge {
    ZPGKChallengeKind kind = ZPGKChallengeKind::kScore;
    std::string issuing_player;
    double issue_date = 0;
    ZPGKScore score;
    ZPGKAchievement achievement;
};

// What a leaderboard load asks: the players (none: everyone), the player scope (0 global,
// 1 friends), the time scope (0 today, 1 week, 2 all time), the category and the ranks from
// `location`, `length` of them.
struct ZP_EXPORT ZPGKLeaderboardRequest {
    bool has_players = false;
    std::vector<std::string> players;
    int32_t player_scope = 0;
    int32_t time_scope = 2;
    std::string category;
    uint32_t location = 1;
    uint32_t length = 10;
};

// The challenge event handler's delegate.
class ZP_EXPORT ZPGKChallengeDelegate {
public:
    virtual ~ZPGKChallengeDelegate() = default;
    virtual void LocalPlayerDidSelectChallenge(const ZPGKChallenge& challenge) = 0;
};

class ZPGameCenterViewController;
class ZP_EXPORT ZPGameCenterControllerDelegate {
public:
    virtual ~ZPGameCenterControllerDelegate() = default;
    virtual void GameCenterViewControllerDidFinish(ZPGameCenterViewController& controller) = 0;
};

// An error is its localised description; empty is none.
class ZP_EXPORT ZPGameCenter {
public:
    // The classes of the game-centre framework the run has ("GKLocalPlayer",
    // "GKGameCenterViewController", "GKChallengeEventHandler" unless gamecenter.challenges is
    // absent, ...).
    static bool ClassExists(const std::string& name);

    // The handler is kept: the platform calls it again whenever the player changes.
    static void Authenticate(std::function<void(const std::string& error)> handler);
    // The handler's owner is going: the platform calls it no more.
    static void ForgetAuthenticationHandler();
    static bool IsAuthenticated();
    static ZPGKPlayer LocalPlayer();

    static void LoadFriends(
        std::function<void(const std::vector<std::string>* friends, const std::string& error)>);
    static void LoadPlayers(
        const std::vector<std::string>& identifiers,
        std::function<void(const std::vector<ZPGKPlayer>* players, const std::string& error)>);
    static void ReportScore(const ZPGKScore& score, bool set_default,
                            std::function<void(const std::string& error)> done);
    static void LoadScores(
        const ZPGKLeaderboardRequest& request,
        std::function<void(const std::vector<ZPGKScore>* scores, const std::string& error)>);
    // The banner flag is only given on systems that have it.
    static void ReportAchievement(const std::string& identifier, float percent,
                                  const bool* shows_banner,
                                  std::function<void(const std::string& error)> done);
    static void LoadAchievements(
        std::function<void(const std::vector<ZPGKAchievement>* list, const std::string& error)>);
    static void LoadReceivedChallenges(
        std::function<void(const std::vector<ZPGKChallenge>* list, const std::string& error)>);
    static void SetChallengeDelegate(ZPGKChallengeDelegate* delegate);
    static void ShowBanner(const std::string& title, const std::string& message,
                           std::function<void()> done);
};

// The game centre's own view; the user closes it ("answer gamecenter close").
class ZP_EXPORT ZPGameCenterViewController final : public ZPViewController {
public:
    enum : int32_t { kLeaderboards = 0, kAchievements = 1 };
    static ZPGameCenterViewController* Make();
    std::string ClassName() const override { return "GameCenterViewController"; }
    ZPGameCenterControllerDelegate* delegate = nullptr;
    std::string leaderboard_category;
    int32_t leaderboard_time_scope = 2;
    int32_t view_state = kLeaderboards;

protected:
    void DidAppear() override;
};

// A scenario event of the verb "gamecenter", from the simulator.
ZP_EXPORT void ZPGameCenterEvent(const ZPEvent& event);
// Forgets what the run reported (the last external stopped).
ZP_EXPORT void ZPGameCenterReset();
