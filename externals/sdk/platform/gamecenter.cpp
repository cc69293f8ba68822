/*
 * Plays the game centre from two sources: the scenario's facts, parsed afresh at each use, and one
 * process-wide record of what the run itself changed. A request notes itself at once and does its
 * work in a deferred callback, so sign-in is judged when that callback runs and not when the
 * request was made. Signing in, or a later player event, stores the player and calls the kept
 * handler; loads then merge the scenario's rows with the run's reports. A reset empties the run's
 * part and leaves the facts alone.
 */
#include "externals/sdk/platform/gamecenter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "externals/sdk/platform/simulator.h"

namespace {

// With no simulator running, every fact reads as its fallback, so lists come out empty and no
// player signs in.
std::string Fact(const std::string& key, const std::string& fallback = "") {
    ZPSimulator* simulator = ZPSimulator::Current();
    return simulator != nullptr ? simulator->Fact(key, fallback) : fallback;
}

// Empty pieces are kept, because callers check the number of fields: "a||b" cut at bars gives "a",
// "" and "b", and a trailing bar adds an empty last piece. Empty text gives no pieces at all, not
// one empty piece.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

// The fact's lines, each cut at its bars.
std::vector<std::vector<std::string>> Rows(const char* key) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Split(Fact(key), '\n'))
        rows.push_back(Split(line, '|'));
    return rows;
}

// Wall-clock seconds since 1970, the same scale as the scenario's dates, so both kinds of score
// can be compared with one time limit.
double Now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Note(const std::string& line) {
    ZPRecord("gamecenter " + line);
}

std::string Number(double value) {
    char text[32];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

// "ID|ALIAS|UNDERAGE|DISPLAYNAME", or none.
std::optional<ZPGKPlayer> PlayerOf(const std::string& text) {
    std::vector<std::string> fields = Split(text, '|');
    // The scenario's "none" is a single field and so means no player. In the result the last two
    // fields change places: "7|Al|true|Alan" becomes display name "Alan" and underage true.
    if (fields.size() != 4) return std::nullopt;
    return ZPGKPlayer{fields[0], fields[1], fields[3], fields[2] == "true", false};
}

// What the run changed of the game centre; the scenario's facts for the rest.
struct Centre {
    // Guards every field below. It is not recursive, so code holding it must not call
    // IsAuthenticated or LocalPlayer, which take it themselves.
    std::mutex lock;
    bool authenticating = false;
    // The player the platform last reported; read from the scenario at the first report.
    std::optional<ZPGKPlayer> player;
    std::string error;
    std::function<void(const std::string&)> handler;
    std::vector<ZPGKScore> reported;
    // Keyed by identifier, so a later report replaces an earlier one even when its percentage is
    // lower.
    std::map<std::string, ZPGKAchievement> achievements;
    // Not owned here; whoever set it must clear it before the delegate goes away.
    ZPGKChallengeDelegate* challenge_delegate = nullptr;
};

Centre& TheCentre() {
    // Never freed, so callbacks that run while the process is shutting down still find a live
    // object and mutex.
    static Centre* const centre = new Centre;
    return *centre;
}

std::vector<std::string> Friends() {
    return Split(Fact("gamecenter.friends"), ',');
}

const char* kNotAuthenticated =
    "The requested operation could not be completed because local player has not been "
    "authenticated.";

// Reports the player to the kept handler.
void Report(std::optional<ZPGKPlayer> player, const std::string& error) {
    // The handler is copied under the lock but called after its release. It may therefore ask for
    // the local player, or forget or replace the handler, without deadlocking.
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> hold(TheCentre().lock);
        TheCentre().player = std::move(player);
        TheCentre().error = error;
        handler = TheCentre().handler;
    }
    if (handler) handler(error);
}

std::vector<ZPGKScore> AllScores() {
    std::vector<ZPGKScore> scores;
    for (const auto& row : Rows("gamecenter.score")) {
        // A row is CATEGORY|PLAYER|VALUE|CONTEXT|DATE|FORMATTED, and one with another number of
        // fields is skipped. Category and player swap places to suit the structure, and the rank
        // stays 0 until LoadScores gives it.
        if (row.size() != 6) continue;
        scores.push_back({row[1], row[0], strtoll(row[2].c_str(), nullptr, 10),
                          strtoull(row[3].c_str(), nullptr, 10), strtod(row[4].c_str(), nullptr), 0,
                          row[5]});
    }
    std::lock_guard<std::mutex> hold(TheCentre().lock);
    // The run's scores follow the scenario's; LoadScores depends on this order when values tie.
    scores.insert(scores.end(), TheCentre().reported.begin(), TheCentre().reported.end());
    return scores;
}

}  // namespace

bool ZPGameCenter::ClassExists(const std::string& name) {
    if (name == "GKChallengeEventHandler" || name == "GKChallenge")
        return Fact("gamecenter.challenges") != "absent";
    return name == "GKLocalPlayer" || name == "GKGameCenterViewController" ||
           name == "GKLeaderboardViewController" || name == "GKAchievementViewController" ||
           name == "GKNotificationBanner";
}

void ZPGameCenter::Authenticate(std::function<void(const std::string& error)> handler) {
    Note("authenticate");
    {
        std::lock_guard<std::mutex> hold(TheCentre().lock);
        // One handler is kept at a time. A second call replaces the first, and the reports still
        // pending from both calls then go to the newer handler.
        TheCentre().handler = std::move(handler);
    }
    // The user signs in at once: the scenario's player, or none with its error.
    ZPAfter(ZPSimulator::kUserDelay, [] {
        // The fact is read when the delay ends, so a player set in the meantime is the one who
        // signs in.
        std::string text = Fact("gamecenter.player", "none");
        Report(PlayerOf(text), PlayerOf(text) ? "" : Fact("gamecenter.error"));
    });
}

// A sign-in already under way still stores its player afterwards; it just has nobody to tell.
void ZPGameCenter::ForgetAuthenticationHandler() {
    std::lock_guard<std::mutex> hold(TheCentre().lock);
    TheCentre().handler = nullptr;
}

bool ZPGameCenter::IsAuthenticated() {
    std::lock_guard<std::mutex> hold(TheCentre().lock);
    return TheCentre().player.has_value();
}

ZPGKPlayer ZPGameCenter::LocalPlayer() {
    std::lock_guard<std::mutex> hold(TheCentre().lock);
    // With nobody signed in this is a player with empty fields, so callers that need a real
    // identifier check IsAuthenticated first.
    return TheCentre().player.value_or(ZPGKPlayer{});
}

void ZPGameCenter::LoadFriends(
    std::function<void(const std::vector<std::string>*, const std::string&)> done) {
    Note("load friends");
    ZPAfter(0, [done] {
        if (!IsAuthenticated()) return done(nullptr, kNotAuthenticated);
        std::vector<std::string> friends = Friends();
        // The list is a local of the callback, so the receiver must copy what it wants to keep. A
        // null list marks failure, while an empty one is a valid answer.
        done(&friends, "");
    });
}

void ZPGameCenter::LoadPlayers(
    const std::vector<std::string>& identifiers,
    std::function<void(const std::vector<ZPGKPlayer>*, const std::string&)> done) {
    std::string asked;
    for (const std::string& identifier : identifiers)
        asked += (asked.empty() ? "" : ",") + identifier;
    Note("load players " + asked);
    ZPAfter(0, [identifiers, done] {
        std::vector<ZPGKPlayer> known;
        for (const auto& row : Rows("gamecenter.known"))
            if (row.size() == 4) known.push_back({row[0], row[1], row[3], false, row[2] == "true"});
        // Added last, so if the scenario also lists the local player among the known ones, that
        // row is found first and wins.
        if (IsAuthenticated()) known.push_back(LocalPlayer());
        std::vector<ZPGKPlayer> players;
        for (const std::string& identifier : identifiers) {
            auto found = std::find_if(known.begin(), known.end(), [&](const ZPGKPlayer& p) {
                return p.player_id == identifier;
            });
            // Results follow the order asked, repeats included, and unknown identifiers are left
            // out. Asking for "1,9,2" with 9 unknown gives players 1 and 2; only finding none of
            // them is an error.
            if (found != known.end()) players.push_back(*found);
        }
        if (players.empty()) return done(nullptr, "The requested players were not found.");
        done(&players, "");
    });
}

void ZPGameCenter::ReportScore(const ZPGKScore& score, bool set_default,
                               std::function<void(const std::string&)> done) {
    Note("report score " + score.category + " " + std::to_string(score.value) + " context " +
         std::to_string(score.context) + (set_default ? " default" : ""));
    ZPGKScore kept = score;
    ZPAfter(0, [kept, done]() mutable {
        if (!IsAuthenticated()) return done(kNotAuthenticated);
        // Whatever player, date and formatted text the caller supplied is overwritten: a score
        // belongs to the player signed in when the callback runs. The lambda is mutable because it
        // edits its own copy.
        kept.player_id = LocalPlayer().player_id;
        kept.date = Now();
        kept.formatted = std::to_string(kept.value);
        {
            std::lock_guard<std::mutex> hold(TheCentre().lock);
            TheCentre().reported.push_back(kept);
        }
        done("");
    });
}

void ZPGameCenter::LoadScores(
    const ZPGKLeaderboardRequest& request,
    std::function<void(const std::vector<ZPGKScore>*, const std::string&)> done) {
    std::string players;
    for (const std::string& player : request.players)
        players += (players.empty() ? "" : ",") + player;
    Note("load scores " + request.category + " time " + std::to_string(request.time_scope) +
         " player " + std::to_string(request.player_scope) + " range " +
         std::to_string(request.location) + "," + std::to_string(request.length) +
         (request.has_players ? " players " + players : ""));
    ZPAfter(0, [request, done] {
        if (!IsAuthenticated()) return done(nullptr, kNotAuthenticated);
        double now = Now();
        // Scope 0 is the last 86400 seconds, not the calendar day; scope 1 is the last 604800. Any
        // other value gives a limit so low that every date passes.
        double since = request.time_scope == 0   ? now - 86400
                       : request.time_scope == 1 ? now - 7 * 86400
                                                 : -1e300;
        std::vector<std::string> friends = Friends();
        // The friends scope includes the local player, who would otherwise be missing from their
        // own friends' ranking.
        friends.push_back(LocalPlayer().player_id);
        // Each player's best score in the leaderboard, ranked by value, highest first.
        std::vector<ZPGKScore> best;
        for (const ZPGKScore& score : AllScores()) {
            if (score.category != request.category || score.date < since) continue;
            auto among = [&](const std::vector<std::string>& list) {
                return std::find(list.begin(), list.end(), score.player_id) != list.end();
            };
            if (request.player_scope == 1 && !among(friends)) continue;
            if (request.has_players && !among(request.players)) continue;
            auto found = std::find_if(best.begin(), best.end(), [&](const ZPGKScore& kept) {
                return kept.player_id == score.player_id;
            });
            if (found == best.end())
                best.push_back(score);
            else if (score.value > found->value)
                *found = score;
        }
        // Being stable, the sort leaves players with equal values in the order they were first
        // met. They still get different ranks: values 50, 40, 40 rank 1, 2, 3.
        std::stable_sort(best.begin(), best.end(),
                         [](const ZPGKScore& a, const ZPGKScore& b) { return a.value > b.value; });
        std::vector<ZPGKScore> ranked;
        for (size_t i = 0; i < best.size(); ++i) {
            uint64_t rank = i + 1;
            // Keeps ranks from location up to, but not including, location + length: 11 and 10
            // give ranks 11 to 20. The sum is made in 64 bits because two large 32-bit values
            // would wrap round and cut the window short.
            if (rank < request.location || rank >= uint64_t(request.location) + request.length)
                continue;
            best[i].rank = static_cast<int32_t>(rank);
            ranked.push_back(best[i]);
        }
        done(&ranked, "");
    });
}

void ZPGameCenter::ReportAchievement(const std::string& identifier, float percent,
                                     const bool* shows_banner,
                                     std::function<void(const std::string&)> done) {
    Note("report achievement " + identifier + " " + Number(percent) +
         (shows_banner == nullptr ? ""
          : *shows_banner         ? " banner"
                                  : " no banner"));
    ZPAfter(0, [identifier, percent, done] {
        if (!IsAuthenticated()) return done(kNotAuthenticated);
        {
            std::lock_guard<std::mutex> hold(TheCentre().lock);
            TheCentre().achievements[identifier] = {identifier, percent, Now()};
        }
        done("");
    });
}

void ZPGameCenter::LoadAchievements(
    std::function<void(const std::vector<ZPGKAchievement>*, const std::string&)> done) {
    Note("load achievements");
    ZPAfter(0, [done] {
        if (!IsAuthenticated()) return done(nullptr, kNotAuthenticated);
        std::vector<ZPGKAchievement> list;
        for (const auto& row : Rows("gamecenter.achievement"))
            if (row.size() == 3)
                list.push_back(
                    {row[0], strtod(row[1].c_str(), nullptr), strtod(row[2].c_str(), nullptr)});
        std::lock_guard<std::mutex> hold(TheCentre().lock);
        // A reported achievement replaces the scenario's of the same identifier.
        for (const auto& entry : TheCentre().achievements) {
            const std::string& identifier = entry.first;
            auto found = std::find_if(list.begin(), list.end(), [&](const ZPGKAchievement& a) {
                return a.identifier == identifier;
            });
            if (found != list.end())
                *found = entry.second;
            else
                list.push_back(entry.second);
        }
        done(&list, "");
    });
}

namespace {

std::vector<ZPGKChallenge> Challenges() {
    std::vector<ZPGKChallenge> list;
    for (const auto& row : Rows("gamecenter.challenge")) {
        ZPGKChallenge challenge;
        // A score row is score|PLAYER|DATE|CATEGORY|VALUE|CONTEXT. The issuing player is also the
        // score's player, and the value's own text serves as its formatted form.
        if (row.size() == 6 && row[0] == "score") {
            challenge.kind = ZPGKChallengeKind::kScore;
            challenge.score = {row[1],
                               row[3],
                               strtoll(row[4].c_str(), nullptr, 10),
                               strtoull(row[5].c_str(), nullptr, 10),
                               0,
                               0,
                               row[4]};
        } else if (row.size() == 5 && row[0] == "achievement") {
            // An achievement row is one field shorter: achievement|PLAYER|DATE|IDENTIFIER|PERCENT.
            challenge.kind = ZPGKChallengeKind::kAchievement;
            challenge.achievement = {row[3], strtod(row[4].c_str(), nullptr), 0};
        } else {
            // A malformed row takes no place in the list, so the numbers that select a challenge
            // count only the rows kept.
            continue;
        }
        challenge.issuing_player = row[1];
        challenge.issue_date = strtod(row[2].c_str(), nullptr);
        list.push_back(challenge);
    }
    return list;
}

}  // namespace

void ZPGameCenter::LoadReceivedChallenges(
    std::function<void(const std::vector<ZPGKChallenge>*, const std::string&)> done) {
    Note("load challenges");
    ZPAfter(0, [done] {
        if (!IsAuthenticated()) return done(nullptr, kNotAuthenticated);
        std::vector<ZPGKChallenge> list = Challenges();
        done(&list, "");
    });
}

void ZPGameCenter::SetChallengeDelegate(ZPGKChallengeDelegate* delegate) {
    std::lock_guard<std::mutex> hold(TheCentre().lock);
    TheCentre().challenge_delegate = delegate;
}

void ZPGameCenter::ShowBanner(const std::string& title, const std::string& message,
                              std::function<void()> done) {
    Note("banner " + title + "|" + message);
    ZPAfter(0, [done] { done(); });
}

ZPGameCenterViewController* ZPGameCenterViewController::Make() {
    return new ZPGameCenterViewController;
}

void ZPGameCenterViewController::DidAppear() {
    Note(view_state == kAchievements ? "view achievements"
                                     : "view leaderboard " + leaderboard_category + " time " +
                                           std::to_string(leaderboard_time_scope));
    ZPSimulator* simulator = ZPSimulator::Current();
    if (simulator == nullptr) return;
    // Keeps the controller alive while the user has yet to answer. The reference is given back
    // only after the delegate has been told, so the controller it receives is still valid.
    Retain();
    auto finish = [this] {
        if (delegate != nullptr) delegate->GameCenterViewControllerDidFinish(*this);
        Release();
    };
    simulator->Interact(
        "gamecenter", [finish](const ZPAnswer&) { finish(); }, finish);
}

void ZPGameCenterEvent(const ZPEvent& event) {
    if (event.verb != "gamecenter" || event.words.size() != 2) return;
    if (event.words[0] == "player") {
        Note("player " + event.words[1]);
        std::optional<ZPGKPlayer> player = PlayerOf(event.words[1]);
        // A text that is not a full player, such as "none", signs the player out and passes on the
        // scenario's error.
        Report(player, player ? "" : Fact("gamecenter.error"));
        return;
    }
    size_t index = static_cast<size_t>(strtoul(event.words[1].c_str(), nullptr, 10));
    std::vector<ZPGKChallenge> list = Challenges();
    Note("select " + event.words[1]);
    ZPGKChallengeDelegate* delegate = nullptr;
    {
        std::lock_guard<std::mutex> hold(TheCentre().lock);
        // Read under the lock but called outside it, so the delegate may replace itself or query
        // the player from within the call.
        delegate = TheCentre().challenge_delegate;
    }
    // Selections count from 1, so "1" picks list[0]. Text that is no number parses as 0 and is
    // turned away here too.
    if (delegate == nullptr || index < 1 || index > list.size()) return;
    delegate->LocalPlayerDidSelectChallenge(list[index - 1]);
}

void ZPGameCenterReset() {
    // The object is emptied in place and never replaced, so references to it stay good.
    Centre& centre = TheCentre();
    std::lock_guard<std::mutex> hold(centre.lock);
    centre.player.reset();
    centre.error.clear();
    centre.handler = nullptr;
    centre.reported.clear();
    centre.achievements.clear();
    centre.challenge_delegate = nullptr;
}
