// The rows and markers the desktop players share, over a fake movie whose answers the test sets:
// the rows reach the platform's hooks with their values, the markers fire once and again after a
// rewind, and a failed answer leaves the caller's output as it was.
#include "engine/platform/desktop_player.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/platform_clients.h"

namespace {

class MarkerClient : public QVPlayerClient {
public:
    // Keeps the reported times in order, so a test can see a repeat or a missing report as well as
    // the values.
    void MarkerChanged(QVPlatformPlayer*, uint64_t time) override { markers.push_back(time); }
    std::vector<uint64_t> markers;
};

// A movie 1000 units long that answers or fails as the test says.
class FakePlayer : public QVDesktopPlayer {
public:
    explicit FakePlayer(bool offscreen) : QVDesktopPlayer(offscreen) {}

    bool GetNativeView(void*&) override { return false; }
    bool AttachToWindow(void*) override { return true; }
    // State 2 is playing; Pause below sets 0 for a stop and 1 for a pause.
    void Start(double) override { state_ = 2; }
    bool Step(int32_t) override { return false; }
    bool LockBitmap(const QVPlatformPlayerSize&, QVImageBitmap*&) override { return false; }

    using QVDesktopPlayer::PassMarkers;
    using QVDesktopPlayer::RewindMarkers;

    // Notes which of the two rows, URL or filename, made the call, and lets the test decide
    // whether the load succeeds. The string itself is not looked at.
    void Open(bool url, QVStringRef) override {
        opened_url = url;
        loaded_ = answers;
    }
    bool Seek(uint64_t time) override {
        position = time;
        return true;
    }
    // Has the base class work out the range for a length of 1000 and keeps the result, so the
    // tests can read the clipping directly.
    bool ApplySelection() override {
        SelectedRange(1000, range_start, range_end);
        return true;
    }
    bool Pause(bool stop) override {
        state_ = stop ? 0 : 1;
        return true;
    }
    void SetRate(double rate) override { rate_ = rate; }
    bool SetLoudness(uint16_t loudness) override {
        loudness_ = loudness;
        return true;
    }
    bool SetMirrored(bool mirrored) override {
        mirrored_ = mirrored;
        return true;
    }
    // Writes the rectangle only on success, which is the rule the failure test relies on.
    bool GetMovieRect(QVRectangle& r_rectangle) override {
        if (answers) r_rectangle = QVRectangle{0, 0, 320, 240};
        return answers;
    }
    bool GetDuration(uint64_t& r_time) override { return Answer(r_time, uint64_t(1000)); }
    bool GetLoadedTime(uint64_t& r_time) override { return Answer(r_time, uint64_t(500)); }
    bool GetTimeScale(uint64_t& r_scale) override { return Answer(r_scale, kTimeScale); }
    bool GetPosition(uint64_t& r_time) override { return Answer(r_time, position); }
    bool GetRate(double& r_rate) override { return Answer(r_rate, rate_); }
    bool GetLoudness(uint16_t& r_loudness) override { return Answer(r_loudness, loudness_); }

    bool answers = true;
    bool opened_url = false;
    uint64_t position = 0;
    uint64_t range_start = 0, range_end = 0;

private:
    // Gives every getter the same contract: with answers false it returns false and does not touch
    // the caller's variable.
    template <typename T>
    bool Answer(T& r_out, T value) {
        if (answers) r_out = value;
        return answers;
    }
    double rate_ = 1.0;
    uint16_t loudness_ = 100;
};

struct DesktopPlayerTest : ::testing::Test {
    // The value goes through an untyped pointer, so T has to be the type that the property type
    // names; the uint64_t and uint16_t casts at the calls are there for that.
    template <typename T>
    void Set(uint32_t property, uint32_t type, T value) {
        player.SetProperty(property, type, &value);
    }
    // The starting value comes back unchanged if the player writes nothing. Passing one that
    // differs from the expected answer shows whether a write took place.
    template <typename T>
    T Get(uint32_t property, uint32_t type, T cleared = T()) {
        player.GetProperty(property, type, &cleared);
        return cleared;
    }
    void SetMarkers(uint64_t* times, uint32_t count) {
        QVPlatformPlayerMarkers markers{times, count};
        // The struct lives only for this call, so the player must take what it needs from it
        // before returning.
        player.SetProperty(kQVPlatformPlayerPropertyMarkers, kQVPlatformPropertyTypeMarkers,
                           &markers);
    }

    // Members are built in this order and destroyed in reverse: the scope holds the client's
    // address, so the client has to come first and go last, and the player lives entirely within
    // the scope.
    MarkerClient client;
    QVPlatformClientScope<QVPlayerClient> scope{gQVPlatformClients.player, &client};
    FakePlayer player{false};
};

TEST_F(DesktopPlayerTest, RowsReachThePlatformWithTheirValues) {
    // A null string is enough here, because the fake's Open ignores the text.
    QVStringRef none = nullptr;
    player.SetProperty(kQVPlatformPlayerPropertyURL, kQVPlatformPropertyTypeStringIn, &none);
    EXPECT_TRUE(player.opened_url);
    // Starts from true, so the false that comes back was written by the player.
    EXPECT_FALSE(Get<bool>(kQVPlatformPlayerPropertyLoadError, kQVPlatformPropertyTypeBool, true));
    player.SetProperty(kQVPlatformPlayerPropertyFilename, kQVPlatformPropertyTypeStringIn, &none);
    EXPECT_FALSE(player.opened_url);

    Set(kQVPlatformPlayerPropertyCurrentTime, kQVPlatformPropertyTypeTime, uint64_t(250));
    EXPECT_EQ(Get<uint64_t>(kQVPlatformPlayerPropertyCurrentTime, kQVPlatformPropertyTypeTime),
              250u);
    Set(kQVPlatformPlayerPropertyPlayRate, kQVPlatformPropertyTypeDouble, -2.0);
    EXPECT_EQ(Get<double>(kQVPlatformPlayerPropertyPlayRate, kQVPlatformPropertyTypeDouble), -2.0);
    Set(kQVPlatformPlayerPropertyVolume, kQVPlatformPropertyTypeUInt16, uint16_t(40));
    EXPECT_EQ(Get<uint16_t>(kQVPlatformPlayerPropertyVolume, kQVPlatformPropertyTypeUInt16), 40);
    EXPECT_EQ(Get<uint64_t>(kQVPlatformPlayerPropertyLoadedTime, kQVPlatformPropertyTypeTime),
              500u);
    EXPECT_EQ(Get<uint64_t>(kQVPlatformPlayerPropertyTimeScale, kQVPlatformPropertyTypeTime),
              QVDesktopPlayer::kTimeScale);
    EXPECT_EQ(Get<QVRectangle>(kQVPlatformPlayerPropertyMovieRect, kQVPlatformPropertyTypeRectangle)
                  .width,
              320);
    // These three are set to true one after another on the same player, and each has to read back
    // as set.
    for (uint32_t property : {kQVPlatformPlayerPropertyLoop, kQVPlatformPlayerPropertyMirrored,
                              kQVPlatformPlayerPropertyPlaySelection}) {
        Set(property, kQVPlatformPropertyTypeBool, true);
        EXPECT_TRUE(Get<bool>(property, kQVPlatformPropertyTypeBool)) << property;
    }
    EXPECT_FALSE(Get<bool>(kQVPlatformPlayerPropertyOffscreen, kQVPlatformPropertyTypeBool, true));
    // The offscreen flag is fixed at construction, so seeing it true takes a second player.
    FakePlayer offscreen(true);
    bool flag = false;
    offscreen.GetProperty(kQVPlatformPlayerPropertyOffscreen, kQVPlatformPropertyTypeBool, &flag);
    EXPECT_TRUE(flag);

    // Playing, stopping and the state.
    player.Start(1.0);
    EXPECT_TRUE(player.IsPlaying());
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    // 1 is what the fake's Pause sets when its argument is false, so Stop leaves the player paused
    // and not in state 0.
    EXPECT_EQ(player.GetState(), 1);
}

TEST_F(DesktopPlayerTest, FailedAnswersLeaveTheOutputAndBalanceIsNoneByDefault) {
    // From here on the fake's getters fail and its Open does not load.
    player.answers = false;
    QVStringRef none = nullptr;
    player.SetProperty(kQVPlatformPlayerPropertyFilename, kQVPlatformPropertyTypeStringIn, &none);
    EXPECT_TRUE(Get<bool>(kQVPlatformPlayerPropertyLoadError, kQVPlatformPropertyTypeBool));
    // 77 is none of the fake's own answers, so getting it back proves that the output was left
    // alone.
    for (uint32_t property :
         {kQVPlatformPlayerPropertyDuration, kQVPlatformPlayerPropertyLoadedTime,
          kQVPlatformPlayerPropertyTimeScale, kQVPlatformPlayerPropertyCurrentTime})
        EXPECT_EQ(Get<uint64_t>(property, kQVPlatformPropertyTypeTime, 77), 77u) << property;
    EXPECT_EQ(Get<double>(kQVPlatformPlayerPropertyPlayRate, kQVPlatformPropertyTypeDouble, 7.0),
              7.0);
    EXPECT_EQ(Get<uint16_t>(kQVPlatformPlayerPropertyVolume, kQVPlatformPropertyTypeUInt16, 7), 7);
    EXPECT_EQ(Get<QVRectangle>(kQVPlatformPlayerPropertyMovieRect, kQVPlatformPropertyTypeRectangle,
                               QVRectangle{1, 2, 3, 4})
                  .height,
              4);
    // A player that keeps no balance ignores it and answers none.
    for (uint32_t property :
         {kQVPlatformPlayerPropertyLeftBalance, kQVPlatformPlayerPropertyRightBalance,
          kQVPlatformPlayerPropertyPan}) {
        // The 50 must leave no trace: the read that follows expects 0.
        Set(property, kQVPlatformPropertyTypeDouble, 50.0);
        EXPECT_EQ(Get<double>(property, kQVPlatformPropertyTypeDouble), 0.0) << property;
    }
}

TEST_F(DesktopPlayerTest, TheSelectionIsClippedToTheMovieAndOneEmptyOrBackwardsIsAllOfIt) {
    struct Case {
        uint64_t start, end;
        bool only;
        uint64_t range_start, range_end;
    };
    // With 1500 to 2000 both ends are cut to 1000, which leaves an empty range and therefore the
    // whole movie, the same as 400 to 400 or the backwards 300 to 100. With the selection switched
    // off, 100 to 300 is ignored.
    for (const Case& c : {Case{100, 300, true, 100, 300}, Case{100, 300, false, 0, 1000},
                          Case{200, 5000, true, 200, 1000}, Case{300, 100, true, 0, 1000},
                          Case{1500, 2000, true, 0, 1000}, Case{400, 400, true, 0, 1000}}) {
        // The player is shared by all cases, so the start and finish are set while the previous
        // case's flag still holds. The range is checked after all three values are in place.
        Set(kQVPlatformPlayerPropertyStartTime, kQVPlatformPropertyTypeTime, c.start);
        Set(kQVPlatformPlayerPropertyFinishTime, kQVPlatformPropertyTypeTime, c.end);
        Set(kQVPlatformPlayerPropertyPlaySelection, kQVPlatformPropertyTypeBool, c.only);
        EXPECT_EQ(player.range_start, c.range_start) << c.start << "-" << c.end;
        EXPECT_EQ(player.range_end, c.range_end) << c.start << "-" << c.end;
        // The properties keep what was set, not the clipped range: a finish of 5000 reads back as
        // 5000 though playing ends at 1000.
        EXPECT_EQ(Get<uint64_t>(kQVPlatformPlayerPropertyStartTime, kQVPlatformPropertyTypeTime),
                  c.start);
        EXPECT_EQ(Get<uint64_t>(kQVPlatformPlayerPropertyFinishTime, kQVPlatformPropertyTypeTime),
                  c.end);
    }
}

TEST_F(DesktopPlayerTest, MarkersFireOnceAndAgainAfterARewind) {
    std::vector<uint64_t> times{100, 200, 600};
    SetMarkers(times.data(), uint32_t(times.size()));
    // The list is the player's copy.
    times.assign({9, 9, 9});
    // No marker lies at or before 50. The step to 250 passes both 100 and 200 but reports only the
    // later, and 300 reaches nothing new.
    player.PassMarkers(50);
    player.PassMarkers(250);
    player.PassMarkers(300);
    EXPECT_EQ(client.markers, (std::vector<uint64_t>{200}));
    // Back before the one reached: none is reached anew until the next.
    player.PassMarkers(150);
    // Going from 150 to 700 passes 200 and 600, and again only the last one reached is reported.
    player.PassMarkers(700);
    EXPECT_EQ(client.markers, (std::vector<uint64_t>{200, 600}));
    // After the rewind earlier markers can fire again. A marker counts as reached at exactly its
    // own time, so 100 is reported at 100.
    player.RewindMarkers(0);
    player.PassMarkers(100);
    EXPECT_EQ(client.markers, (std::vector<uint64_t>{200, 600, 100}));

    // A count without times keeps the list; an empty list ends the reports.
    SetMarkers(nullptr, 3);
    // The kept list still has 600 after the 100 just reported, so this fires; had the null list
    // replaced it, nothing would.
    player.PassMarkers(700);
    EXPECT_EQ(client.markers, (std::vector<uint64_t>{200, 600, 100, 600}));
    SetMarkers(nullptr, 0);
    // Going back to 0 and then past every old marker would report again if any of the list were
    // left; the count stays at 4.
    player.PassMarkers(0);
    player.PassMarkers(700);
    EXPECT_EQ(client.markers.size(), 4u);
}

}  // namespace
