// Visual effects: each renderer's composites for a step, the durations by speed, and the
// playing of a queue into a stack's memory window under a test clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/images/stack_surface.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/visual_effects.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/navigation_calls.h"
#include "engine/stacks/visual_effect_frames.h"
#include "foundation/string.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// %g prints whole numbers without decimals and would show a half as "12.5", so the expected
// strings also prove that the renderers keep to whole pixels.
std::string Rect(const QVGRectangle& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g,%g,%g", r.x, r.y, r.width, r.height);
    return text;
}

// Records each composite as "image source>destination", with the opacity and mode when they
// are not 1 and copy.
class RecordingSurface : public QVStackSurface {
public:
    // Holds the two handles only to tell the images apart and takes no reference, so the fixture
    // must keep them alive while the surface is in use.
    RecordingSurface(QVGImageRef a, QVGImageRef b) : a_(a), b_(b) {}
    bool CompositeImage(const QVGRectangle& destination, QVGImageRef image,
                        const QVGRectangle& source, float opacity, QVGBlendMode mode) override {
        // An image that is neither of the two is marked "?", which matches no expected string and
        // so fails the case.
        std::string line = image == a_ ? "A " : image == b_ ? "B " : "? ";
        line += Rect(source) + ">" + Rect(destination);
        // The half added before the cut to int rounds to the nearest percent, so an opacity of
        // 0.25 is written as "o25".
        if (opacity != 1) line += " o" + std::to_string(int(opacity * 100 + 0.5f));
        if (mode != kQVGBlendModeCopy) line += " m" + std::to_string(mode);
        draws.push_back(line);
        return true;
    }
    std::string Joined() const {
        std::string all;
        // The draws are joined in painting order, with a separator before each but the first.
        // Without draws the result is empty, which is what the unsupported directions expect.
        for (const std::string& draw : draws)
            all += (all.empty() ? "" : "; ") + draw;
        return all;
    }
    std::vector<std::string> draws;

private:
    QVGImageRef a_;
    QVGImageRef b_;
};

// Makes an image of one gray level, 0 for black and 1 for white. The caller owns the result and
// releases it; null means that the context or the image could not be made.
QVGImageRef Solid(uint32_t width, uint32_t height, float level) {
    QVGContextRef graphics = nullptr;
    if (!QVGContextCreate(width, height, false, graphics)) return nullptr;
    QVGContextSetFillRGBAColor(graphics, level, level, level, 1);
    QVGContextBeginPath(graphics);
    QVGContextAddRectangle(graphics, {0, 0, float(width), float(height)});
    QVGContextFill(graphics);
    QVGImageRef image = nullptr;
    // A failure here still runs on to the release below, so the context is freed on both outcomes.
    if (!QVGContextCreateImage(graphics, image)) image = nullptr;
    QVGContextRelease(graphics);
    return image;
}

class VisualEffectRenderersTest : public ::testing::Test {
protected:
    void SetUp() override {
        a = Solid(200, 100, 0);
        b = Solid(200, 100, 1);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
    }
    void TearDown() override {
        QVGImageRelease(a);
        QVGImageRelease(b);
    }
    QVGImageRef a = nullptr;
    QVGImageRef b = nullptr;
};

// D = (10, 20, 200, 100), T = 1000; each case's draws follow the effect's geometry.
TEST_F(VisualEffectRenderersTest, CompositesOfEachStep) {
    // The step counts out of a total of 1000. In the expected string the first rectangle of a draw
    // is in image coordinates and the second is on the surface, so an unscaled, unmoved draw
    // differs by the area's origin 10,20.
    struct Case {
        uint32_t effect;
        uint32_t direction;
        uint32_t step;
        const char* draws;
    };
    // At 250 of 1000 a quarter is done, which is 50 of the width and 25 of the height. Barn door
    // close leaves A 150 wide with 25 cut from each side, so it lands at 10 + 25 = 35. Iris close
    // cuts half of 25 above, rounded down to 12. Shrink to the centre puts A's 75 rows at 20 + 12
    // = 32 and gives B the 12 rows above and the other 13 below. Venetian blinds draw strips of
    // 16, a quarter of 64, every 64 rows.
    const Case cases[] = {
        {kQVEffectBarnDoor, kQVEffectDirectionClose, 250,
         "B 0,0,200,100>10,20,200,100; A 25,0,150,100>35,20,150,100"},
        {kQVEffectBarnDoor, kQVEffectDirectionOpen, 250,
         "A 0,0,200,100>10,20,200,100; B 75,0,50,100>85,20,50,100"},
        {kQVEffectBarnDoor, kQVEffectDirectionOpen, 1000,
         "A 0,0,200,100>10,20,200,100; B 0,0,200,100>10,20,200,100"},
        {kQVEffectCheckerboard, 0, 250,
         "A 0,0,200,100>10,20,200,100; B 0,0,64,32>10,20,64,32; B 64,-64,64,32>74,-44,64,32; "
         "B 64,64,64,32>74,84,64,32; B 128,0,64,32>138,20,64,32; B 192,-64,64,32>202,-44,64,32; "
         "B 192,64,64,32>202,84,64,32"},
        {kQVEffectDissolve, 0, 250,
         "A 0,0,200,100>10,20,200,100 m2; B 0,0,200,100>10,20,200,100 o25 m2"},
        {kQVEffectIris, kQVEffectDirectionClose, 250,
         "B 0,0,200,100>10,20,200,100; A 25,12,150,75>35,32,150,75"},
        {kQVEffectIris, kQVEffectDirectionOpen, 250,
         "A 0,0,200,100>10,20,200,100; B 75,37,50,25>85,57,50,25"},
        {kQVEffectPush, kQVEffectDirectionDown, 250,
         "A 0,0,200,100>10,45,200,100; B 0,0,200,100>10,-55,200,100"},
        {kQVEffectPush, kQVEffectDirectionLeft, 250,
         "A 0,0,200,100>-40,20,200,100; B 0,0,200,100>160,20,200,100"},
        {kQVEffectPush, kQVEffectDirectionRight, 250,
         "A 0,0,200,100>60,20,200,100; B 0,0,200,100>-140,20,200,100"},
        {kQVEffectPush, kQVEffectDirectionUp, 250,
         "A 0,0,200,100>10,-5,200,100; B 0,0,200,100>10,95,200,100"},
        {kQVEffectPush, kQVEffectDirectionOpen, 250, ""},
        {kQVEffectReveal, kQVEffectDirectionDown, 250,
         "A 0,0,200,100>10,45,200,100; B 0,0,200,25>10,20,200,25"},
        {kQVEffectReveal, kQVEffectDirectionLeft, 250,
         "A 0,0,200,100>-40,20,200,100; B 150,0,50,100>160,20,50,100"},
        {kQVEffectReveal, kQVEffectDirectionRight, 250,
         "A 0,0,200,100>60,20,200,100; B 0,0,50,100>10,20,50,100"},
        {kQVEffectReveal, kQVEffectDirectionUp, 250,
         "A 0,0,200,100>10,-5,200,100; B 0,75,200,25>10,95,200,25"},
        {kQVEffectReveal, kQVEffectDirectionClose, 250, ""},
        {kQVEffectScroll, kQVEffectDirectionDown, 250,
         "A 0,0,200,100>10,20,200,100; B 0,0,200,100>10,-55,200,100"},
        {kQVEffectScroll, kQVEffectDirectionLeft, 250,
         "A 0,0,200,100>10,20,200,100; B 0,0,200,100>160,20,200,100"},
        {kQVEffectScroll, kQVEffectDirectionRight, 250,
         "A 0,0,200,100>10,20,200,100; B 0,0,200,100>-140,20,200,100"},
        {kQVEffectScroll, kQVEffectDirectionUp, 250,
         "A 0,0,200,100>10,20,200,100; B 0,0,200,100>10,95,200,100"},
        {kQVEffectScroll, kQVEffectDirectionIn, 250, "A 0,0,200,100>10,20,200,100"},
        {kQVEffectShrink, kQVEffectDirectionBottom, 250,
         "A 0,0,200,100>10,45,200,75; B 0,0,200,25>10,20,200,25"},
        {kQVEffectShrink, kQVEffectDirectionCenter, 250,
         "A 0,0,200,100>10,32,200,75; B 0,0,200,12>10,20,200,12; "
         "B 0,87,200,13>10,107,200,13"},
        {kQVEffectShrink, kQVEffectDirectionTop, 250,
         "A 0,0,200,100>10,20,200,75; B 0,75,200,25>10,95,200,25"},
        // Any other direction shrinks to the centre, not by the step itself.
        {kQVEffectShrink, kQVEffectDirectionLeft, 250,
         "A 0,0,200,100>10,32,200,75; B 0,0,200,12>10,20,200,12; "
         "B 0,87,200,13>10,107,200,13"},
        {kQVEffectStretch, kQVEffectDirectionBottom, 250,
         "A 0,0,200,100>10,20,200,100; B 0,0,200,100>10,95,200,25"},
        {kQVEffectStretch, kQVEffectDirectionCenter, 250,
         "A 0,0,200,100>10,20,200,100; B 0,0,200,100>10,57,200,25"},
        {kQVEffectStretch, kQVEffectDirectionTop, 250,
         "A 0,0,200,100>10,20,200,100; B 0,0,200,100>10,20,200,25"},
        {kQVEffectStretch, 0, 250, "A 0,0,200,100>10,20,200,100; B 0,0,200,100>10,57,200,25"},
        {kQVEffectVenetianBlinds, 0, 250,
         "A 0,0,200,100>10,20,200,100; B 0,0,200,16>10,20,200,16; B 0,64,200,16>10,84,200,16"},
        {kQVEffectWipe, kQVEffectDirectionDown, 250,
         "A 0,25,200,75>10,45,200,75; B 0,0,200,25>10,20,200,25"},
        {kQVEffectWipe, kQVEffectDirectionLeft, 250,
         "A 0,0,150,100>10,20,150,100; B 150,0,50,100>160,20,50,100"},
        {kQVEffectWipe, kQVEffectDirectionRight, 250,
         "A 50,0,150,100>60,20,150,100; B 0,0,50,100>10,20,50,100"},
        {kQVEffectWipe, kQVEffectDirectionUp, 250,
         "A 0,0,200,75>10,20,200,75; B 0,75,200,25>10,95,200,25"},
        {kQVEffectWipe, kQVEffectDirectionTop, 250, ""},
        {kQVEffectZoom, kQVEffectDirectionOpen, 250,
         "A 0,0,200,100>10,20,200,100; B 0,0,200,100>85,57,50,25"},
        {kQVEffectZoom, kQVEffectDirectionOut, 250,
         "A 0,0,200,100>10,20,200,100; B 0,0,200,100>85,57,50,25"},
        {kQVEffectZoom, kQVEffectDirectionClose, 250,
         "B 0,0,200,100>10,20,200,100; A 0,0,200,100>35,32,150,75"},
    };
    // The checkerboard works in columns 64 wide with a period of 128 rows, so a quarter gives
    // strips 32 high. Every second column starts at -64 instead of 0, which makes the pattern
    // alternate. Strips may lie partly or wholly outside the image.
    for (const Case& c : cases) {
        QVVisualEffect effect;
        effect.effect = c.effect;
        effect.direction = c.direction;
        // The fields are, in order, the image the effect starts from, the one it ends on, the
        // effect, the area, the step and the total.
        QVVisualEffectFrame frame = {a, b, &effect, {10, 20, 200, 100}, c.step, 1000};
        RecordingSurface surface(a, b);
        // True even where the direction means nothing to the effect and no draw follows, as with
        // push and open. False is kept for types without a renderer, which the next test checks.
        EXPECT_TRUE(QVVisualEffectDrawFrame(&surface, nullptr, frame));
        EXPECT_EQ(surface.Joined(), c.draws) << c.effect << " " << c.direction << " " << c.step;
    }
}

TEST_F(VisualEffectRenderersTest, TypesWithoutARendererDrawNothing) {
    for (uint32_t type :
         {uint32_t(kQVEffectPlain), uint32_t(kQVEffectCurl), uint32_t(kQVEffectFlip), 0u, 99u}) {
        QVVisualEffect effect;
        effect.effect = type;
        QVVisualEffectFrame frame = {a, b, &effect, {0, 0, 200, 100}, 10, 100};
        RecordingSurface surface(a, b);
        // A caller can tell from the result that no frame was drawn, and QVVisualEffectHasRenderer
        // gives the same answer without drawing.
        EXPECT_FALSE(QVVisualEffectDrawFrame(&surface, nullptr, frame)) << type;
        EXPECT_TRUE(surface.draws.empty()) << type;
        EXPECT_FALSE(QVVisualEffectHasRenderer(type));
    }
    // The start frame is the from image over the area.
    QVVisualEffect effect;
    // The effect keeps its default fields, since the start frame is the same for whichever type
    // follows.
    QVVisualEffectFrame frame = {a, b, &effect, {5, 6, 200, 100}, 0, 100};
    RecordingSurface surface(a, b);
    EXPECT_TRUE(QVVisualEffectDrawStart(&surface, nullptr, frame));
    EXPECT_EQ(surface.Joined(), "A 0,0,200,100>5,6,200,100");
}

TEST(VisualEffectDurationTest, ByRateAndSpeed) {
    struct Case {
        uint32_t rate, speed, type, duration;
    };
    // The speeds from very slow to very fast divide the rate by 1 to 5, cutting the fraction: 2000
    // / 3 gives 666. Dissolve then takes twice as long, 1332 and not 1333, because the doubling
    // comes after the cut. The lower limit of 1 is applied before the doubling too: 3 / 5 gives 0,
    // raised to 1, and the dissolve lasts 2.
    const Case cases[] = {
        {2000, kQVEffectSpeedVerySlow, kQVEffectWipe, 2000},
        {2000, kQVEffectSpeedSlow, kQVEffectWipe, 1000},
        {2000, kQVEffectSpeedNormal, kQVEffectWipe, 666},
        {2000, kQVEffectSpeedFast, kQVEffectWipe, 500},
        {2000, kQVEffectSpeedVeryFast, kQVEffectWipe, 400},
        {2000, kQVEffectSpeedVerySlow, kQVEffectDissolve, 4000},
        {2000, kQVEffectSpeedNormal, kQVEffectDissolve, 1332},
        {300, kQVEffectSpeedVerySlow, kQVEffectDissolve, 600},
        // "very" alone would divide by 0: it plays as very slow.
        {2000, kQVEffectSpeedVery, kQVEffectWipe, 2000},
        // Never 0 milliseconds.
        {0, kQVEffectSpeedNormal, kQVEffectWipe, 1},
        {3, kQVEffectSpeedVeryFast, kQVEffectDissolve, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVVisualEffectDuration(c.rate, c.speed, c.type), c.duration)
            << c.rate << " " << c.speed << " " << c.type;
}

// Time moves only when a wait asks, plus a lag for a slow machine; a wait can report a quit.
class TestClock : public QVVisualEffectClock {
public:
    double Now() override { return now; }
    // Notes the wanted time, runs the test's hook, and then moves the clock to that time plus the
    // lag. True reports a quit.
    bool WaitUntil(double time) override {
        // Kept in whole milliseconds. The clock starts at 0, so for the first effect played on it
        // these numbers are also the effect's steps.
        steps.push_back(int(time * 1000 + 0.5));
        // Runs before the time moves, so the hook sees the window as the frame just drawn has left
        // it.
        if (on_wait) on_wait();
        // A time already past leaves the clock where it is; it never runs backwards.
        if (time > now) now = time;
        now += lag;
        // The count starts at 1, and 0 means no quit. Only the wait with that number reports it,
        // not the ones after.
        return quit_at != 0 && int(steps.size()) == quit_at;
    }
    // Counts the calls and leaves the time alone, so a head start given to a sound shows up in the
    // count only.
    bool WaitForSound(double) override {
        sound_waits += 1;
        return false;
    }
    double now = 0;
    double lag = 0;
    int quit_at = 0;
    int sound_waits = 0;
    std::vector<int> steps;
    std::function<void()> on_wait;
};

// Opens a 400 by 300 stack whose window pixels can be read back, and fixes the effect rate so that
// the durations are known. A test shows red, queues effects and plays them under a TestClock.
class VisualEffectsPlayTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        doc = NewMainStack("Doc");
        AddCard(doc, "one");
        ASSERT_EQ(doc->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
        doc->SetRect({100, 100, 400, 300});
        doc->ApplyUpdates();
        // Pixel reads the window's own memory, which holds the drawn frames only while this is on.
        gQVDisplay->SetKeepsWindowPixels(true);
        saved_rate = gQVEffectRate;
        // With this rate a very fast effect lasts 2000 / 5 = 400 ms, the last step that the tests
        // below expect.
        gQVEffectRate = 2000;
    }
    void TearDown() override {
        gQVEffectRate = saved_rate;
        // Drops effects that a failed test left in the queue, so that they can't play in the next
        // one.
        QVVisualEffectsClear();
        if (gQVDisplay != nullptr) gQVDisplay->SetKeepsWindowPixels(false);
        CardTest::TearDown();
    }
    // The window shows red; the snapshot is taken of it.
    void ShowRed() {
        EXPECT_TRUE(doc->SetColor(1, {0xFFFF, 0, 0}, nullptr));
        doc->DirtyAll();
        // The window has to be drawn before the snapshot is taken, or the snapshot would hold the
        // old colour.
        doc->ApplyPendingViewUpdates();
        doc->TakeSnapshot({0, 0, 400, 300});
        ASSERT_NE(doc->GetSnapshot(), nullptr);
    }
    void Queue(uint32_t effect, uint32_t speed, uint32_t image, uint32_t direction = 0,
               const char* sound = "") {
        QVStringRef text = nullptr;
        ASSERT_TRUE(QVStringCreateWithCString(sound, text));
        QVVisualEffectArgs args = {kQVEmptyString, text,      nullptr, 0,
                                   effect,         direction, speed,   image};
        EXPECT_TRUE(QVVisualEffectsQueue(args));
        // Gives up the reference made by the creation above, once the call that queues the text
        // has returned.
        QVValueRelease(text);
    }
    QVWindow* Window() { return static_cast<QVWindow*>(doc->GetWindowRecord()); }
    uint32_t Pixel(uint32_t x, uint32_t y) {
        // The pixels are stored row by row, pixel_width to a row. The mask drops the top byte, so
        // only the colour is compared.
        return Window()->pixels[size_t(y) * Window()->pixel_width + x] & 0xFFFFFF;
    }
    uint32_t SnapshotPixel() {
        uint32_t pixel = 0;
        // One sample is enough, because the images compared here have one colour all over.
        EXPECT_TRUE(QVGImageGetPixel(doc->GetSnapshot(), 10, 10, pixel));
        return pixel & 0xFFFFFF;
    }

    QVStack* doc = nullptr;
    uint32_t saved_rate = 0;
};

TEST_F(VisualEffectsPlayTest, FramesAreTimedByTheClockUpToTheLast) {
    ShowRed();
    Queue(kQVEffectWipe, kQVEffectSpeedVeryFast, kQVEffectImageBlack, kQVEffectDirectionDown);
    TestClock clock;
    // Each wait comes back 100 ms late: steps are skipped, the last is still T.
    clock.lag = 0.1;
    std::vector<uint32_t> top, bottom;
    // Adds one sample of the first and last rows for each wait, so the entries line up with
    // clock.steps.
    clock.on_wait = [&] {
        top.push_back(Pixel(10, 0));
        bottom.push_back(Pixel(10, 299));
    };
    EXPECT_TRUE(doc->PlayVisualEffects({0, 0, 400, 300}, clock));
    EXPECT_FALSE(QVVisualEffectsPending());
    ASSERT_GE(clock.steps.size(), 4u);
    // The first wait is for 1 ms and returns about 100 ms late, and so does each one after it.
    // That gives steps near 1, 101, 201 and 301 and then the 400 of the last frame, with some room
    // for rounding.
    EXPECT_LE(clock.steps.size(), 6u);
    EXPECT_EQ(clock.steps.front(), 1);
    EXPECT_EQ(clock.steps.back(), 400);
    // Neighbouring steps are at least the lag apart. The last gap may be shorter, because the
    // final step is held to 400 however late the clock is.
    for (size_t i = 1; i < clock.steps.size(); ++i)
        EXPECT_GE(clock.steps[i] - clock.steps[i - 1], i + 1 < clock.steps.size() ? 100 : 1);
    EXPECT_EQ(clock.sound_waits, 0);
    EXPECT_FALSE(doc->IsPlayingEffects());
    // The wipe comes down from the top: black above, red below until the last frame.
    EXPECT_EQ(top.front(), 0xFF0000u);
    EXPECT_EQ(top.back(), 0u);
    // The entry before the last belongs to the last frame that is not complete, where the wipe has
    // not yet reached row 299.
    EXPECT_EQ(bottom[bottom.size() - 2], 0xFF0000u);
    // The last image stays as the snapshot; the card is drawn again over the area.
    EXPECT_EQ(SnapshotPixel(), 0u);
    doc->ApplyPendingViewUpdates();
    // The effect painted over the window only. The card itself is still red and comes back with
    // the next update.
    EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
}

TEST_F(VisualEffectsPlayTest, DestinationImages) {
    struct Case {
        uint32_t image;
        uint32_t pixel;
    };
    const Case cases[] = {
        {kQVEffectImageBlack, 0x000000},   {kQVEffectImageWhite, 0xFFFFFF},
        {kQVEffectImageGray, 0x808080},    {kQVEffectImageCard, 0xFF0000},
        {kQVEffectImageInverse, 0x00FFFF},
    };
    for (const Case& c : cases) {
        // Needed in each round, because the effect just played leaves its last image as the
        // snapshot.
        ShowRed();
        Queue(kQVEffectDissolve, kQVEffectSpeedVeryFast, c.image);
        TestClock clock;
        // A lag of a whole second outlasts the 400 ms, so the effect goes from its first frame
        // straight to the last.
        clock.lag = 1;
        EXPECT_TRUE(doc->PlayVisualEffects({0, 0, 400, 300}, clock));
        uint32_t pixel = SnapshotPixel();
        // Gray may round either way.
        EXPECT_LE(pixel > c.pixel ? pixel - c.pixel : c.pixel - pixel, 0x010101u) << c.image;
    }
}

TEST_F(VisualEffectsPlayTest, AQuitDuringFramesJumpsEveryEffectToItsLast) {
    ShowRed();
    Queue(kQVEffectWipe, kQVEffectSpeedVeryFast, kQVEffectImageWhite, kQVEffectDirectionUp);
    Queue(kQVEffectIris, kQVEffectSpeedVeryFast, kQVEffectImageBlack);
    TestClock clock;
    // A small lag keeps the second wait early in the 400 ms, so the quit arrives in the middle of
    // the first effect.
    clock.lag = 0.01;
    clock.quit_at = 2;
    // False passes the quit on to the caller, yet the queue is still worked through to its end.
    EXPECT_FALSE(doc->PlayVisualEffects({0, 0, 400, 300}, clock));
    // The second effect draws only its last frame, without a wait.
    EXPECT_EQ(clock.steps.size(), 2u);
    EXPECT_FALSE(QVVisualEffectsPending());
    // Black is the second effect's image. Had the quit dropped that effect, the white of the first
    // would be here.
    EXPECT_EQ(SnapshotPixel(), 0u);
}

TEST_F(VisualEffectsPlayTest, PlainRunsFramesOnlyForABlendChange) {
    ShowRed();
    Queue(kQVEffectPlain, kQVEffectSpeedVeryFast, kQVEffectImageBlack);
    TestClock clock;
    uint8_t alpha = Window()->alpha;
    EXPECT_TRUE(doc->PlayVisualEffects({0, 0, 400, 300}, clock));
    // The blend level hasn't changed, so there is nothing to move towards and no frame to wait
    // for.
    EXPECT_TRUE(clock.steps.empty());
    EXPECT_EQ(Window()->alpha, alpha);
    // It makes no image, so none is left as the snapshot.
    EXPECT_EQ(doc->GetSnapshot(), nullptr);

    QVExecContext context;
    // The play above left no snapshot, and without one the next would end at once.
    ShowRed();
    doc->SetBlendLevel(context, 50);
    Queue(kQVEffectPlain, kQVEffectSpeedVeryFast, kQVEffectImageBlack);
    clock.lag = 0.15;
    EXPECT_TRUE(doc->PlayVisualEffects({0, 0, 400, 300}, clock));
    EXPECT_FALSE(clock.steps.empty());
    EXPECT_EQ(clock.steps.back(), 400);
    // Half of 255 is 127.5, cut to 127. The window ends at the stack's new blend level of 50
    // percent.
    EXPECT_EQ(Window()->alpha, 127);
    EXPECT_EQ(doc->GetAppliedOpacity(), 50);
}

TEST_F(VisualEffectsPlayTest, NothingPlaysWithoutASnapshotOrASound) {
    doc->ReleaseSnapshot();
    Queue(kQVEffectWipe, kQVEffectSpeedVeryFast, kQVEffectImageBlack);
    TestClock clock;
    // Without a snapshot there is no image to start from. The call still succeeds and empties the
    // queue, so the effect doesn't wait for a later play.
    EXPECT_TRUE(doc->PlayVisualEffects({0, 0, 400, 300}, clock));
    EXPECT_FALSE(QVVisualEffectsPending());
    EXPECT_TRUE(clock.steps.empty());

    // A sound that is no clip and no file: no head start for it.
    ShowRed();
    Queue(kQVEffectWipe, kQVEffectSpeedVeryFast, kQVEffectImageBlack, 0, "no such sound");
    clock.lag = 1;
    EXPECT_TRUE(doc->PlayVisualEffects({0, 0, 400, 300}, clock));
    EXPECT_EQ(clock.sound_waits, 0);
    // The lag of one second leaves just the first and last frames. The missing sound neither
    // delays the effect nor stops it.
    EXPECT_EQ(clock.steps, (std::vector<int>{1, 400}));
}

}  // namespace
