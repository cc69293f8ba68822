// The platform player handle: the factory's slot, the reference count that destroys at
// exactly 0, and the native view only with a true answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/platform_player.h"

namespace {

// Records its creation, views and destruction; answers what the test sets.
class TestPlayer : public QVPlatformPlayer {
public:
    // Holds the log by reference, so the log must outlive the player, whose destructor still
    // writes to it.
    explicit TestPlayer(std::vector<std::string>& log) : log_(log) {}
    ~TestPlayer() override { log_.push_back("destroyed"); }
    bool GetNativeView(void*& r_view) override {
        log_.push_back("GetNativeView");
        // The view is written whatever the answer is, so that a false answer with a pointer left
        // in the slot can be tested.
        r_view = view;
        return answer;
    }
    bool AttachToWindow(void*) override { return answer; }
    bool IsPlaying() override { return answer; }
    void Start(double) override {}
    void Stop() override {}
    bool Step(int32_t) override { return answer; }
    bool LockBitmap(const QVPlatformPlayerSize&, QVImageBitmap*& r_bitmap) override {
        r_bitmap = nullptr;
        return false;
    }
    void UnlockBitmap(QVImageBitmap*) override {}
    void SetProperty(uint32_t, uint32_t, void*) override {}
    void GetProperty(uint32_t, uint32_t, void*) override {}
    void CountTracks(uint32_t& r_count) override { r_count = 0; }
    bool FindTrackWithId(uint32_t, uint32_t&) override { return false; }
    void SetTrackProperty(uint32_t, uint32_t, uint32_t, void*) override {}
    void GetTrackProperty(uint32_t, uint32_t, uint32_t, void*) override {}

    bool answer = true;
    void* view = nullptr;

private:
    std::vector<std::string>& log_;
};

// Logs the flag it was given before deciding whether to fail, so a refused creation still leaves
// an entry. The players it makes write to the same log, which puts creation and destruction in one
// sequence.
class TestFactory : public QVPlatformPlayerFactory {
public:
    explicit TestFactory(std::vector<std::string>& log) : log_(log) {}
    QVPlatformPlayer* Create(bool dont_use_qt) override {
        log_.push_back(dont_use_qt ? "Create dontUseQT" : "Create");
        return fails ? nullptr : new TestPlayer(log_);
    }
    bool fails = false;

private:
    std::vector<std::string>& log_;
};

class PlatformPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { QVPlatformPlayerSetFactory(&factory); }
    // The slot for the factory is emptied before the fixture's member is destroyed, or it would
    // keep pointing at a dead object.
    void TearDown() override { QVPlatformPlayerSetFactory(nullptr); }
    std::vector<std::string> log;
    // Declared after the log, so it is built later and destroyed earlier than the vector it refers
    // to.
    TestFactory factory{log};
};

TEST_F(PlatformPlayerTest, TheFactoryFillsTheSlotAndTheCountDestroysAtZero) {
    QVPlatformPlayer* slot = nullptr;
    QVPlatformPlayer* made = QVPlatformPlayerCreate(true, slot);
    ASSERT_NE(made, nullptr);
    // The slot and the return value are the same single reference, not two: the count is 1, and
    // one Release destroys the player.
    EXPECT_EQ(made, slot);
    EXPECT_EQ(made->GetRetainCount(), 1);
    made->Release();
    EXPECT_EQ(log, (std::vector<std::string>{"Create dontUseQT", "destroyed"}));

    log.clear();
    QVPlatformPlayer* held = QVPlatformPlayerCreate(false, slot);
    ASSERT_NE(held, nullptr);
    held->Retain();
    held->Release();
    EXPECT_EQ(log, (std::vector<std::string>{"Create"}));
    EXPECT_EQ(held->GetRetainCount(), 1);
    held->Release();
    EXPECT_EQ(log, (std::vector<std::string>{"Create", "destroyed"}));

    // A failing factory leaves none in the slot, whatever was there.
    factory.fails = true;
    // The player behind this pointer is already destroyed. It serves only as a leftover that is
    // not null, and the failing call must overwrite it without using it.
    slot = held;
    EXPECT_EQ(QVPlatformPlayerCreate(false, slot), nullptr);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(PlatformPlayerTest, TheViewOnlyWithATrueAnswer) {
    QVPlatformPlayer* slot = nullptr;
    ASSERT_NE(QVPlatformPlayerCreate(false, slot), nullptr);
    // The cast holds because the fixture's factory makes only TestPlayer objects. The views are
    // still asked for through slot, since the override in TestPlayer hides the base's
    // GetNativeView without arguments.
    auto* test = static_cast<TestPlayer*>(slot);
    int placed = 0;
    test->view = &placed;
    // The form without arguments calls the virtual one, which is why each of the two calls leaves
    // an entry in the log.
    EXPECT_EQ(slot->GetNativeView(), &placed);
    // False with a view left in the slot still gives none.
    test->answer = false;
    EXPECT_EQ(slot->GetNativeView(), nullptr);
    slot->Release();
    EXPECT_EQ(log,
              (std::vector<std::string>{"Create", "GetNativeView", "GetNativeView", "destroyed"}));
}

}  // namespace
