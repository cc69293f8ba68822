// The neutral display's timed messages: order, replacement, cancelling, the limit, and the wait
// that delivers them to the objects' Timer.
#include "engine/platform/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/deletion_pool.h"
#include "engine/objects/globals.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

// Records the timed messages it receives with their first parameter.
class TimerObject : public KindObject {
public:
    explicit TimerObject(std::vector<std::string>* log, const char* name)
        : KindObject(kQVObjectKindButton, name), log_(log) {}
    void Timer(QVNameRef message, QVParameter* parameters) override {
        std::string entry;
        QVStringRef name = QVNameGetString(GetName());
        for (uint32_t i = 0; i < QVStringGetLength(name); ++i)
            entry += char(QVStringGetCharAtIndex(name, i));
        entry += ":";
        QVStringRef text = QVNameGetString(message);
        for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
            entry += char(QVStringGetCharAtIndex(text, i));
        if (parameters != nullptr) entry += "(" + std::to_string(parameters->next != nullptr) + ")";
        log_->push_back(entry);
        pool_during_delivery = QVDeletionPoolGetCurrent();
    }
    QVDeletionPool* pool_during_delivery = nullptr;

private:
    std::vector<std::string>* log_;
};

using DisplayTest = ObjectModelTest;

TEST_F(DisplayTest, WaitDeliversDueMessagesInOrder) {
    std::vector<std::string> log;
    TimerObject a(&log, "a"), b(&log, "b");
    QVDisplay& display = *gQVDisplay;
    ASSERT_TRUE(display.AddPendingMessage(&a, QVNAME("later"), 30, nullptr, nullptr));
    ASSERT_TRUE(display.QueueMessage(&b, QVNAME("now"), QVSTR("x"), QVSTR("y")));
    ASSERT_TRUE(display.QueueMessage(&a, QVNAME("also"), QVSTR("x"), nullptr));
    ASSERT_TRUE(display.AddPendingMessage(&b, QVNAME("never"), 60000, nullptr, nullptr));
    EXPECT_EQ(display.GetPendingCount(), 4u);
    QVDeletionPool* outside = QVDeletionPoolGetCurrent();
    EXPECT_FALSE(display.Wait(0.2, true, false));
    EXPECT_EQ(log, (std::vector<std::string>{"b:now(1)", "a:also(0)", "a:later"}));
    // A dispatching wait runs inside a pool of its own.
    EXPECT_NE(a.pool_during_delivery, outside);
    EXPECT_EQ(QVDeletionPoolGetCurrent(), outside);
    EXPECT_EQ(display.GetPendingCount(), 1u);
    // Without dispatch nothing is delivered.
    ASSERT_TRUE(display.QueueMessage(&a, QVNAME("held"), nullptr, nullptr));
    display.Wait(0, false, false);
    EXPECT_EQ(log.size(), 3u);
    // Any event: the wait ends at the first delivery.
    display.Wait(10, true, true);
    EXPECT_EQ(log.back(), "a:held");
    display.CancelPendingMessages(&b, nullptr);
    EXPECT_EQ(display.GetPendingCount(), 0u);
}

TEST_F(DisplayTest, ReplaceAndCancel) {
    std::vector<std::string> log;
    TimerObject a(&log, "a"), b(&log, "b");
    QVDisplay& display = *gQVDisplay;
    for (const char* name : {"one", "two", "one"})
        ASSERT_TRUE(display.AddPendingMessage(&a, QVNAME(name), 1000, nullptr, nullptr));
    ASSERT_TRUE(display.AddPendingMessage(&b, QVNAME("one"), 1000, nullptr, nullptr));
    ASSERT_TRUE(display.ReplacePendingMessage(&a, QVNAME("one"), 5000));
    EXPECT_EQ(display.GetPendingCount(), 3u);
    // Sorted by due time: the replaced message is last.
    EXPECT_TRUE(QVNameIsEqualToCaseless(display.GetPending(2).message, QVNAME("one")));
    display.CancelPendingMessages(&a, QVNAME("two"));
    EXPECT_EQ(display.GetPendingCount(), 2u);
    display.CancelPendingMessages(&a, nullptr);
    EXPECT_EQ(display.GetPendingCount(), 1u);

    // A message whose object went is dropped by any cancel, and never delivered.
    auto* gone = new TimerObject(&log, "gone");
    ASSERT_TRUE(display.QueueMessage(gone, QVNAME("tick"), nullptr, nullptr));
    delete gone;
    ASSERT_TRUE(display.QueueMessage(&a, QVNAME("tick"), nullptr, nullptr));
    display.Wait(0.05, true, false);
    EXPECT_EQ(log, std::vector<std::string>{"a:tick"});
    ASSERT_TRUE(display.QueueMessage(&a, QVNAME("tick"), nullptr, nullptr));
    auto* gone_again = new TimerObject(&log, "gone");
    ASSERT_TRUE(display.QueueMessage(gone_again, QVNAME("tick"), nullptr, nullptr));
    delete gone_again;
    display.CancelPendingMessages(&b, QVNAME("nothing"));
    EXPECT_EQ(display.GetPendingCount(), 2u);
    display.CancelPendingMessages(&b, nullptr);
    EXPECT_EQ(display.GetPendingCount(), 1u);
}

TEST_F(DisplayTest, PendingListIsLimited) {
    std::vector<std::string> log;
    TimerObject a(&log, "a");
    QVDisplay& display = *gQVDisplay;
    for (uint32_t i = 0; i < QVDisplay::kPendingLimit; ++i)
        ASSERT_TRUE(display.AddPendingMessage(&a, QVNAME("m"), 60000, nullptr, nullptr));
    EXPECT_FALSE(display.AddPendingMessage(&a, QVNAME("m"), 60000, nullptr, nullptr));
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
    gQVDisplay->Wait(0.05, true, true);
    EXPECT_EQ(receiver.got_kind, uint32_t(kQVHandlerKindMessage));
    EXPECT_TRUE(QVNameIsEqualToCaseless(receiver.got_name, QVNAME("ping")));
    EXPECT_TRUE(receiver.got_parameters);
    EXPECT_TRUE(receiver.passed_along);
}

TEST_F(DisplayTest, AbortKey) {
    QVWindowsDisplay display;
    EXPECT_FALSE(display.AbortKeyPressed());
    display.RaiseAbortKey();
    EXPECT_TRUE(display.AbortKeyPressed());
    EXPECT_FALSE(display.AbortKeyPressed());
    display.RaiseAbortKey();
    EXPECT_TRUE(display.Wait(10, true, false));
}

}  // namespace
