// The neutral display over recording objects and a clock the tests set: timed messages, the wait,
// run-loop actions, movers, the monitor cache and the base answers.
#include "engine/platform/display.h"

#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/exec/files.h"
#include "engine/media/printing/printer.h"
#include "engine/objects/deletion_pool.h"
#include "engine/objects/globals.h"
#include "engine/objects/interface_properties.h"
#include "engine/platform/notify.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

double sNow = 1000;

// Moves the engine's clock, which the tests fix.
void SetNow(double now) {
    sNow = now;
    gQVSystemFixedTime = now;
}

std::string TextOf(QVValueRef value) {
    std::string out;
    QVStringRef text = QVValueGetTypeCode(value) == kQVValueTypeCodeName
                           ? QVNameGetString(static_cast<QVNameRef>(value))
                           : static_cast<QVStringRef>(value);
    for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
        out += char(QVStringGetCharAtIndex(text, i));
    return out;
}

// Records the timed messages and moveStopped messages it receives, and the rectangles it takes.
class TimerObject : public KindObject {
public:
    explicit TimerObject(std::vector<std::string>* log, const char* name,
                         uint32_t kind = kQVObjectKindButton)
        : KindObject(kind, name), log_(log) {}
    void Timer(QVNameRef message, QVParameter* parameters) override {
        std::string entry = TextOf(GetName()) + ":" + TextOf(message);
        if (parameters != nullptr) entry += "(" + std::to_string(parameters->next != nullptr) + ")";
        log_->push_back(entry);
        pool_during_delivery = QVDeletionPoolGetCurrent();
        locked_during_delivery = gQVLockMessages;
    }
    uint32_t HandleMessage(uint32_t, QVNameRef name, QVParameter*, QVObject*) override {
        log_->push_back(TextOf(GetName()) + ":" + TextOf(name));
        return kQVExecStatusNormal;
    }
    QVDeletionPool* pool_during_delivery = nullptr;
    bool locked_during_delivery = true;

private:
    std::vector<std::string>* log_;
};

class DisplayTest : public ObjectModelTest {
protected:
    // Engine open keeps a display that exists; engine close deletes it.
    DisplayTest() : display(*(gQVDisplay = new QVDisplay)) {}
    void SetUp() override {
        ObjectModelTest::SetUp();
        if (HasFatalFailure()) return;
        SetNow(1000);
    }
    void TearDown() override {
        gQVSystemFixedTime = 0;
        ObjectModelTest::TearDown();
    }
    static std::string Result() {
        QVValueRef value = gQVResultVariable->GetValueRef();
        return value != nullptr ? TextOf(value) : "";
    }
    QVDisplay& display;
};

TEST_F(DisplayTest, DeliversInTimeOrderEqualTimesAsAdded) {
    std::vector<std::string> log;
    TimerObject a(&log, "a"), b(&log, "b");
    ASSERT_TRUE(display.AddTimedMessage(&a, QVNAME("later"), sNow + 1, nullptr, nullptr));
    EXPECT_EQ(Result(), "1");
    ASSERT_TRUE(display.AddTimedMessage(&b, QVNAME("first"), sNow, QVSTR("x"), QVSTR("y")));
    EXPECT_EQ(Result(), "2");
    ASSERT_TRUE(display.AddTimedMessage(&a, QVNAME("second"), sNow, QVSTR("x"), nullptr));
    ASSERT_TRUE(display.AddTimedMessage(&b, QVNAME("never"), sNow + 60, nullptr, nullptr));
    EXPECT_EQ(display.GetPending(3).id, 4u);
    QVDeletionPool* outside = QVDeletionPoolGetCurrent();
    gQVLockMessages = true;
    // One delivery a turn.
    EXPECT_FALSE(display.Wait(0, true, false));
    EXPECT_FALSE(display.Wait(0, true, false));
    EXPECT_FALSE(display.Wait(0, true, false));
    EXPECT_EQ(log, (std::vector<std::string>{"b:first(1)", "a:second(0)"}));
    // Delivered in a pool of its own, with the globals of a fresh run, restored afterwards.
    EXPECT_NE(a.pool_during_delivery, outside);
    EXPECT_FALSE(a.locked_during_delivery);
    EXPECT_TRUE(gQVLockMessages);
    gQVLockMessages = false;
    EXPECT_EQ(QVDeletionPoolGetCurrent(), outside);
    SetNow(sNow + 1);
    EXPECT_FALSE(display.Wait(0, true, true));
    EXPECT_EQ(log.back(), "a:later");
    EXPECT_EQ(display.GetPendingCount(), 1u);
}

TEST_F(DisplayTest, WaitWithoutDispatchKeepsScriptMessagesAndRearmsIdle) {
    std::vector<std::string> log;
    TimerObject a(&log, "a");
    ASSERT_TRUE(display.QueueMessage(&a, QVNAME("held"), nullptr, nullptr));
    ASSERT_TRUE(display.InsertPendingMessage(&a, QVNAME("idle"), sNow, 0, nullptr, nullptr));
    ASSERT_TRUE(display.InsertPendingMessage(&a, QVNAME("internal"), sNow, 0, nullptr, nullptr));
    double now = sNow, next = sNow + 10;
    EXPECT_TRUE(display.DeliverDueMessage(now, next, false));
    EXPECT_EQ(log, std::vector<std::string>{"a:internal"});
    ASSERT_EQ(display.GetPendingCount(), 2u);
    EXPECT_EQ(TextOf(display.GetPending(0).message), "held");
    EXPECT_EQ(display.GetPending(1).due, sNow + 0.2);
    // The first entry is the script's: it does not set the wake-up of a wait that cannot run it.
    EXPECT_EQ(next, sNow + 10);
    now = sNow;
    next = sNow + 10;
    EXPECT_FALSE(display.DeliverDueMessage(now, next, false));
    EXPECT_EQ(display.GetPendingCount(), 2u);
    // A dispatching wait runs the script's message.
    EXPECT_FALSE(display.Wait(0, true, false));
    EXPECT_EQ(log.back(), "a:held");
}

TEST_F(DisplayTest, CancelReplaceAndList) {
    std::vector<std::string> log;
    TimerObject a(&log, "a"), b(&log, "b");
    QVStringRef value = QVSTR("v");
    for (const char* name : {"one", "two", "one"})
        ASSERT_TRUE(display.AddPendingMessage(&a, QVNAME(name), sNow + 1, nullptr, nullptr));
    ASSERT_TRUE(display.AddPendingMessage(&a, QVNAME("one"), sNow + 1, value, nullptr));
    // An equal text in another value is not that value.
    QVStringRef other = nullptr;
    ASSERT_TRUE(QVStringCreateWithCString("v", other));
    ASSERT_TRUE(display.AddPendingMessage(&a, QVNAME("one"), sNow + 1, other, nullptr));
    QVValueRelease(other);
    ASSERT_TRUE(display.AddPendingMessage(&b, QVNAME("one"), sNow + 1, nullptr, nullptr));
    display.CancelPendingMessages(&a, QVNAME("ONE"), value);
    EXPECT_EQ(display.GetPendingCount(), 5u);
    display.CancelPendingMessageById(2);
    EXPECT_EQ(display.GetPendingCount(), 4u);
    ASSERT_TRUE(display.ReplacePendingMessage(&a, QVNAME("one"), 5000));
    ASSERT_EQ(display.GetPendingCount(), 2u);
    EXPECT_EQ(display.GetPending(1).id, 0u);
    EXPECT_EQ(display.GetPending(1).due, sNow + 5);
    ASSERT_TRUE(display.ReplacePendingMessageWithValue(&b, value, QVNAME("tip"), 100));
    EXPECT_EQ(display.GetPending(0).first, value);

    // Only script messages of objects that exist are listed.
    auto* gone = new TimerObject(&log, "gone");
    ASSERT_TRUE(display.AddPendingMessage(gone, QVNAME("tick"), sNow + 2, nullptr, nullptr));
    delete gone;
    QVStringRef list = nullptr;
    QVExecContext context;
    ASSERT_TRUE(display.ListPendingMessages(&context, list));
    std::string text = TextOf(list);
    QVValueRelease(list);
    EXPECT_EQ(text.substr(0, 11), "6,1001,one,") << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    // Any cancel drops the entries of objects that are gone.
    display.CancelPendingMessages(&b, QVNAME("nothing"));
    EXPECT_EQ(display.GetPendingCount(), 3u);
}

TEST_F(DisplayTest, PendingListIsLimited) {
    std::vector<std::string> log;
    TimerObject a(&log, "a");
    for (uint32_t i = 0; i < QVDisplay::kPendingLimit; ++i)
        ASSERT_TRUE(display.AddTimedMessage(&a, QVNAME("m"), sNow + 60, nullptr, nullptr));
    EXPECT_EQ(Result(), "65535");
    EXPECT_FALSE(display.AddTimedMessage(&a, QVNAME("m"), sNow + 60, nullptr, nullptr));
    EXPECT_EQ(display.GetPendingCount(), QVDisplay::kPendingLimit);
    a.ClearReferences();
    EXPECT_EQ(display.GetPendingCount(), 0u);
}

TEST_F(DisplayTest, BaseTimerSendsTheMessageToItsObject) {
    struct Receiver : KindObject {
        Receiver() : KindObject(kQVObjectKindButton) {}
        uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                               QVObject* passing) override {
            got_kind = kind;
            got_name = name;
            got_parameters = parameters != nullptr;
            passed_along = passing == this;
            return kQVExecStatusNotHandled;
        }
        uint32_t got_kind = 0;
        QVNameRef got_name = nullptr;
        bool got_parameters = false;
        bool passed_along = false;
    } receiver;
    ASSERT_TRUE(gQVDisplay->QueueMessage(&receiver, QVNAME("ping"), QVSTR("1"), nullptr));
    EXPECT_FALSE(gQVDisplay->Wait(0, true, true));
    EXPECT_EQ(receiver.got_kind, uint32_t(kQVHandlerKindMessage));
    EXPECT_TRUE(QVNameIsEqualToCaseless(receiver.got_name, QVNAME("ping")));
    EXPECT_TRUE(receiver.got_parameters);
    EXPECT_TRUE(receiver.passed_along);
}

TEST_F(DisplayTest, RunloopActionsCountedAndNewestFirst) {
    static std::vector<int> calls;
    calls.clear();
    auto record = [](void* context) { calls.push_back(int(reinterpret_cast<intptr_t>(context))); };
    QVRunloopAction* one = display.AddRunloopAction(record, reinterpret_cast<void*>(1));
    QVRunloopAction* two = display.AddRunloopAction(record, reinterpret_cast<void*>(2));
    EXPECT_EQ(display.AddRunloopAction(record, reinterpret_cast<void*>(1)), one);
    display.RunRunloopActions();
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
    display.RemoveRunloopAction(one);
    EXPECT_EQ(display.FindRunloopAction(record, reinterpret_cast<void*>(1)), one);
    display.RemoveRunloopAction(one);
    display.RemoveRunloopAction(two);
    EXPECT_FALSE(display.HasRunloopActions());
}

// A run-loop action that polls (a playing movie's tick) asks for its next turn: the wait sleeps
// no longer than that, so the action runs again within one long wait.
TEST_F(DisplayTest, ARunloopActionAsksForItsNextTurn) {
    gQVSystemFixedTime = 0;
    static QVDisplay* asked = nullptr;
    static int turns = 0;
    asked = &display;
    turns = 0;
    auto tick = [](void*) {
        turns += 1;
        if (turns < 5) asked->WakeRunloopBy(QVSystemGetCurrentTime() + 0.001);
    };
    QVRunloopAction* action = display.AddRunloopAction(tick, nullptr);
    EXPECT_FALSE(display.Wait(0.5, false, false));
    EXPECT_GE(turns, 5);
    display.RemoveRunloopAction(action);
}

TEST_F(DisplayTest, PostFromAnotherThreadEndsALongWait) {
    gQVSystemFixedTime = 0;
    static bool ran = false;
    ran = false;
    std::thread poster(
        [] { EXPECT_TRUE(QVNotifyPush([](void*) { ran = true; }, nullptr, false, false, false)); });
    // Returns at the post's first turn, long before the ten seconds.
    EXPECT_FALSE(display.Wait(10, false, true));
    poster.join();
    EXPECT_TRUE(ran);
}

TEST_F(DisplayTest, AMessageANotificationQueuesGoesInTheSameWait) {
    gQVSystemFixedTime = 0;
    std::vector<std::string> log;
    static TimerObject* target = nullptr;
    TimerObject a(&log, "a");
    target = &a;
    ASSERT_TRUE(QVNotifyPush(
        [](void*) {
            EXPECT_TRUE(
                gQVDisplay->QueueMessage(target, QVNAME("looked"), QVSTR("host"), QVSTR("list")));
        },
        nullptr, false, false, false));
    EXPECT_FALSE(display.Wait(0.2, true, false));
    EXPECT_EQ(log, (std::vector<std::string>{"a:looked(1)"}));
}

// A card that logs each message with the text of its first parameter.
class SignalCard : public TimerObject {
public:
    explicit SignalCard(std::vector<std::string>* log)
        : TimerObject(log, "c", kQVObjectKindCard), log_(log) {}
    uint32_t HandleMessage(uint32_t, QVNameRef name, QVParameter* parameters, QVObject*) override {
        std::string entry = TextOf(GetName()) + ":" + TextOf(name);
        if (parameters != nullptr) entry += " " + TextOf(parameters->GetValueRefDefault());
        log_->push_back(entry);
        return kQVExecStatusNormal;
    }

private:
    std::vector<std::string>* log_;
};

// SIGUSR1 is kind 1 and SIGUSR2 kind 2, each delivered as often as it came.
TEST_F(DisplayTest, SignalsGoToTheCurrentCard) {
    std::vector<std::string> log;
    TimerObject stack(&log, "s", kQVObjectKindStack);
    SignalCard current(&log);
    QVObjectHandle::AssignFromObject(gQVDefaultStack, &stack);
    stack.current_card = &current;
#ifdef _WIN32
    // No signal is ever counted on Windows; the counters stand for them.
    gQVPendingSignals[0] = 1;
    gQVPendingSignals[1] = 2;
#else
    // The handler counts the operating system's signals.
    raise(SIGUSR2);
    raise(SIGUSR1);
    raise(SIGUSR2);
#endif
    display.DeliverPendingSignals();
    EXPECT_EQ(log, (std::vector<std::string>{"c:signal 1", "c:signal 2", "c:signal 2"}));
    EXPECT_EQ(gQVPendingSignals[0] + gQVPendingSignals[1], 0u);
    QVObjectHandle::AssignFromObject(gQVDefaultStack, nullptr);
}

// A display whose abort key is pressed by hand, answering it once.
class AbortKeyDisplay : public QVDisplay {
public:
    bool AbortKeyPressed() override { return std::exchange(raised_, false); }
    void RaiseAbortKey() { raised_ = true; }

private:
    bool raised_ = false;
};

TEST_F(DisplayTest, AbortKeyEndsTheWait) {
    AbortKeyDisplay windows;
    EXPECT_FALSE(windows.AbortKeyPressed());
    windows.RaiseAbortKey();
    EXPECT_TRUE(windows.AbortKeyPressed());
    EXPECT_FALSE(windows.AbortKeyPressed());
    windows.RaiseAbortKey();
    EXPECT_TRUE(windows.Wait(10, true, false));
}

// ---- Movers -----------------------------------------------------------------------------------

QVPoint* Path(std::initializer_list<QVPoint> points) {
    auto* copy = new QVPoint[points.size()];
    std::copy(points.begin(), points.end(), copy);
    return copy;
}

TEST_F(DisplayTest, MoveAtMoveSpeedSkippingPassedSegments) {
    std::vector<std::string> log;
    TimerObject a(&log, "a");
    a.ApplyRect(QVRectangle{0, 0, 10, 20});
    gQVMoveSpeed = 100;
    double duration = 0;
    // Three segments of 100 pixels: one second each at 100 pixels a second.
    ASSERT_TRUE(
        display.StartMove(&a, Path({{0, 0}, {100, 0}, {100, 100}, {0, 100}}), 4, duration, false));
    EXPECT_EQ(duration, 3);
    EXPECT_EQ(a.GetRect().x, -5);
    EXPECT_EQ(a.GetRect().y, -10);
    double next = 0;
    SetNow(sNow + 0.5);
    display.StepMovers(sNow, next);
    EXPECT_EQ(next, sNow + 0.020);
    EXPECT_EQ(a.GetRect().x, 45);
    // 1.75 s later: the second segment has passed; the third starts from its start point with
    // the time left of it.
    SetNow(sNow + 1.75);
    display.StepMovers(sNow, next);
    EXPECT_EQ(a.GetRect().x, 95);
    EXPECT_EQ(a.GetRect().y, -10);
    SetNow(sNow + 0.375);
    display.StepMovers(sNow, next);
    EXPECT_EQ(a.GetRect().x, 45);
    EXPECT_TRUE(log.empty());
    SetNow(sNow + 1);
    display.StepMovers(sNow, next);
    EXPECT_EQ(a.GetRect().x, -5);
    EXPECT_EQ(a.GetRect().y, 90);
    EXPECT_EQ(log, std::vector<std::string>{"a:moveStopped"});
    EXPECT_FALSE(display.HasMovers());
    gQVMoveSpeed = 200;
}

TEST_F(DisplayTest, MoveReplacedPausedStoppedAndSilent) {
    std::vector<std::string> log;
    TimerObject a(&log, "a"), b(&log, "b");
    a.ApplyRect(QVRectangle{0, 0, 10, 10});
    b.ApplyRect(QVRectangle{0, 0, 10, 10});
    double duration = 2;
    ASSERT_TRUE(display.StartMove(&a, Path({{0, 0}, {200, 0}}), 2, duration, false));
    // The new move replaces the old without "moveStopped".
    ASSERT_TRUE(display.StartMove(&a, Path({{0, 0}, {100, 0}}), 2, duration, false));
    ASSERT_TRUE(display.StartMove(&b, Path({{0, 0}, {100, 0}}), 2, duration, true));
    QVStringRef list = nullptr;
    ASSERT_TRUE(display.ListMovingObjects(list));
    EXPECT_NE(TextOf(list).find('\n'), std::string::npos);
    QVValueRelease(list);
    display.SetMovesPaused(true);
    SetNow(sNow + 2);
    double next = 0;
    display.StepMovers(sNow, next);
    EXPECT_EQ(a.GetRect().x, -5);
    display.SetMovesPaused(false);
    SetNow(sNow + 1);
    display.StepMovers(sNow, next);
    EXPECT_EQ(a.GetRect().x, 45);
    EXPECT_EQ(b.GetRect().x, 45);
    SetNow(sNow + 1);
    // Messages locked: the "moveStopped" waits as a timed message.
    gQVLockMessages = true;
    display.StepMovers(sNow, next);
    gQVLockMessages = false;
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(display.GetPendingCount(), 1u);
    EXPECT_EQ(TextOf(display.GetPending(0).message), "moveStopped");
    // A stop puts the object on its last point and sends nothing.
    ASSERT_TRUE(display.StartMove(&b, Path({{0, 0}, {50, 50}}), 2, duration, false));
    display.StopMove(&b, true);
    EXPECT_EQ(b.GetRect().x, 45);
    EXPECT_EQ(b.GetRect().y, 45);
    EXPECT_TRUE(log.empty());
}

TEST_F(DisplayTest, MoveWithoutLength) {
    std::vector<std::string> log;
    TimerObject a(&log, "a");
    a.ApplyRect(QVRectangle{0, 0, 10, 10});
    double duration = 0;
    EXPECT_FALSE(display.StartMove(&a, new QVPoint[1], 0, duration, false));
    ASSERT_TRUE(display.StartMove(&a, Path({{30, 40}}), 1, duration, false));
    EXPECT_EQ(a.GetRect().x, 25);
    EXPECT_EQ(log, std::vector<std::string>{"a:moveStopped"});
    ASSERT_TRUE(display.StartMove(&a, Path({{7, 7}, {7, 7}}), 2, duration, true));
    EXPECT_EQ(a.GetRect().x, 2);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FALSE(display.HasMovers());
}

// ---- The base answers -------------------------------------------------------------------------

// Without a screen a pick reads the picture a window was painted into in memory, and a grab of
// the pointer is only kept, to be seen and let go.
TEST_F(DisplayTest, PicksFromAWindowsPictureAndKeepsTheGrab) {
    uint32_t pixels[2 * 3] = {0xFF102030, 0xFF405060, 0xFF708090,
                              0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
    QVImageBitmap picture = {3, 2, 12, pixels, false, false, false};
    auto* window = new QVWindow;
    window->rect = {100, 50, 3, 2};
    window->surface = &picture;
    struct Case {
        int16_t x, y;
        uint32_t expected;
    } cases[] = {{0, 0, 0x102030},
                 {1, 1, 0xD0E0F0},
                 {2, 1, 0x010203},
                 // Off the picture: black.
                 {3, 0, 0},
                 {0, 2, 0},
                 {-1, 0, 0}};
    for (const Case& c : cases) {
        QVColor color{1, 1, 1};
        display.PickScreenColor(window, c.x, c.y, &color);
        EXPECT_EQ(uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
                      uint32_t(color.blue >> 8),
                  c.expected)
            << c.x << "," << c.y;
        EXPECT_EQ(color.red % 257, 0) << c.x << "," << c.y;
    }
    // The same pixels kept by the display as the window's own read the same.
    window->surface = nullptr;
    window->pixels.assign(pixels, pixels + 6);
    window->pixel_width = 3;
    window->pixel_height = 2;
    for (const Case& c : cases) {
        QVColor color{1, 1, 1};
        display.PickScreenColor(window, c.x, c.y, &color);
        EXPECT_EQ(uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
                      uint32_t(color.blue >> 8),
                  c.expected)
            << c.x << "," << c.y;
        EXPECT_EQ(color.red % 257, 0) << c.x << "," << c.y;
    }
    display.GrabPointer(window);
    EXPECT_EQ(display.GetPointerGrab(), window);
    EXPECT_EQ(window->grabs, 1u);
    display.UngrabPointer();
    EXPECT_EQ(display.GetPointerGrab(), nullptr);
    // A window that goes takes its grab along.
    display.GrabPointer(window);
    QVWindow* deleted = window;
    display.DeleteWindow(deleted);
    EXPECT_EQ(display.GetPointerGrab(), nullptr);
}

TEST_F(DisplayTest, KeyCodesBeepAndColours) {
    struct Case {
        uint32_t code, lowered;
    } cases[] = {
        {65, 97},  {0x1000041, 0x1000061}, {0x1001241, 0x1000041}, {0xFF08, 0xFF08}, {97, 97},
        {200, 200}};
    for (const Case& c : cases)
        EXPECT_EQ(QVKeyCodeToLower(c.code), c.lowered) << c.code;
    EXPECT_EQ(TextOf(display.GetBeepSound()), "system");
    EXPECT_TRUE(display.SetBeepSound(QVSTR("INTERNAL")));
    EXPECT_EQ(TextOf(display.GetBeepSound()), "internal");
    EXPECT_FALSE(display.SetBeepSound(QVSTR("loud")));
    EXPECT_EQ(TextOf(display.GetBeepSound()), "internal");
    EXPECT_EQ(gQVBrushColor.red, 65535);
    EXPECT_EQ(gQVHiliteColor.blue, 32896);
    // No snapshot here: black, into the pen colour, or the brush colour with Control down.
    QVColor color{1, 1, 1};
    display.PickScreenColor(nullptr, 0, 0, &color);
    EXPECT_EQ(color.red + color.green + color.blue, 0);
    gQVModifierState = 2;
    display.PickScreenColor(nullptr, 0, 0, nullptr);
    gQVModifierState = 0;
    EXPECT_EQ(gQVBrushColor.red, 0);
    QVRectangle frame;
    EXPECT_TRUE(display.GetWindowGeometry(nullptr, frame));
    EXPECT_EQ(frame.width, 32);
    QVPrinter* printer = display.CreatePrinter();
    EXPECT_NE(printer, nullptr);
    delete printer;
}

// Monitors listed by a display that says what it has.
class MonitorDisplay : public QVDisplay {
public:
    std::vector<QVDisplayInfo> monitors;
    uint32_t listings = 0;
    bool cacheable = true;
    bool DeviceCanCacheDisplays() override { return cacheable; }
    bool DeviceListDisplays(bool, QVDisplayInfo*& r_displays, uint32_t& r_count) override {
        listings += 1;
        r_displays = new QVDisplayInfo[monitors.size()];
        std::copy(monitors.begin(), monitors.end(), r_displays);
        r_count = uint32_t(monitors.size());
        return true;
    }
};

TEST_F(DisplayTest, MonitorCacheAndNearestDisplay) {
    MonitorDisplay monitors;
    float scale = 0;
    EXPECT_TRUE(monitors.GetMaxPixelScale(scale));
    EXPECT_EQ(scale, 1.0f);
    monitors.monitors = {{0, {0, 0, 100, 100}, {0, 0, 100, 100}, 1.0f},
                         {1, {100, 0, 100, 100}, {100, 0, 100, 100}, 2.0f},
                         {2, {0, 300, 100, 100}, {0, 300, 100, 100}, 1.5f}};
    bool changed = false;
    monitors.DisplaysChanged(changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(monitors.GetMaxPixelScale(scale));
    EXPECT_EQ(scale, 2.0f);
    {
        // The screen's pixel scales: every display's in order, or the first's.
        QVDisplay* saved = gQVDisplay;
        gQVDisplay = &monitors;
        for (bool all : {true, false}) {
            uint32_t count = 0;
            double* scales = nullptr;
            ASSERT_TRUE(QVDisplayListPixelScales(all, count, scales));
            std::vector<double> wanted = {1.0, 2.0, 1.5};
            if (!all) wanted.resize(1);
            EXPECT_EQ(std::vector<double>(scales, scales + count), wanted);
            QVMemoryDeallocate(scales);
        }
        gQVDisplay = nullptr;
        uint32_t count = 1;
        double* scales = nullptr;
        EXPECT_TRUE(QVDisplayListPixelScales(true, count, scales));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(scales, nullptr);
        gQVDisplay = saved;
    }
    uint32_t listed = monitors.listings;
    EXPECT_TRUE(monitors.GetMaxPixelScale(scale));
    EXPECT_EQ(monitors.listings, listed);
    monitors.DisplaysChanged(changed);
    EXPECT_FALSE(changed);
    struct Case {
        QVRectangle rectangle;
        uint32_t index;
    } cases[] = {{{90, 10, 20, 10}, 0},   // equal overlaps: the first
                 {{150, 10, 10, 10}, 1},  // inside the second
                 {{95, 10, 30, 10}, 1},   // mostly the second
                 {{10, 250, 10, 10}, 2},  // overlapping none: the nearest centre
                 {{-500, -500, 5, 5}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(monitors.GetNearestDisplay(c.rectangle).index, c.index) << c.rectangle.x;
}

TEST_F(DisplayTest, MouseAndClickStacks) {
    std::vector<std::string> log;
    auto* stack = new TimerObject(&log, "s", kQVObjectKindStack);
    display.SetMouseStackAndLocation(stack, QVPoint{3, 4});
    QVPoint at{0, 0};
    EXPECT_EQ(display.GetMouseStackAndLocation(at), stack);
    EXPECT_EQ(at.x, 3);
    delete stack;
    EXPECT_EQ(display.GetMouseStackAndLocation(at), nullptr);
    EXPECT_EQ(at.y, 4);
    EXPECT_EQ(display.GetClickStackAndLocation(at), nullptr);
}

// A click or drag command's modifiers are answered while it runs; nested runs give back the
// outer one's.
TEST_F(DisplayTest, SimulatedInputModifiers) {
    EXPECT_EQ(display.QueryModifiers(), 0);
    {
        QVSimulatedInputScope outer(&display, 1 | 4);
        EXPECT_TRUE(display.IsSimulatingInput());
        EXPECT_EQ(display.QueryModifiers(), 1 | 4);
        {
            QVSimulatedInputScope inner(&display, 2);
            EXPECT_EQ(display.QueryModifiers(), 2);
        }
        EXPECT_EQ(display.QueryModifiers(), 1 | 4);
    }
    EXPECT_FALSE(display.IsSimulatingInput());
    EXPECT_EQ(display.QueryModifiers(), 0);
    // Without a display there is nothing to simulate on.
    QVSimulatedInputScope none(nullptr, 2);
}

}  // namespace

// Readers and kill wait through the display: a due timed message is served during the wait, and
// quitting ends it like an abort.
TEST_F(DisplayTest, FileReadersWaitInTheDisplay) {
    std::vector<std::string> log;
    TimerObject a(&log, "a");
    ASSERT_TRUE(display.AddTimedMessage(&a, QVNAME("tick"), sNow, nullptr, nullptr));
    EXPECT_FALSE(gQVExecWait(0));
    EXPECT_EQ(log, (std::vector<std::string>{"a:tick"}));
    gQVQuitting = 1;
    EXPECT_TRUE(gQVExecWait(0));
    gQVQuitting = 0;
}
